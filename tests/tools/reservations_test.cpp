// kvr-server's car reservations on its own clock: reserve, refusals, the lock window and
// the rental after it, renting a free car at once, cancel and the end of holds.
#include <gtest/gtest.h>

#include <QDateTime>
#include <QJsonArray>
#include <QTimeZone>
#include <optional>

#include "ProtocolServerFixture.h"
#include "tools/server/Fleet.h"

using namespace kvr;
using namespace kvr::testtools;

namespace {

// Drives the server by a clock the tests set. Requests go through the protocol as the sample
// member M20160001, while carState and carIn read the fleet directly, so a test can compare an
// answer with the car's own state: "0" free, "1" rented, "2" reserved.
class ReservationsTest : public ProtocolServerTest {
protected:
    void SetUp() override {
        ProtocolServerTest::SetUp();
        server.setNowFunction([this] { return clock; });
        token = loginToken("13912345678", "123456");
    }
    QString at(int secs) const { return clock0.addSecs(secs).toString("yyyy-MM-dd HH:mm:ss"); }
    // Counts from clock0, not from the present clock: setTime(60) and then setTime(1799) stands
    // 1799 seconds after clock0, not 1859.
    void setTime(int secs) { clock = clock0.addSecs(secs); }
    QString carState(const QString& vin) const {
        for (const auto& c : server.fleet().cars())
            if (c.record["vin"].toString() == vin)
                return c.record["state"].toString();
        return "(none)";
    }
    // The first car of the sample in that state.
    QString carIn(const char* state) const {
        // Looks at the states as they are now: once the car it gave is reserved or rented,
        // carIn("0") gives a different one.
        for (const auto& c : server.fleet().cars())
            if (c.record["state"].toString() == QLatin1String(state))
                return c.record["vin"].toString();
        return {};
    }
    QJsonArray reservations(const QString& who = QString()) {
        return cmd("60001", {{"memberId", "M20160001"}}, who.isEmpty() ? token : who)["data"]
            .toObject()["list"]
            .toArray();
    }
    // An empty object stands for no reservation; the tests read isEmpty() on it as the end of a
    // hold.
    QJsonObject reservationOf(const QString& vin) {
        for (const QJsonValue& v : reservations())
            if (v.toObject()["vin"].toString() == vin)
                return v.toObject();
        return {};
    }
    QJsonObject reserve(const QString& vin, const QString& minutes = "30", const QString& memberId = "M20160001") {
        return cmd("50001", {{"memberId", memberId}, {"vin", vin}, {"scheduleTime", minutes}}, token);
    }
    QJsonArray rentals() {
        return cmd("60004", {{"memberId", "M20160001"}}, token)["data"].toObject()["list"].toArray();
    }

    QDateTime clock0{QDate(2026, 12, 17), QTime(10, 0, 0), QTimeZone::utc()};
    // Initialised from clock0, so it must be declared after it.
    QDateTime clock = clock0;
    QString token;
};

} // namespace

TEST_F(ReservationsTest, HoldSecondsHoldANewCarReservationWhateverMinutesItAsked) {
    // Each case asks for 30 minutes. With no hold set that gives 1800 s; a hold of 90 gives 90 s
    // and one of 7200 gives 7200 s, shorter or longer than asked.
    const struct {
        std::optional<int> hold;
        int seconds; // how long the car is held
    } cases[] = {{std::nullopt, 30 * 60}, {90, 90}, {2 * 3600, 2 * 3600}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.seconds);
        server.setHoldSeconds(c.hold);
        const QString vin = carIn("0");
        ASSERT_EQ(state(reserve(vin, "30")), 1);
        EXPECT_EQ(reservationOf(vin)["endTime"].toString(), at(c.seconds));
        setTime(c.seconds - 1);
        EXPECT_EQ(carState(vin), "2");
        setTime(c.seconds);
        EXPECT_TRUE(reservationOf(vin).isEmpty());
        EXPECT_EQ(carState(vin), "0");
        // After the first case the clock is at 10:30:00. Without this move, setTime(89) would turn
        // it back to 10:01:29; with it, the 90-second hold ends at 10:31:30.
        clock0 = clock; // the next case starts from here
    }
}

TEST_F(ReservationsTest, AReservationHoldsTheCarForItsMinutesThenLetsItGo) {
    const QString vin = carIn("0");
    const QJsonObject a = reserve(vin);
    ASSERT_EQ(state(a), 1) << msg(a).toStdString();
    const QString id = a["data"].toObject()["id"].toString();
    EXPECT_FALSE(id.isEmpty());
    EXPECT_EQ(carState(vin), "2");
    // A minute passes so that currentTime, the time of asking, can be told from startTime, the
    // time of the reservation.
    setTime(60);
    const QJsonObject r = reservationOf(vin);
    EXPECT_EQ(r["id"].toString(), id);
    EXPECT_EQ(r["type"].toString(), "0");
    EXPECT_EQ(r["startTime"].toString(), at(0));
    EXPECT_EQ(r["endTime"].toString(), at(30 * 60));
    EXPECT_EQ(r["currentTime"].toString(), at(60));
    for (const char* key : {"numberPlate", "electricity", "mileage", "lat", "lng"})
        EXPECT_FALSE(r[key].toString().isEmpty()) << key;
    EXPECT_FALSE(r.contains("lockEnd") || r.contains("holdMinutes")) << "the server's own keys stay inside";

    setTime(30 * 60 - 1);
    EXPECT_FALSE(reservationOf(vin).isEmpty());
    setTime(30 * 60);
    EXPECT_TRUE(reservationOf(vin).isEmpty()) << "the hold is over";
    EXPECT_EQ(carState(vin), "0");
}

TEST_F(ReservationsTest, ReservationsTheServerRefuses) {
    const QString idle = carIn("0");
    struct Case {
        const char* name;
        QString vin, minutes, memberId, msg;
    } cases[] = {
        {"another member's id", idle, "30", "M20160004", "会员信息不符"},
        {"a rented car", carIn("1"), "30", "M20160001", "该车辆当前不可预约"},
        {"a reserved car", carIn("2"), "30", "M20160001", "该车辆当前不可预约"},
        {"no such car", "LKVRS16E999999999", "30", "M20160001", "车辆不存在"},
        {"no minutes", idle, "0", "M20160001", "预约时长无效"},
        {"minutes that are no number", idle, "半小时", "M20160001", "预约时长无效"},
    };
    // The sample member has reservations from the start, so the count is compared with the earlier
    // one and not with zero.
    const qsizetype before = reservations().size();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString stateBefore = carState(c.vin);
        const QJsonObject a = reserve(c.vin, c.minutes, c.memberId);
        EXPECT_EQ(state(a), 0);
        EXPECT_EQ(msg(a), c.msg);
        EXPECT_EQ(carState(c.vin), stateBefore);
    }
    EXPECT_EQ(reservations().size(), before);
    EXPECT_EQ(state(cmd("60001", {{"memberId", "M20160004"}}, token)), 0) << "a list of another member";
}

TEST_F(ReservationsTest, OpeningTheLockKeepsTheReservationForTheWindowThenTheRentalStarts) {
    const QString vin = carIn("0");
    const QString id = reserve(vin)["data"].toObject()["id"].toString();
    // Ten minutes into a 30-minute hold: the 180 s window ends at 780 s, long before the hold's
    // 1800, so what follows comes from the opened lock and not from the hold running out.
    setTime(600);
    const QString other = loginToken("13612345678", "123456");
    const QJsonObject refused = cmd("50003", {{"memberId", "M20160004"}, {"vin", vin}}, other);
    EXPECT_EQ(state(refused), 0);
    EXPECT_EQ(msg(refused), "该车辆已被其他会员预约");

    // For a car the member has reserved, 50003 opens the lock and doesn't rent yet: the state
    // stays "2" until the window ends.
    ASSERT_EQ(state(cmd("50003", {{"memberId", "M20160001"}, {"vin", vin}}, token)), 1);
    EXPECT_EQ(carState(vin), "2");
    EXPECT_EQ(state(cmd("50002", {{"scheduleId", id}}, token)), 0) << "an opened lock cannot be cancelled";
    setTime(600 + 179);
    EXPECT_FALSE(reservationOf(vin).isEmpty());
    // A second opening succeeds but doesn't restart the window, or the rental at 780 s wouldn't be
    // there yet.
    EXPECT_EQ(state(cmd("50003", {{"memberId", "M20160001"}, {"vin", vin}}, token)), 1) << "again: the same window";
    const qsizetype rentalsBefore = rentals().size();
    setTime(600 + 180);
    EXPECT_TRUE(reservationOf(vin).isEmpty());
    EXPECT_EQ(carState(vin), "1");
    const QJsonArray after = rentals();
    ASSERT_EQ(after.size(), rentalsBefore + 1);
    const QJsonObject rental = after.last().toObject();
    EXPECT_EQ(rental["vin"].toString(), vin);
    // The rental starts at the window's end, 10:13:00, not at the opening at 10:10:00.
    EXPECT_EQ(rental["startTime"].toString(), at(600 + 180));
    EXPECT_FALSE(rental["rentNum"].toString().isEmpty());
}

TEST_F(ReservationsTest, AFreeCarIsRentedAtOnceAndOthersAreRefused) {
    const QString vin = carIn("0");
    const qsizetype before = rentals().size();
    const QJsonObject a = cmd("50003", {{"memberId", "M20160001"}, {"vin", vin}}, token);
    ASSERT_EQ(state(a), 1) << msg(a).toStdString();
    // Without a reservation there is no lock window to wait for: the car is rented as soon as the
    // call is answered.
    EXPECT_EQ(carState(vin), "1");
    ASSERT_EQ(rentals().size(), before + 1);
    EXPECT_EQ(rentals().last().toObject()["vin"].toString(), vin);
    // carIn("0") is evaluated after the rental, so it gives another free car, and that row is
    // refused for the member id alone. The first row shows that the renter can't rent the same car
    // twice.
    struct Case {
        QString vin, memberId, msg;
    } cases[] = {{vin, "M20160001", "该车辆当前不可租用"},
                 {"LKVRS16E999999999", "M20160001", "车辆不存在"},
                 {carIn("0"), "M20160004", "会员信息不符"}};
    for (const Case& c : cases) {
        const QJsonObject r = cmd("50003", {{"memberId", c.memberId}, {"vin", c.vin}}, token);
        EXPECT_EQ(state(r), 0);
        EXPECT_EQ(msg(r), c.msg);
    }
    EXPECT_EQ(rentals().size(), before + 1);
}

TEST_F(ReservationsTest, CancelFreesTheCarAndUnknownIdsAreRefused) {
    const QString vin = carIn("0");
    const QString id = reserve(vin)["data"].toObject()["id"].toString();
    const QString other = loginToken("13612345678", "123456");
    // Another member's session with the right id, and the right session with an unknown or empty
    // id, get the same answer, so it doesn't reveal that the id exists.
    const std::pair<QString, QString> attempts[] = {{other, id}, {token, "nope"}, {token, ""}};
    for (const auto& [who, scheduleId] : attempts) {
        const QJsonObject r = cmd("50002", {{"scheduleId", scheduleId}}, who);
        EXPECT_EQ(state(r), 0);
        EXPECT_EQ(msg(r), "预约不存在");
    }
    EXPECT_EQ(carState(vin), "2");
    ASSERT_EQ(state(cmd("50002", {{"scheduleId", id}}, token)), 1);
    EXPECT_TRUE(reservationOf(vin).isEmpty());
    EXPECT_EQ(carState(vin), "0");
    // The id is gone after the cancel, so a repeat is answered like an unknown one.
    EXPECT_EQ(msg(cmd("50002", {{"scheduleId", id}}, token)), "预约不存在");
}

TEST_F(ReservationsTest, TheSampleMembersCarHoldEndsFiveMinutesAfterItStarts) {
    const QJsonArray list = reservations();
    ASSERT_EQ(list.size(), 2);
    const QJsonObject carHold = list[0].toObject();
    EXPECT_EQ(carHold["numberPlate"].toString(), "苏A·D1234(备用)");
    EXPECT_EQ(carHold["startTime"].toString(), at(0));
    EXPECT_EQ(carHold["endTime"].toString(), at(5 * 60));
    const QString vin = carHold["vin"].toString();
    EXPECT_EQ(carState(vin), "2") << "the reserved car is in the fleet";
    EXPECT_EQ(list[1].toObject()["type"].toString(), "1");
    for (const char* key : {"stationId", "pileId", "stationName", "pileInSerialNum", "lat", "lng"})
        EXPECT_FALSE(list[1].toObject()[key].toString().isEmpty()) << key;
    // At 300 s the car's hold ends and the pile's reservation stays, so it moves from place 1 to
    // place 0 of the list.
    setTime(5 * 60);
    const QJsonArray later = reservations();
    ASSERT_EQ(later.size(), 1);
    EXPECT_EQ(later[0].toObject()["type"].toString(), "1");
    EXPECT_EQ(carState(vin), "0");
}
