// kvr-server's rental store: rentals begun and returned, the records by period, one order,
// ratings and appeals.
#include "tools/server/Fleet.h"
#include "tools/server/ProtocolServer.h"
#include "platform/ServerTime.h"

#include <QRegularExpression>
#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>

namespace kvr::server {

namespace {

// Given both for an order number that matches no rental and for a member id that is not the
// session's own.
const QString kNoOrder = QStringLiteral("订单不存在");
// How long the service takes to answer an appeal made while the server runs.
constexpr int kAppealHandlingSecs = 120;
const QString kAppealReply = QStringLiteral("您的申诉已收到，客服核实后已处理，感谢您的反馈。");

// The keys an order (60003) carries.
const QStringList kOrderKeys = {"memberId",  "rentNum",   "numberPlate", "startStation",  "startTime", "endStation",
                                "endTime",   "rentState", "totalCost",   "cost",          "costTime",  "leasFee",
                                "leasVName", "isReView",  "currentSOC",  "currentMileage"};
// The keys an appeal has in the answer. handleDue is left out on purpose: it is a working key of
// waiting appeals that cmdAppeals strips before answering.
const QStringList kAppealKeys = {"sourceNum", "createDT", "reViewTxt", "isHandle", "handleDT", "handleReply"};

// A missing key reads as "", and a number or a boolean in the sample data compares like its text,
// so the code below need not care how a value was written.
QString text(const QJsonObject& o, const char* key) {
    return valueText(o.value(QLatin1String(key)));
}

// "6d12h30m" as seconds; nothing for an empty or unreadable age.
std::optional<qint64> ageSecs(const QString& age) {
    // Each part is optional but the order is fixed: "2h" and "1d5m" match, "5m1d" does not. The
    // empty text matches too, which is why it is tested separately below.
    static const QRegularExpression re(QStringLiteral("^(?:(\\d+)d)?(?:(\\d+)h)?(?:(\\d+)m)?$"));
    const auto m = re.match(age.trimmed());
    if (age.trimmed().isEmpty() || !m.hasMatch())
        return std::nullopt;
    // A part left out is captured as empty text and counts as 0. "6d12h30m" gives 518400 + 43200 +
    // 1800 = 563400.
    return m.captured(1).toLongLong() * 86400 + m.captured(2).toLongLong() * 3600 + m.captured(3).toLongLong() * 60;
}

// State "3" alone decides whether a rental is still running; endTime is not consulted.
bool notReturned(const QJsonObject& r) {
    return text(r, "rentState") == QLatin1String("3");
}

// Newest first by startTime; texts in the one pattern sort as times.
QJsonArray newestFirst(QList<QJsonObject> list, const char* key) {
    // The sort is stable, so entries with equal times stay in the order they were passed in;
    // cmdAppeals relies on this.
    std::stable_sort(list.begin(), list.end(),
                     [key](const QJsonObject& a, const QJsonObject& b) { return text(a, key) > text(b, key); });
    QJsonArray out;
    for (const QJsonObject& o : list)
        out.append(o);
    return out;
}

// Two decimals always: 7.5 becomes "7.50".
QString money(double yuan) {
    return QString::number(yuan, 'f', 2);
}

} // namespace

// The order of steps matters: ages become times first, then a missing rentState is derived from
// endTime, and only then are absent keys filled. Filling earlier would set rentState to "" and the
// derivation would never run.
QJsonArray ProtocolServer::sampleRentals(const QJsonArray& list, const Member& m) const {
    const QDateTime now = this->now();
    QJsonArray out;
    for (const QJsonValue& v : list) {
        QJsonObject r = v.toObject();
        // Without a readable age the entry keeps the startTime and endTime it was written with.
        if (const auto age = ageSecs(text(r, "startedAgo"))) {
            const QDateTime start = now.addSecs(-*age);
            r.insert(QStringLiteral("startTime"), ServerTime::format(start));
            // A returned sample rental lasted "minutes" (an hour unless said).
            if (text(r, "rentState") == QLatin1String("1") || text(r, "rentState") == QLatin1String("2")) {
                // Wide enough that a sample's long rental cannot overflow into a time before its start.
                const qint64 minutes = r.contains(QStringLiteral("minutes")) ? text(r, "minutes").toLongLong() : 60;
                // With startedAgo "1d" and minutes 90 the rental ends 22 hours 30 minutes before
                // now.
                r.insert(QStringLiteral("endTime"), ServerTime::format(start.addSecs(minutes * 60)));
            }
        }
        r.remove(QStringLiteral("startedAgo"));
        r.remove(QStringLiteral("minutes"));
        // An entry with no state counts as running when it has no endTime, otherwise as returned.
        // An end is worked out from "minutes" only for an entry that states "1" or "2" itself.
        if (!r.contains(QStringLiteral("rentState")))
            r.insert(QStringLiteral("rentState"),
                     text(r, "endTime").isEmpty() ? QStringLiteral("3") : QStringLiteral("1"));
        // A running rental has no end, even if the sample entry gives one.
        if (notReturned(r))
            r.insert(QStringLiteral("endTime"), QString());
        // Replaces any memberId in the sample, so the record always names the member who holds it.
        r.insert(QStringLiteral("memberId"), m.text(QStringLiteral("memberId")));
        for (const QString& k : kOrderKeys)
            if (!r.contains(k))
                r.insert(k, k == QLatin1String("isReView") ? QStringLiteral("0") : QString());
        out.append(r);
    }
    return out;
}

QJsonArray ProtocolServer::sampleAppeals(const QJsonArray& list) const {
    const QDateTime now = this->now();
    QJsonArray out;
    for (const QJsonValue& v : list) {
        QJsonObject a = v.toObject();
        if (const auto age = ageSecs(text(a, "createdAgo")))
            a.insert(QStringLiteral("createDT"), ServerTime::format(now.addSecs(-*age)));
        // The two ages are independent; an appeal without handledAgo keeps its own handleDT, or
        // gets "" below.
        if (const auto age = ageSecs(text(a, "handledAgo")))
            a.insert(QStringLiteral("handleDT"), ServerTime::format(now.addSecs(-*age)));
        a.remove(QStringLiteral("createdAgo"));
        a.remove(QStringLiteral("handledAgo"));
        for (const QString& k : kAppealKeys)
            if (!a.contains(k))
                a.insert(k, k == QLatin1String("isHandle") ? QStringLiteral("0") : QString());
        out.append(a);
    }
    return out;
}

// Only the member's list changes here. The car's state in the fleet is left as it is, so the
// caller has to set it.
QJsonObject ProtocolServer::startRental(Member& m, const QJsonObject& car) {
    const QDateTime now = this->now();
    QString startStation = text(car, "address");
    const QString stationId = text(car, "stationId");
    // The name of the car's station takes precedence over its address. A car with an empty
    // stationId keeps the address, even if some station also had an empty id.
    for (const FleetStation& s : fleet_->stations())
        if (!stationId.isEmpty() && s.id() == stationId)
            startStation = text(s.record, "name");
    // The number is R, the day and a counter padded to four digits, so counter 7 ends in 0007. The
    // counter is not restarted when the day changes. currentLat and currentLng are kept because
    // cmdReturnCar looks for the nearest station from them.
    QJsonObject r{{QStringLiteral("rentNum"), QStringLiteral("R%1%2")
                                                  .arg(now.toString(QStringLiteral("yyyyMMdd")))
                                                  .arg(nextRentalNo_++, 4, 10, QLatin1Char('0'))},
                  {QStringLiteral("vin"), text(car, "vin")},
                  {QStringLiteral("numberPlate"), text(car, "numberPlate")},
                  {QStringLiteral("startStation"), startStation},
                  {QStringLiteral("startTime"), ServerTime::format(now)},
                  {QStringLiteral("endStation"), QString()},
                  {QStringLiteral("endTime"), QString()},
                  {QStringLiteral("rentState"), QStringLiteral("3")},
                  {QStringLiteral("currentSOC"), text(car, "electricity")},
                  {QStringLiteral("currentMileage"), text(car, "mileage")},
                  {QStringLiteral("currentLat"), text(car, "baiduLat")},
                  {QStringLiteral("currentLng"), text(car, "baiduLng")},
                  {QStringLiteral("memberId"), m.text(QStringLiteral("memberId"))}};
    for (const QString& k : kOrderKeys)
        if (!r.contains(k))
            r.insert(k, k == QLatin1String("isReView") ? QStringLiteral("0") : QString());
    // Appending keeps the list newest last.
    m.rentals.append(r);
    return r;
}

// Entries go out as stored, including keys such as vin that cmdRentalOrder leaves out.
Reply ProtocolServer::cmdRentals(Call& c) {
    QJsonArray list;
    for (const QJsonValue& v : c.member->rentals)
        if (notReturned(v.toObject()))
            list.append(v);
    return Reply::ok(QJsonObject{{QStringLiteral("list"), list}});
}

// All checks come before the first change, so a refused return leaves balance, rental and car
// untouched.
Reply ProtocolServer::cmdReturnCar(Call& c) {
    const QString rentNum = c.param(QStringLiteral("rentNum"));
    if (c.param(QStringLiteral("memberId")) != c.member->text(QStringLiteral("memberId")))
        return Reply::fail(kNoOrder);
    int found = -1;
    for (int i = 0; i < c.member->rentals.size(); ++i) {
        const QJsonObject r = c.member->rentals.at(i).toObject();
        if (text(r, "rentNum") == rentNum && notReturned(r))
            found = i;
    }
    if (found < 0)
        return Reply::fail(QStringLiteral("没有此单的在租车辆"));
    QJsonObject r = c.member->rentals.at(found).toObject();
    const QDateTime now = this->now();
    // An unreadable start, or one later than now, counts as 0 seconds and so costs the one-minute
    // minimum.
    const auto start = ServerTime::parse(text(r, "startTime"));
    // Every started minute is paid, the first one too.
    const qint64 secs = start ? std::max<qint64>(0, start->secsTo(now)) : 0;
    // Rounds up: 60 seconds give 1 minute, 61 give (61 + 59) / 60 = 2, and 0 is lifted to 1.
    const qint64 minutes = std::max<qint64>(1, (secs + 59) / 60);
    // Rounded to whole cents, which the balance relies on. At 0.5 yuan, 3 minutes cost 1.50.
    const double cost = std::round(double(minutes) * rentalTariff_ * 100) / 100;
    // The small margin lets a balance equal to the cost pass despite floating-point error.
    if (cost > c.member->balance + 1e-9)
        return Reply::fail(QStringLiteral("余额不足，请先充值"));
    c.member->balance -= cost;

    // Returned at the station nearest to where the car stands.
    QString endStation;
    // Starting at infinity, the first station with a position is taken; later ones must be
    // strictly nearer, so a tie keeps the earlier station.
    double best = std::numeric_limits<double>::infinity();
    if (const auto at = parseGeoCoord(text(r, "currentLat"), text(r, "currentLng"))) {
        for (const FleetStation& s : fleet_->stations()) {
            if (!s.position)
                continue;
            const double d = metresBetween(*at, *s.position);
            if (d < best) {
                best = d;
                endStation = text(s.record, "name");
            }
        }
    }
    // Reached when the rental has no usable coordinates, no station has a position, or the nearest
    // one has no name.
    if (endStation.isEmpty())
        endStation = text(r, "startStation");
    r.insert(QStringLiteral("endTime"), ServerTime::format(now));
    r.insert(QStringLiteral("endStation"), endStation);
    r.insert(QStringLiteral("costTime"), QString::number(minutes));
    r.insert(QStringLiteral("cost"), money(cost));
    r.insert(QStringLiteral("totalCost"), money(cost));
    r.insert(QStringLiteral("rentState"), QStringLiteral("1"));
    // r is a copy, so the changes take effect only by writing it back at the same index.
    c.member->rentals.replace(found, r);
    // Back in the fleet: the next member may rent it.
    setCarState(text(r, "vin"), QStringLiteral("1"), QStringLiteral("0"));
    return Reply::ok(QJsonObject{{QStringLiteral("rentNum"), rentNum}, {QStringLiteral("totalCost"), money(cost)}},
                     QStringLiteral("还车成功"));
}

Reply ProtocolServer::cmdRentalsByTime(Call& c) {
    const QString fromText = c.param(QStringLiteral("startTime"));
    const QString toText = c.param(QStringLiteral("endTime"));
    const auto from = ServerTime::parse(fromText);
    // An empty end means no upper limit, whereas an end that is present but unreadable is refused.
    const auto to = toText.isEmpty() ? std::optional<QDateTime>() : ServerTime::parse(toText);
    if (!from || (!toText.isEmpty() && !to))
        return Reply::fail(QStringLiteral("时间格式不正确"));
    QList<QJsonObject> hits;
    for (const QJsonValue& v : c.member->rentals) {
        const QJsonObject r = v.toObject();
        const auto t = ServerTime::parse(text(r, "startTime"));
        // The start is included and the end is not, so a rental that begins exactly on the border
        // of two adjacent periods is listed in just one of them. Running rentals are listed too,
        // since only the start counts.
        if (t && *from <= *t && (!to || *t < *to))
            hits.append(r);
    }
    return Reply::ok(QJsonObject{{QStringLiteral("list"), newestFirst(hits, "startTime")}});
}

Reply ProtocolServer::cmdRentalOrder(Call& c) {
    const QString rentNum = c.param(QStringLiteral("rentNum"));
    // This command identifies the member by memberSysId, while returns and comments compare
    // memberId.
    if (c.param(QStringLiteral("memberSysId")) != c.member->sysId())
        return Reply::fail(kNoOrder);
    for (const QJsonValue& v : c.member->rentals) {
        const QJsonObject r = v.toObject();
        if (text(r, "rentNum") != rentNum)
            continue;
        QJsonObject order;
        // Copies just the order keys, so vin and the coordinates stay out of the answer.
        for (const QString& k : kOrderKeys)
            order.insert(k, r.value(k));
        return Reply::ok(order);
    }
    return Reply::fail(kNoOrder);
}

// One command for two things: souceType "1" rates a rental, "2" files an appeal about it. Both
// need a rental of the session's member.
Reply ProtocolServer::cmdComment(Call& c) {
    const QString rentNum = c.param(QStringLiteral("souceNum"));
    int found = -1;
    for (int i = 0; i < c.member->rentals.size(); ++i)
        if (text(c.member->rentals.at(i).toObject(), "rentNum") == rentNum)
            found = i;
    // The empty number is refused explicitly because a sample rental without rentNum is stored
    // with "" and would match it.
    if (found < 0 || rentNum.isEmpty()
        || c.param(QStringLiteral("memberId")) != c.member->text(QStringLiteral("memberId")))
        return Reply::fail(kNoOrder);
    const QString type = c.param(QStringLiteral("souceType"));
    const QString txt = c.param(QStringLiteral("reViewTxt"));
    if (type == QLatin1String("1")) {
        static const QRegularExpression score(QStringLiteral("^[0-5]$"));
        if (!score.match(c.param(QStringLiteral("reViewValue"))).hasMatch())
            return Reply::fail(QStringLiteral("参数错误"));
        // size() counts UTF-16 units, so a common Chinese character counts as one.
        if (txt.size() < 5)
            return Reply::fail(QStringLiteral("评价内容至少5个字"));
        QJsonObject r = c.member->rentals.at(found).toObject();
        // The rental records only that it was rated; score and text are checked but not stored.
        r.insert(QStringLiteral("isReView"), QStringLiteral("1"));
        c.member->rentals.replace(found, r);
        return Reply::ok(QJsonObject(), QStringLiteral("评论成功"));
    }
    if (type == QLatin1String("2")) {
        if (txt.size() < 15)
            return Reply::fail(QStringLiteral("申诉内容至少15个字"));
        const QDateTime now = this->now();
        // handleDue is the moment the appeal counts as answered; cmdAppeals acts on it.
        c.member->appeals.append(
            QJsonObject{{QStringLiteral("sourceNum"), rentNum},
                        {QStringLiteral("createDT"), ServerTime::format(now)},
                        {QStringLiteral("reViewTxt"), txt},
                        {QStringLiteral("isHandle"), QStringLiteral("0")},
                        {QStringLiteral("handleDT"), QString()},
                        {QStringLiteral("handleReply"), QString()},
                        {QStringLiteral("handleDue"), ServerTime::format(now.addSecs(kAppealHandlingSecs))}});
        return Reply::ok(QJsonObject(), QStringLiteral("申诉成功"));
    }
    return Reply::fail(QStringLiteral("参数错误"));
}

// No timer answers appeals: each listing first settles those whose due time has come, and stores
// the result.
Reply ProtocolServer::cmdAppeals(Call& c) {
    const QDateTime now = this->now();
    QList<QJsonObject> list;
    for (int i = 0; i < c.member->appeals.size(); ++i) {
        QJsonObject a = c.member->appeals.at(i).toObject();
        const auto due = ServerTime::parse(text(a, "handleDue"));
        if (due && *due <= now) {
            a.insert(QStringLiteral("isHandle"), QStringLiteral("1"));
            // The due time is written, not the time of reading: an appeal made at 10:00:00 and
            // first listed at 10:30:00 shows 10:02:00. Dropping handleDue makes this happen once.
            a.insert(QStringLiteral("handleDT"), ServerTime::format(*due));
            a.insert(QStringLiteral("handleReply"), kAppealReply);
            a.remove(QStringLiteral("handleDue"));
            c.member->appeals.replace(i, a);
        }
        // Strips the key from the answer's copy only; a waiting appeal keeps it in the member's
        // list, or it would never be settled.
        a.remove(QStringLiteral("handleDue"));
        list.append(a);
    }
    // Appeals of one second keep the order they were made in, newest first.
    std::reverse(list.begin(), list.end());
    return Reply::ok(QJsonObject{{QStringLiteral("list"), newestFirst(list, "createDT")}});
}

} // namespace kvr::server
