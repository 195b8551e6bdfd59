// kvr-server's reservations of cars: reserve (50001), cancel (50002), open the lock (50003)
// and the list (60001), and the end of holds and lock windows on the server's clock.
#include "tools/server/Fleet.h"
#include "tools/server/ProtocolServer.h"

#include "platform/ServerTime.h"

#include <QJsonArray>
#include <algorithm>

namespace kvr::server {

namespace {

// Moves cars between free ("0"), reserved ("2") and rented ("1"), keeping the state in the fleet
// record and the reservation in the member's JSON array. No timer runs here: each command calls
// settleReservations() before it reads a list or a state, so that holds and lock windows that ran
// out take effect first. A reservation leaves its list by being cancelled, by its hold running
// out, or by its lock window ending, which turns it into a rental through startRental(). Whoever
// changes one of the two places must change the other as well.
const QString kId = QStringLiteral("id");
const QString kVin = QStringLiteral("vin");
const QString kType = QStringLiteral("type");
const QString kState = QStringLiteral("state");
const QString kStart = QStringLiteral("startTime");
const QString kEnd = QStringLiteral("endTime");
// Kept with a reservation, never listed: the hold's length of a sample entry (minutes,
// default 30, counted from the first time the server touches it) and the end of its lock
// window once the lock was opened.
const QString kHoldMinutes = QStringLiteral("holdMinutes");
const QString kLockEnd = QStringLiteral("lockEnd");
constexpr int kLockWindowSecs = 180;

// A type that does not parse as a number counts as a car, so an entry without one is still handled
// here. "0" is a car too; "1" is not.
bool isCarReservation(const QJsonObject& r) {
    bool ok = false;
    const int type = valueText(r.value(kType)).trimmed().toInt(&ok);
    return !ok || type == 0;
}

Reply refusedMember() {
    return Reply::fail(QStringLiteral("会员信息不符"));
}

} // namespace

// Searches linearly and returns the first match, or null for an unknown vin. The pointer leads
// into cars_, so it must not be kept across a change of that list.
FleetCar* Fleet::car(const QString& vin) {
    for (FleetCar& c : cars_)
        if (c.record.value(kVin).toString() == vin)
            return &c;
    return nullptr;
}

// Compares the memberId the request claims with the one of the session's member; c.member must be
// set.
bool ProtocolServer::isSessionMember(const Call& c) const {
    return c.param(QStringLiteral("memberId")) == c.member->text(QStringLiteral("memberId"));
}

// A non-empty from is a guard: the state changes only if the car is still in it. With from "2" and
// to "0", a car that is already rented ("1") stays rented. An empty from sets the state
// unconditionally, and an unknown vin is ignored.
void ProtocolServer::setCarState(const QString& vin, const QString& from, const QString& to) {
    FleetCar* car = fleet_->car(vin);
    if (car && (from.isEmpty() || car->record.value(kState).toString() == from))
        car->record.insert(kState, to);
}

void ProtocolServer::settleReservations() {
    // Pile holds that ran out free their piles first; car holds are settled here.
    releaseExpiredPiles();
    // Read once, so that every entry is judged against the same moment. The local hides the method
    // of that name, hence this->.
    const QDateTime now = this->now();
    for (const auto& m : std::as_const(members_)) {
        QJsonArray kept;
        for (const QJsonValue& v : std::as_const(m->reservations)) {
            QJsonObject r = v.toObject();
            // An entry without a readable start begins its hold now. With holdMinutes 10, first
            // touched at 12:00, it ends at 12:10; the times are stored, so later calls do not
            // restart it. A holdMinutes that is no number gives 0, and the hold ends in this same
            // pass.
            if (!ServerTime::parse(r.value(kStart).toString())) {
                const int minutes = r.contains(kHoldMinutes) ? valueText(r.value(kHoldMinutes)).toInt() : 30;
                r.insert(kStart, ServerTime::format(now));
                r.insert(kEnd, ServerTime::format(now.addSecs(qint64(minutes) * 60)));
            }
            const QString vin = valueText(r.value(kVin));
            // Once a lock window exists, endTime is no longer looked at. A lock opened one minute
            // before the hold's end still gets its full window.
            if (const auto lockEnd = ServerTime::parse(r.value(kLockEnd).toString())) {
                if (now >= *lockEnd) {
                    // The PIN window is over: the member drives the car now.
                    setCarState(vin, QString(), QStringLiteral("1"));
                    // Looked up after the state change, so the rental starts from a record that
                    // already says "1". If the fleet lacks the car, the reservation itself
                    // supplies the data.
                    const FleetCar* car = fleet_->car(vin);
                    startRental(*m, car ? car->record : r);
                    continue;
                }
            } else if (const auto end = ServerTime::parse(r.value(kEnd).toString()); end && now >= *end) {
                // An expired entry of another type is dropped without touching a car.
                if (isCarReservation(r))
                    setCarState(vin, QStringLiteral("2"), QStringLiteral("0"));
                continue;
            }
            kept.append(r);
        }
        // Assigned after the walk, so the array is not changed while it is being read.
        m->reservations = kept;
    }
}

// 50001: {memberId, vin, scheduleTime (minutes)} -> {id}
Reply ProtocolServer::cmdReserve(Call& c) {
    if (!isSessionMember(c))
        return refusedMember();
    // Must precede the state check: a car whose hold has just run out is free again for this very
    // request.
    settleReservations();
    bool ok = false;
    const int minutes = c.param(QStringLiteral("scheduleTime")).toInt(&ok);
    // At most 1440 minutes, so minutes * 60 below stays within 86400.
    if (!ok || minutes < 1 || minutes > 24 * 60)
        return Reply::fail(QStringLiteral("预约时长无效"));
    FleetCar* car = fleet_->car(c.param(kVin));
    if (!car)
        return Reply::fail(QStringLiteral("车辆不存在"));
    if (car->record.value(kState).toString() != QLatin1String("0"))
        return Reply::fail(QStringLiteral("该车辆当前不可预约"));
    // The new id is one above the highest of all members, and at least 9001. With ids 12 and 9004
    // present it becomes 9005.
    int id = 9000;
    for (const auto& m : std::as_const(members_))
        for (const QJsonValue& v : std::as_const(m->reservations))
            id = std::max(id, valueText(v.toObject().value(kId)).toInt());
    const QJsonObject& rec = car->record;
    const QDateTime now = this->now();
    const QString newId = QString::number(id + 1);
    c.member->reservations.append(
        QJsonObject{{kId, newId},
                    {QStringLiteral("num"), QStringLiteral("1")},
                    {kType, QStringLiteral("0")},
                    {QStringLiteral("stationId"), car->stationId},
                    {QStringLiteral("pileId"), QString()},
                    {kVin, rec.value(kVin)},
                    {QStringLiteral("numberPlate"), rec.value(QStringLiteral("numberPlate"))},
                    {QStringLiteral("capacity"), QString()},
                    {QStringLiteral("electricity"), rec.value(QStringLiteral("electricity"))},
                    {QStringLiteral("mileage"), rec.value(QStringLiteral("mileage"))},
                    {QStringLiteral("lat"), rec.value(QStringLiteral("baiduLat"))},
                    {QStringLiteral("lng"), rec.value(QStringLiteral("baiduLng"))},
                    {QStringLiteral("pileInSerialNum"), QString()},
                    {QStringLiteral("address"), rec.value(QStringLiteral("address"))},
                    {QStringLiteral("stationName"), QString()},
                    {kStart, ServerTime::format(now)},
                    // --hold (holdSeconds) holds every new reservation that long, the asked minutes aside.
                    {kEnd, ServerTime::format(now.addSecs(holdSeconds().value_or(minutes * 60)))}});
    // From here on a second reservation of this car fails the "0" check above.
    car->record.insert(kState, QStringLiteral("2"));
    return Reply::ok(QJsonObject{{kId, newId}}, QStringLiteral("预约成功"));
}

// 50002: {scheduleId} cancels one of the member's car reservations.
Reply ProtocolServer::cmdCancelReservation(Call& c) {
    settleReservations();
    const QString id = c.param(QStringLiteral("scheduleId"));
    QJsonArray& list = c.member->reservations;
    for (qsizetype i = 0; i < list.size(); ++i) {
        const QJsonObject r = list.at(i).toObject();
        // An empty id must not match an entry that has no id. Reservations of other types are
        // passed over and end in the "not found" answer.
        if (id.isEmpty() || valueText(r.value(kId)) != id || !isCarReservation(r))
            continue;
        if (r.contains(kLockEnd))
            return Reply::fail(QStringLiteral("车锁已开启，不能取消预约"));
        setCarState(valueText(r.value(kVin)), QStringLiteral("2"), QStringLiteral("0"));
        // Removing inside the loop works because the method returns at once.
        list.removeAt(i);
        return Reply::ok(QJsonObject(), QStringLiteral("取消预约成功"));
    }
    return Reply::fail(QStringLiteral("预约不存在"));
}

// 50003: {memberId, vin}. A car the member reserved opens for the lock window, after which
// the rental starts; a free car is rented at once.
Reply ProtocolServer::cmdOpenLock(Call& c) {
    if (!isSessionMember(c))
        return refusedMember();
    settleReservations();
    const QString vin = c.param(kVin);
    FleetCar* car = fleet_->car(vin);
    // All members are searched, so that a car held by somebody else gets its own refusal.
    for (const auto& m : std::as_const(members_)) {
        QJsonArray& list = m->reservations;
        for (qsizetype i = 0; i < list.size(); ++i) {
            QJsonObject r = list.at(i).toObject();
            if (vin.isEmpty() || valueText(r.value(kVin)) != vin || !isCarReservation(r))
                continue;
            if (m != c.member)
                return Reply::fail(QStringLiteral("该车辆已被其他会员预约"));
            // Opening again succeeds but keeps the first window. Opened at 10:00:00, it ends at
            // 10:03:00 however often the command is repeated.
            if (!r.contains(kLockEnd)) {
                r.insert(kLockEnd, ServerTime::format(now().addSecs(kLockWindowSecs)));
                // r is a copy; without this the lock end would be lost.
                list.replace(i, r);
            }
            return Reply::ok(QJsonObject(), QStringLiteral("门锁已开启"));
        }
    }
    // Tested only now, because a reservation is honoured even when the fleet does not know its
    // car.
    if (!car)
        return Reply::fail(QStringLiteral("车辆不存在"));
    if (car->record.value(kState).toString() != QLatin1String("0"))
        return Reply::fail(QStringLiteral("该车辆当前不可租用"));
    // Set before startRental(), which is handed this record.
    car->record.insert(kState, QStringLiteral("1"));
    startRental(*c.member, car->record);
    return Reply::ok(QJsonObject(), QStringLiteral("门锁已开启"));
}

// 60001: {memberId} -> the member's reservations, each with the server's now as currentTime.
Reply ProtocolServer::cmdReservations(Call& c) {
    if (!isSessionMember(c))
        return refusedMember();
    settleReservations();
    const QString now = nowText();
    QJsonArray list;
    for (const QJsonValue& v : std::as_const(c.member->reservations)) {
        QJsonObject r = v.toObject();
        // Only the copy loses these keys. The stored entry needs lockEnd for settleReservations()
        // to start the rental.
        r.remove(kHoldMinutes);
        r.remove(kLockEnd);
        r.insert(QStringLiteral("currentTime"), now);
        list.append(r);
    }
    return Reply::ok(QJsonObject{{QStringLiteral("list"), list}});
}

} // namespace kvr::server
