#pragma once
#include <QString>
#include <functional>

namespace kvr {

// The doors of a rented car, shared by the my-cars rows and the scanner.
namespace KVRDoorCommand {

// The door flag of a rental: true when the last successful door command
// closed the doors. Kept in the user defaults under "door/<rentNum>"; a
// rental without a number has no flag (reads false, never written).
bool doorsClosed(const QString& rentNum);
void setDoorsClosed(const QString& rentNum, bool closed);

// Command 50004 (isOpenDoor "1" closes, "0" opens) for the rental. On
// success the flag is written and "车门已关闭！" / "车门已打开！" alerted; on a
// failure (the answer's msg is not shown) "车门关闭失败！" / "车门打开失败！".
// `done` runs after that, whether or not the sender still exists. A rental
// without a number sends nothing and returns false.
bool send(const QString& rentNum, bool close, std::function<void(bool ok)> done = {});

} // namespace KVRDoorCommand

} // namespace kvr
