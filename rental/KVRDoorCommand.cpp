/*
 * Sends the command that closes or opens a rental's doors and keeps the last state that succeeded.
 * The answer handler in send writes the flag, shows the alert and calls done last, so a caller
 * that reads doorsClosed in done finds the new state. Reader and writer both take their key from
 * flagKey, which keeps them on the same entry.
 */
#include "rental/KVRDoorCommand.h"

#include "app/core/DataService.h"
#include "app/core/Session.h"
#include "platform/AlertView.h"

namespace kvr::KVRDoorCommand {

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

bool send(const QString& rentNum, bool close, std::function<void(bool ok)> done) {
    if (rentNum.isEmpty())
        return false;
    // The handler holds copies of the number, the direction and done, so it needs nothing of the
    // caller's when it runs.
    DataService::requestData(DataService::urlFor(DataService::ServicePath),
                             {{QStringLiteral("cmd"), QStringLiteral("50004")},
                              {QStringLiteral("isOpenDoor"), close ? QStringLiteral("1") : QStringLiteral("0")},
                              {QStringLiteral("memberId"), Session::shared()->memberId()},
                              {QStringLiteral("rentNum"), rentNum}},
                             [rentNum, close, done](bool ok, const Answer&) {
                                 if (ok) {
                                     // After a failure the flag keeps its former value.
                                     setDoorsClosed(rentNum, close);
                                     AlertView::showMessage(close ? QStringLiteral("车门已关闭！")
                                                                  : QStringLiteral("车门已打开！"));
                                 } else {
                                     AlertView::showMessage(close ? QStringLiteral("车门关闭失败！")
                                                                  : QStringLiteral("车门打开失败！"));
                                 }
                                 if (done)
                                     done(ok);
                             });
    // True means that the request was issued, not that the doors moved; the outcome goes to done.
    return true;
}

} // namespace kvr::KVRDoorCommand
