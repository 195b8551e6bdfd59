// kvr-server's charging piles and pile reservations: 40011 lists a station's piles, 50005
// reserves an idle one (a command 60001 entry of type "1"), 50006 cancels that, 50008 opens
// the reserved pile's door, which ends the reservation. A reservation whose hold ran out
// frees its pile the next time any of these, or a station or reservation list, is asked for.
#include "tools/server/Piles.h"

#include <QJsonArray>
#include <algorithm>

#include "platform/ServerTime.h"
#include "tools/server/Fleet.h"

namespace kvr::server {

namespace {

// Used when holdSeconds() gives no value: 1800 seconds.
constexpr int kPileHoldSeconds = 30 * 60;
const QString kPileReservation = QStringLiteral("1");

// Reads a field as text, so ids and states compare as strings throughout, however the JSON holds
// them.
QString text(const QJsonObject& o, const char* key) {
    return valueText(o.value(QLatin1String(key)));
}

// Text that is not a number counts as 0, and a negative number is raised to 0, so the counts can
// drive the loops in stationPiles().
int count(const QJsonObject& station, const char* key) {
    return std::max(0, text(station, key).toInt());
}

// Returns a pointer into station.piles, so the caller can edit the pile in place; it must not be
// kept once the list changes. Null when no pile has the id.
QJsonObject* findPile(FleetStation& station, const QString& pileId) {
    for (QJsonObject& p : station.piles)
        if (text(p, "id") == pileId)
            return &p;
    return nullptr;
}

// A member's reservations hold cars and piles in one array. Expiry, cancelling and opening test
// this first, so they leave the other entries alone.
bool isPileReservation(const QJsonObject& r) {
    return text(r, "type") == kPileReservation;
}

} // namespace

// A given array wins over the station's counts, even an empty one, which means a station without
// piles. Otherwise piles are made up to match the counts.
QList<QJsonObject> stationPiles(const QJsonObject& station, const QJsonValue& given) {
    QList<QJsonObject> piles;
    if (given.isArray()) {
        for (const QJsonValue& v : given.toArray()) {
            QJsonObject pile;
            const QJsonObject src = v.toObject();
            // Values are turned into text so that given piles have the same form as the generated
            // ones.
            for (auto it = src.begin(); it != src.end(); ++it)
                pile.insert(it.key(), valueText(it.value()));
            piles.append(pile);
        }
        return piles;
    }
    const QString stationId = text(station, "id");
    const int inUse = count(station, "useNum"), faulty = count(station, "faultNum"),
              reserved = count(station, "appointmentNum");
    // A stated idleNum is used as it is. Otherwise idle is what remains of the total: 10 piles
    // with 3 in use, 1 faulty and 2 reserved leave 4. Counts that exceed the total give 0, not a
    // negative number.
    const int idle = station.contains(QStringLiteral("idleNum"))
                         ? count(station, "idleNum")
                         : std::max(0, count(station, "pileTotal") - inUse - faulty - reserved);
    // The last three characters of the station id, padded with zeros: "12345" gives "345" and "7"
    // gives "007". Pile 4 of the first station is then "345004".
    const QString prefix = stationId.right(3).rightJustified(3, QLatin1Char('0'));
    // Serial numbers follow this order. With 3 in use, 1 faulty, 2 reserved and 4 idle, piles 1-3
    // are in use, 4 is faulty, 5-6 are reserved and 7-10 idle.
    const struct {
        int n;
        const QString& state;
    } runs[] = {{inUse, PileState::kInUse},
                {faulty, PileState::kFaulty},
                {reserved, PileState::kReserved},
                {idle, PileState::kIdle}};
    int serial = 0;
    for (const auto& run : runs) {
        // Stopping at 999 keeps the serial part of the id at three digits. The idle run comes
        // last, so it is the first to be cut short.
        for (int i = 0; i < run.n && serial < 999; ++i) {
            ++serial;
            piles.append(QJsonObject{
                {QStringLiteral("id"), prefix + QStringLiteral("%1").arg(serial, 3, 10, QLatin1Char('0'))},
                {QStringLiteral("inSerialNum"), QString::number(serial)},
                {QStringLiteral("pileState"), run.state},
                {QStringLiteral("areaId"), text(station, "areaId")},
                {QStringLiteral("subServerId"), QStringLiteral("1")},
                {QStringLiteral("chargingStationId"), stationId},
                {QStringLiteral("remark"), run.state == PileState::kFaulty ? QStringLiteral("维修中") : QString()}});
        }
    }
    return piles;
}

// Recounts from the piles themselves instead of adjusting the old numbers, so the record agrees
// with the list whatever change was made.
void countPiles(FleetStation& station) {
    QHash<QString, int> byState;
    for (const QJsonObject& p : station.piles)
        ++byState[text(p, "pileState")];
    const struct {
        const char* key;
        int n;
    } counts[] = {{"idleNum", byState.value(PileState::kIdle)},
                  {"useNum", byState.value(PileState::kInUse)},
                  {"faultNum", byState.value(PileState::kFaulty)},
                  {"appointmentNum", byState.value(PileState::kReserved)},
                  {"pileTotal", int(station.piles.size())}};
    // Only counts the record already has are rewritten, as text; a station that came without one
    // does not gain it. A state no pile is in is written as "0".
    for (const auto& c : counts)
        if (station.record.contains(QLatin1String(c.key)))
            station.record.insert(QLatin1String(c.key), QString::number(c.n));
}

// Goes through all members, not just the caller, because another member's expired hold would
// otherwise keep a pile taken.
void ProtocolServer::releaseExpiredPiles() {
    const QDateTime now = this->now();
    for (const auto& m : members_) {
        QJsonArray kept;
        for (const QJsonValue& v : m->reservations) {
            const QJsonObject r = v.toObject();
            const auto end = ServerTime::parse(text(r, "endTime"));
            // A hold is over at its end time, not a moment after. An entry whose end time cannot
            // be parsed is kept.
            if (isPileReservation(r) && end && *end <= now) {
                setPileState(text(r, "stationId"), text(r, "pileId"), PileState::kIdle);
                continue;
            }
            kept.append(v);
        }
        // The remaining entries are collected in a new array and put back afterwards, so nothing
        // is removed from the array being walked.
        m->reservations = kept;
    }
}

// Changes a pile and brings the station's counts up to date in one step. An unknown station or
// pile is skipped silently, so a reservation can still be removed when its pile is no longer
// there.
void ProtocolServer::setPileState(const QString& stationId, const QString& pileId, const QString& state) {
    FleetStation* station = fleet_->station(stationId);
    if (!station)
        return;
    if (QJsonObject* pile = findPile(*station, pileId)) {
        pile->insert(QStringLiteral("pileState"), state);
        countPiles(*station);
    }
}

// Searches all members each time instead of keeping a counter. With no id above 9000 the first one
// given is "9001"; an id that is not a number reads as 0 and has no effect.
QString ProtocolServer::newReservationId() const {
    // One past the largest id any member holds, so car and pile reservations never share one.
    qint64 last = 9000;
    for (const auto& m : members_)
        for (const QJsonValue& v : m->reservations)
            last = std::max(last, text(v.toObject(), "id").toLongLong());
    return QString::number(last + 1);
}

// 40011: {stationId, state, paging} -> {list}: the station's piles in that state (all without one)
Reply ProtocolServer::cmdPiles(Call& c) {
    // Done before reading, so piles whose hold has just run out are listed as idle.
    releaseExpiredPiles();
    const FleetStation* station = fleet_->station(c.param(QStringLiteral("stationId")));
    if (!station)
        return Reply::fail(QStringLiteral("充电站不存在"));
    const QString state = c.param(QStringLiteral("state"));
    QJsonArray list;
    for (const QJsonObject& p : station->piles)
        if (state.isEmpty() || text(p, "pileState") == state)
            list.append(p);
    return Reply::ok(QJsonObject{{QStringLiteral("list"), list}});
}

// 50005: {stationId, pileId, memberId}: reserves an idle pile for the session's member
Reply ProtocolServer::cmdReservePile(Call& c) {
    // Must come before the idle check below, or a pile with an expired hold would be refused as
    // taken.
    releaseExpiredPiles();
    if (c.param(QStringLiteral("memberId")) != c.member->text(QStringLiteral("memberId")))
        return Reply::fail(QStringLiteral("会员信息不符"));
    FleetStation* station = fleet_->station(c.param(QStringLiteral("stationId")));
    if (!station)
        return Reply::fail(QStringLiteral("充电站不存在"));
    const QJsonObject* pile = findPile(*station, c.param(QStringLiteral("pileId")));
    if (!pile)
        return Reply::fail(QStringLiteral("充电桩不存在"));
    if (text(*pile, "pileState") != PileState::kIdle)
        return Reply::fail(QStringLiteral("该桩已被占用，请选择其他桩"));

    // One reading of the clock serves all three times, so the end lies exactly one hold after the
    // start: with the default, 10:00:00 gives 10:30:00.
    const QDateTime now = this->now();
    const QJsonObject& st = station->record;
    // Station and pile details are copied into the entry, so later changes to the station's record
    // do not show in it. The new id is worked out before the entry is appended.
    c.member->reservations.append(QJsonObject{
        {QStringLiteral("id"), newReservationId()},
        {QStringLiteral("num"), QStringLiteral("1")},
        {QStringLiteral("type"), kPileReservation},
        {QStringLiteral("stationId"), station->id()},
        {QStringLiteral("pileId"), text(*pile, "id")},
        {QStringLiteral("vin"), QString()},
        {QStringLiteral("numberPlate"), QString()},
        {QStringLiteral("capacity"), QString()},
        {QStringLiteral("electricity"), QString()},
        {QStringLiteral("mileage"), QString()},
        {QStringLiteral("lat"), text(st, "lat")},
        {QStringLiteral("lng"), text(st, "lng")},
        {QStringLiteral("pileInSerialNum"), text(*pile, "inSerialNum")},
        {QStringLiteral("address"), text(st, "address")},
        {QStringLiteral("stationName"), text(st, "name")},
        {QStringLiteral("startTime"), ServerTime::format(now)},
        {QStringLiteral("endTime"), ServerTime::format(now.addSecs(holdSeconds().value_or(kPileHoldSeconds)))},
        {QStringLiteral("currentTime"), ServerTime::format(now)}});
    // Marks the pile as taken for everyone else and moves it between the counts: 4 idle and 2
    // reserved become 3 and 3.
    setPileState(station->id(), text(*pile, "id"), PileState::kReserved);
    return Reply::ok(QJsonObject(), QStringLiteral("预约成功"));
}

// 50006: {scheduleId}: cancels the member's pile reservation, freeing the pile
Reply ProtocolServer::cmdCancelPile(Call& c) {
    // A reservation that has already expired is removed here, so cancelling it gets the "not found
    // or ended" answer.
    releaseExpiredPiles();
    const QString id = c.param(QStringLiteral("scheduleId"));
    // A reference, so the removal below changes the member's own list.
    QJsonArray& list = c.member->reservations;
    for (qsizetype i = 0; i < list.size(); ++i) {
        const QJsonObject r = list[i].toObject();
        if (!isPileReservation(r) || text(r, "id") != id)
            continue;
        // r is a copy and stays usable after the removal. The loop returns right after, so the
        // shifted indexes do not matter.
        list.removeAt(i);
        setPileState(text(r, "stationId"), text(r, "pileId"), PileState::kIdle);
        return Reply::ok(QJsonObject(), QStringLiteral("预约已取消"));
    }
    return Reply::fail(QStringLiteral("预约不存在或已结束"));
}

// 50008: {stationId, pileId, operate "2"}: opens the door of the pile the member reserved;
// the pile is then in use and the reservation over
Reply ProtocolServer::cmdOpenPile(Call& c) {
    // An expired hold is dropped first and no longer opens the door.
    releaseExpiredPiles();
    if (c.param(QStringLiteral("operate")) != QLatin1String("2"))
        return Reply::fail(QStringLiteral("操作参数无效"));
    const QString stationId = c.param(QStringLiteral("stationId")), pileId = c.param(QStringLiteral("pileId"));
    QJsonArray& list = c.member->reservations;
    for (qsizetype i = 0; i < list.size(); ++i) {
        const QJsonObject r = list[i].toObject();
        // The request carries no reservation id, so the entry is found by station and pile, and
        // both must match.
        if (!isPileReservation(r) || text(r, "stationId") != stationId || text(r, "pileId") != pileId)
            continue;
        // The entry has to go, not just the pile's state: left in place, it would expire later and
        // releaseExpiredPiles() would set a pile in use back to idle.
        list.removeAt(i);
        setPileState(stationId, pileId, PileState::kInUse);
        return Reply::ok(QJsonObject(), QStringLiteral("桩门已开启，请开始充电"));
    }
    return Reply::fail(QStringLiteral("您没有预约该桩"));
}

} // namespace kvr::server
