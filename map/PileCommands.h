#pragma once
#include "app/core/DataService.h"

namespace kvr {

// The pile commands that more than one screen sends (the station page, the
// reserved-pile row, the scanner): each is built in this one place.
namespace PileCommands {

// 50005: reserves the pile for the member signed in.
void reservePile(const QString& stationId, const QString& pileId, Completion block);
// 50008: opens the door of a reserved pile ("operate" 2), which ends its reservation.
void openPileDoor(const QString& stationId, const QString& pileId, Completion block);

} // namespace PileCommands
} // namespace kvr
