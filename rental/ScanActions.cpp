/*
 * Runs the request chains behind a scanned car or pile. Each step is started from the completion
 * of the one before, and the lambdas capture their strings by value because the starting function
 * may have returned when an answer arrives. A car scan reads the member's rentals first and then
 * either sends door commands or rents; a pile scan reserves and then opens the door.
 */
#include "rental/ScanActions.h"

#include "app/core/DataService.h"
#include "map/PileCommands.h"
#include "platform/AlertView.h"
#include "rental/CarDoors.h"
#include "rental/KVRMyCarModel.h"
#include "rental/RentalCommands.h"

namespace kvr::ScanActions {

namespace {

const QString kRented = QStringLiteral("门锁已开启，请3分钟内在车机上输入租车密码，3分钟后将取消此次预约！");

// Reached from carCode only when no current rental matched or the list was refused; success is
// both shown and spoken, a failure toasts the msg.
void rent(const QString& vin) {
    DataService::requestData(RentalCommands::rentCar(vin), [](bool ok, const Answer& answer) {
        if (!ok) {
            DataService::alertMessage(answer.value(QStringLiteral("msg")));
            return;
        }
        AlertView::showMessage(kRented);
        DataService::voiceFromString(kRented);
    });
}

} // namespace

void carCode(const QString& vin) {
    DataService::requestList<KVRMyCarModel>(RentalCommands::rentals(),
                                            [vin](bool ok, const Answer& head, std::vector<KVRMyCarModel> rentals) {
                                                // The client's own failure answer has no state: nothing was
                                                // learnt about the member's rentals, so nothing is rented.
                                                if (!ok && !head.contains(QStringLiteral("state"))) {
                                                    DataService::alertMessage(head.value(QStringLiteral("msg")));
                                                    return;
                                                }
                                                bool isRenting = false;
                                                // A refused list, a failure that does carry a state,
                                                // skips the search and leaves isRenting false, so it
                                                // goes on to rent.
                                                if (ok) {
                                                    // There is no break after a match: a car listed
                                                    // under two rentals gets a door command for each.
                                                    for (const KVRMyCarModel& rental : rentals) {
                                                        if (rental.vin() != vin)
                                                            continue;
                                                        // The member rents this car: never rent it again, even when
                                                        // the rental lacks the number a door command needs.
                                                        isRenting = true;
                                                        const QString rentNum = rental.rentNum();
                                                        // Scanning toggles the doors: the flag is the
                                                        // reverse of what doorsClosed reports for this
                                                        // rental, so closed doors pass false and others pass
                                                        // true.
                                                        CarDoors::send(rentNum, !CarDoors::doorsClosed(rentNum));
                                                    }
                                                }
                                                if (!isRenting)
                                                    rent(vin);
                                            });
}

// A failed reservation ends the chain, so the door command is sent only for a pile just reserved.
void onPileCode(const QString& stationId, const QString& pileId) {
    DataService::requestData(
        PileCommands::reservePile(stationId, pileId), [stationId, pileId](bool ok, const Answer& answer) {
            if (!ok) {
                DataService::alertMessage(answer.value(QStringLiteral("msg")));
                return;
            }
            // Reserved: the member stands at the pile, so its door opens at once.
            DataService::requestData(PileCommands::openPileDoor(stationId, pileId), [](bool, const Answer& doorAnswer) {
                DataService::alertMessage(doorAnswer.value(QStringLiteral("msg")));
            });
        });
}

} // namespace kvr::ScanActions
