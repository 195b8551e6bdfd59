/*
 * Builds the commands for reservations, rentals, top-ups and comments; each function only pairs a
 * command number with its keys, and sending is left to the caller. Member identity is read from
 * Session at the moment of the call, so a command must be built while the right member is signed
 * in. The helpers in the unnamed namespace hold the parts that several commands share: the
 * member's id, the top-up keys and the 70004 comment.
 */
#include "rental/RentalCommands.h"

#include "app/core/Money.h"
#include "app/core/Session.h"

namespace kvr::RentalCommands {

namespace {
// Takes the keys by value and returns them with the id added, so it can wrap a key list or stand
// alone, as in reservations().
Params member(Params keys = {}) {
    keys.insert(QStringLiteral("memberId"), Session::shared()->memberId());
    return keys;
}

Params topUp(qint64 cents) {
    // totalFee travels as yuan text, not cents: 5000 becomes "50.00".
    return {{QStringLiteral("type"), QStringLiteral("1")}, {QStringLiteral("totalFee"), Money::text(cents)}};
}

// Ratings and appeals share this command: souceType "1" marks a rating and "2" an appeal.
Command commentOn(const QString& type, const QString& rentNum, const QString& score, const QString& text) {
    return DataService::command("70004", member({{QStringLiteral("souceType"), type},
                                                 {QStringLiteral("reViewValue"), score},
                                                 {QStringLiteral("reViewTxt"), text},
                                                 {QStringLiteral("souceNum"), rentNum}}));
}
} // namespace

Command cancelCarReservation(const QString& scheduleId) {
    return DataService::command("50002", {{QStringLiteral("scheduleId"), scheduleId}});
}

Command rentCar(const QString& vin) {
    return DataService::command("50003", member({{QStringLiteral("vin"), vin}}));
}

Command carDoors(const QString& rentNum, bool close) {
    return DataService::command(
        "50004", member({{QStringLiteral("isOpenDoor"), close ? QStringLiteral("1") : QStringLiteral("0")},
                         {QStringLiteral("rentNum"), rentNum}}));
}

Command returnCar(const QString& rentNum) {
    return DataService::command("50007", member({{QStringLiteral("rentNum"), rentNum}}));
}

Command reservations() {
    return DataService::command("60001", member());
}

Command rentalRecords(const QString& startTime, const QString& endTime) {
    return DataService::command("60002", {{QStringLiteral("paging"), QStringLiteral("2")},
                                          {QStringLiteral("startTime"), startTime},
                                          {QStringLiteral("endTime"), endTime}});
}

Command rentalOrder(const QString& rentNum) {
    // This one identifies the member by memberSysId, not by the memberId that member() adds.
    return DataService::command("60003", {{QStringLiteral("memberSysId"), Session::shared()->memberSysId()},
                                          {QStringLiteral("rentNum"), rentNum}});
}

Command rentals() {
    return DataService::command("60004", member());
}

Command account() {
    return DataService::command("20002", member());
}

Command walletTopUp(qint64 cents) {
    // Starts from the same keys as cardTopUp and adds both member ids; the card order names no
    // member in its keys.
    Params keys = member(topUp(cents));
    keys.insert(QStringLiteral("memberSysId"), Session::shared()->memberSysId());
    keys.insert(QStringLiteral("appId"), QString());
    keys.insert(QStringLiteral("appenv"), QString());
    return DataService::command("20003", keys);
}

Command cardTopUp(qint64 cents) {
    return DataService::command("20007", topUp(cents));
}

Command coupons() {
    // This command spells the member's key with a capital D.
    return DataService::command("20010", {{QStringLiteral("paging"), QStringLiteral("2")},
                                          {QStringLiteral("type"), QStringLiteral("0")},
                                          {QStringLiteral("memberID"), Session::shared()->memberId()}});
}

Command rateRental(const QString& rentNum, const QString& score, const QString& text) {
    return commentOn(QStringLiteral("1"), rentNum, score, text);
}

Command appealRental(const QString& rentNum, const QString& text) {
    // An appeal takes no stars from the caller, so its score is fixed at "0".
    return commentOn(QStringLiteral("2"), rentNum, QStringLiteral("0"), text);
}

} // namespace kvr::RentalCommands
