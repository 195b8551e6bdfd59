#pragma once
#include "app/core/DataService.h"
#include "rental/RentalCommands.h"

namespace kvr {

// The doors of a rented car, shared by the my-cars rows and the scanner.
namespace CarDoors {

// The door flag of a rental: true when the last successful door command
// closed the doors. Kept in the user defaults under "door/<rentNum>"; a
// rental without a number has no flag (reads false, never written).
bool doorsClosed(const QString& rentNum);
void setDoorsClosed(const QString& rentNum, bool closed);

// What every answer to a door command does, whoever sent it: on success the
// flag is written and "车门已关闭！" / "车门已打开！" alerted; on a failure (the
// answer's msg is not shown) "车门关闭失败！" / "车门打开失败！".
Completion answered(const QString& rentNum, bool close);

// Sends the door command (RentalCommands::carDoors) for the rental; its
// answer does what `answered` says. A rental without a number sends nothing
// and returns false.
bool send(const QString& rentNum, bool close);
// The same for a screen: `finished` runs after that while `owner` lives.
template <class Owner>
bool send(const QString& rentNum, bool close, Owner* owner,
          std::type_identity_t<std::function<void(Owner*)>> finished) {
    if (rentNum.isEmpty())
        return false;
    DataService::requestData(
        RentalCommands::carDoors(rentNum, close), owner,
        [finished = std::move(finished)](Owner* self, bool, const Answer&) { finished(self); },
        answered(rentNum, close));
    return true;
}

} // namespace CarDoors

} // namespace kvr
