/*
 * Sends door commands for rentals and remembers, under one persistent key per rental, what the
 * last successful command did. A successful answer writes the flag before it alerts; a failed one
 * only alerts, so the flag keeps its previous value.
 */
#include "rental/CarDoors.h"

#include "platform/AlertView.h"
#include "rental/RentalCommands.h"

namespace kvr::CarDoors {

namespace {

QString flagKey(const QString& rentNum) {
    return QStringLiteral("door/") + rentNum;
}

} // namespace

bool doorsClosed(const QString& rentNum) {
    return !rentNum.isEmpty() && DataService::buttonEnabledWithKeyString(flagKey(rentNum));
}

void setDoorsClosed(const QString& rentNum, bool closed) {
    if (!rentNum.isEmpty())
        DataService::persistentButtonEnabled(closed, flagKey(rentNum));
}

Completion answered(const QString& rentNum, bool close) {
    // Number and direction are captured by value, since the answer can come after the caller's
    // references have ended.
    return [rentNum, close](bool ok, const Answer&) {
        if (ok) {
            setDoorsClosed(rentNum, close);
            AlertView::showMessage(close ? QStringLiteral("车门已关闭！") : QStringLiteral("车门已打开！"));
        } else {
            AlertView::showMessage(close ? QStringLiteral("车门关闭失败！") : QStringLiteral("车门打开失败！"));
        }
    };
}

bool send(const QString& rentNum, bool close) {
    if (rentNum.isEmpty())
        return false;
    DataService::requestData(RentalCommands::carDoors(rentNum, close), answered(rentNum, close));
    return true;
}

} // namespace kvr::CarDoors
