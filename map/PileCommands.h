#pragma once
#include "app/core/DataService.h"

namespace kvr {

// The pile commands, each built in this one place: the station page, the
// reserved-pile row and the scanner send them. Their answers carry state and
// msg only.
namespace PileCommands {

// 50005: reserves the pile for the member signed in.
Command reservePile(const QString& stationId, const QString& pileId);
// 50006: cancels the pile reservation with that id, freeing its pile.
Command cancelPile(const QString& scheduleId);
// 50008: opens the door of a reserved pile ("operate" 2), which ends its reservation.
Command openPileDoor(const QString& stationId, const QString& pileId);

} // namespace PileCommands
} // namespace kvr
