#pragma once
#include "app/core/DataService.h"

namespace kvr {

// The pile commands, each built in this one place: the station page, the
// reserved-pile row and the scanner send them.
namespace PileCommands {

// 50005: reserves the pile for the member signed in.
void reservePile(const QString& stationId, const QString& pileId, Completion block);
// 50006: cancels the pile reservation with that id, freeing its pile.
void cancelPile(const QString& scheduleId, Completion block);
// 50008: opens the door of a reserved pile ("operate" 2), which ends its reservation.
void openPileDoor(const QString& stationId, const QString& pileId, Completion block);

} // namespace PileCommands
} // namespace kvr
