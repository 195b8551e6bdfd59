/*
 * Carries out what a scanned car or pile code asks for. For a car, carCode first reads the
 * member's rentals: a car among them gets a door command, another one is rented through rent. For
 * a pile, onPileCode reserves it and then opens its door. The steps are chained through the answer
 * handlers, so a later request goes out only once the earlier answer is known.
 */
#include "rental/KVRScanCommands.h"

#include "app/core/DataService.h"
#include "app/core/Session.h"
#include "map/PileCommands.h"
#include "platform/AlertView.h"
#include "rental/KVRDoorCommand.h"

namespace kvr::KVRScanCommands {

namespace {

// One text for both the message and the voice, so the two say the same.
const QString kRented = QStringLiteral("门锁已开启，请3分钟内在车机上输入租车密码，3分钟后将取消此次预约！");

// Read anew for each request, so a change of member in the session is picked up.
QString memberId() {
    return Session::shared()->memberId();
}

void rent(const QString& vin) {
    DataService::requestData(DataService::urlFor(DataService::ServicePath),
                             {{QStringLiteral("cmd"), QStringLiteral("50003")},
                              {QStringLiteral("memberId"), memberId()},
                              {QStringLiteral("vin"), vin}},
                             [](bool ok, const Answer& answer) {
                                 if (!ok) {
                                     DataService::alertMessage(answer.value(QStringLiteral("msg")));
                                     return;
                                 }
                                 AlertView::showMessage(kRented);
                                 DataService::voiceFromString(kRented);
                             });
}

} // namespace

// The vin is copied into the handler because the parameter is only a reference and the answer may
// come after the caller's string is gone.
void carCode(const QString& vin) {
    DataService::requestData(
        DataService::urlFor(DataService::ServicePath),
        {{QStringLiteral("cmd"), QStringLiteral("60004")}, {QStringLiteral("memberId"), memberId()}},
        [vin](bool ok, const Answer& answer) {
            // The client's own failure answer has no state: nothing was
            // learnt about the member's rentals, so nothing is rented.
            if (!ok && !answer.contains(QStringLiteral("state"))) {
                DataService::alertMessage(answer.value(QStringLiteral("msg")));
                return;
            }
            // A failed answer that does carry a state also gets here. It skips the search, so the
            // flag stays false and the car is rented.
            bool isRenting = false;
            if (ok) {
                // A missing data or list converts to an empty one, so the loop finds nothing and
                // the car counts as not rented.
                const QVariantList list =
                    answer.value(QStringLiteral("data")).toMap().value(QStringLiteral("list")).toList();
                for (const QVariant& v : list) {
                    const QVariantMap entry = v.toMap();
                    // The search does not stop at a match: each entry with this vin sends its own
                    // door command.
                    if (entry.value(QStringLiteral("vin")).toString() != vin)
                        continue;
                    // The member rents this car: never rent it again, even when
                    // the rental lacks the number a door command needs.
                    isRenting = true;
                    const QString rentNum = entry.value(QStringLiteral("rentNum")).toString();
                    // Sends the opposite of what doorsClosed reports: true there gives false here,
                    // and false gives true.
                    KVRDoorCommand::send(rentNum, !KVRDoorCommand::doorsClosed(rentNum));
                }
            }
            if (!isRenting)
                rent(vin);
        });
}

// Both ids are copied into the handler, since the second request needs them after this function
// has returned.
void onPileCode(const QString& stationId, const QString& pileId) {
    PileCommands::reservePile(stationId, pileId, [stationId, pileId](bool ok, const Answer& answer) {
        if (!ok) {
            DataService::alertMessage(answer.value(QStringLiteral("msg")));
            return;
        }
        // Reserved: the member stands at the pile, so its door opens at once.
        PileCommands::openPileDoor(stationId, pileId, [](bool, const Answer& doorAnswer) {
            // The door's message is shown whether or not it opened; the result flag is not looked
            // at.
            DataService::alertMessage(doorAnswer.value(QStringLiteral("msg")));
        });
    });
}

} // namespace kvr::KVRScanCommands
