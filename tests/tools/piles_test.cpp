// kvr-server's piles and pile reservations: the station counts, the piles each command
// lists and the member's reservations agree after every command.
#include <gtest/gtest.h>

#include <QJsonArray>

#include "ProtocolServerFixture.h"
#include "platform/ServerTime.h"

using namespace kvr;
using namespace kvr::testtools;

namespace {

// Drives the server through its numbered commands as one logged-in member and reads the results
// back the same way, so the checks see what a client would see. SetUp installs a clock the tests
// can move and opens the session; as() sends a command with that token, and piles(), station() and
// pileReservations() turn the answers into rows. expectCountsAgree() compares the stations'
// figures with the lists behind them after a test reserves, cancels, opens or lets time pass. The
// helpers keep no copy, so a row fetched before a change is stale after it.
class PilesTest : public ProtocolServerTest {
protected:
    void SetUp() override {
        // This override hides the base SetUp, so gtest would not run it without this explicit
        // call.
        ProtocolServerTest::SetUp();
        // The lambda captures this and reads the member at each call, so a test moves the server's
        // time just by assigning to now.
        server.setNowFunction([this] { return now; });
        token = loginToken("13912345678", "123456");
    }

    QJsonObject as(const QString& code, const QJsonObject& params) { return cmd(code, params, token); }
    // State "0" lists idle piles, "1" those in use, "2" reserved ones, and an empty state lists
    // them all. A refused command is recorded as a failure, but the test goes on with an empty
    // list.
    QJsonArray piles(const QString& stationId, const QString& pileState = "0") {
        const QJsonObject a = as("40011", {{"stationId", stationId}, {"state", pileState}, {"paging", "2"}});
        EXPECT_EQ(state(a), 1) << msg(a).toStdString();
        return a["data"].toObject()["list"].toArray();
    }
    // Searches the full station list. An unknown id fails the test without stopping it, and the
    // empty object returned makes later lookups read as empty strings.
    QJsonObject station(const QString& id) {
        for (const QJsonValue& v : as("40010", {{"paging", "2"}})["data"].toObject()["list"].toArray())
            if (v.toObject()["id"].toString() == id)
                return v.toObject();
        ADD_FAILURE() << "no station " << id.toStdString();
        return {};
    }
    // The same answer also carries car reservations, whose type is "0"; without the filter the
    // size checks below would count them.
    QJsonArray pileReservations() {
        QJsonArray out;
        for (const QJsonValue& v : as("60001", {{"memberId", "M20160001"}})["data"].toObject()["list"].toArray())
            if (v.toObject()["type"].toString() == "1")
                out.append(v);
        return out;
    }
    QJsonObject reserve(const QString& stationId, const QString& pileId) {
        return as("50005", {{"stationId", stationId}, {"pileId", pileId}, {"memberId", "M20160001"}});
    }
    // Every station's idle count is the number of its idle piles, and its reserved count
    // the number of its reserved ones.
    void expectCountsAgree() {
        for (const QJsonValue& v : as("40010", {{"paging", "2"}})["data"].toObject()["list"].toArray()) {
            const QJsonObject st = v.toObject();
            const QString id = st["id"].toString();
            SCOPED_TRACE(id.toStdString());
            // A station may leave idleNum out, as 110 does. The missing key would read as 0 and be
            // compared with the 4 idle piles it lists.
            if (st.contains("idleNum"))
                EXPECT_EQ(st["idleNum"].toString().toInt(), piles(id).size());
            EXPECT_EQ(st["appointmentNum"].toString().toInt(), piles(id, "2").size());
            // The total is compared with the unfiltered list, because a pile can also be in a
            // state that neither count covers, such as in use.
            EXPECT_EQ(st["pileTotal"].toString().toInt(), piles(id, "").size());
        }
    }

    // A fixed start lets the tests compare the timestamps in answers as literal text.
    QDateTime now = QDateTime(QDate(2026, 12, 17), QTime(10, 0), Qt::UTC);
    QString token;
};

TEST_F(PilesTest, TheSampleStationsPilesAgreeWithTheirCounts) {
    expectCountsAgree();
    const struct {
        const char* id;
        int idle;
    } stations[] = {{"104", 13}, {"106", 5}, {"103", 0}, {"110", 4}};
    for (const auto& s : stations) {
        SCOPED_TRACE(s.id);
        // Station 103 has no idle pile. piles() still expects state 1 for it, so an empty list is
        // a normal answer and not a refusal.
        EXPECT_EQ(piles(s.id).size(), s.idle);
    }
    EXPECT_FALSE(station("110").contains("idleNum"));
    for (const QJsonValue& v : piles("101", "")) {
        const QJsonObject p = v.toObject();
        EXPECT_EQ(p["id"].toString().size(), 6);
        // Only the presence of the keys is required; a value may be empty.
        for (const char* key : {"inSerialNum", "pileState", "areaId", "subServerId", "chargingStationId", "remark"})
            EXPECT_TRUE(p.contains(key)) << key;
    }
    // The member starts with a pile reservation of a reserved pile.
    const QJsonArray mine = pileReservations();
    // Stops the test here if the list is empty, since mine[0] is read next.
    ASSERT_EQ(mine.size(), 1);
    const QJsonObject r = mine[0].toObject();
    bool reserved = false;
    for (const QJsonValue& v : piles(r["stationId"].toString(), "2"))
        reserved |= v.toObject()["id"].toString() == r["pileId"].toString();
    EXPECT_TRUE(reserved);
}

TEST_F(PilesTest, AReservationTakesTheIdlePileUntilCancelledOrOpened) {
    // Station 106 starts with 5 idle piles, so first() has an element to return. Taking one leaves
    // the 4 expected below.
    const QString pile = piles("106").first().toObject()["id"].toString();
    const QJsonObject ok = reserve("106", pile);
    ASSERT_EQ(state(ok), 1) << msg(ok).toStdString();
    EXPECT_EQ(station("106")["idleNum"].toString(), "4");
    expectCountsAgree();

    // The sample's own reservation is in the list too, so the new one is found by its pile id and
    // not by position.
    QJsonObject r;
    for (const QJsonValue& v : pileReservations())
        if (v.toObject()["pileId"].toString() == pile)
            r = v.toObject();
    ASSERT_FALSE(r.isEmpty());
    EXPECT_EQ(r["stationId"].toString(), "106");
    EXPECT_EQ(r["stationName"].toString(), QString::fromUtf8("青禾路充电站"));
    EXPECT_EQ(r["lat"].toString(), "32.081821");
    EXPECT_EQ(r["lng"].toString(), "118.773702");
    EXPECT_EQ(r["pileInSerialNum"].toString(), "3");
    EXPECT_EQ(r["startTime"].toString(), "2026-12-17 10:00:00");
    // No hold time was set on the server, so the pile's own 30 minutes apply: 10:00:00 becomes
    // 10:30:00.
    EXPECT_EQ(r["endTime"].toString(), "2026-12-17 10:30:00");
    EXPECT_EQ(r["currentTime"].toString(), "2026-12-17 10:00:00");

    // Nobody reserves it again, nor a pile that is not idle.
    const QJsonObject again = reserve("106", pile);
    EXPECT_EQ(state(again), 0);
    EXPECT_EQ(msg(again), QString::fromUtf8("该桩已被占用，请选择其他桩"));
    // This pile is in use rather than reserved, which is the other way of not being idle.
    EXPECT_EQ(state(reserve("106", piles("106", "1").first().toObject()["id"].toString())), 0);
    expectCountsAgree();

    // Cancelling frees it.
    const QJsonObject cancelled = as("50006", {{"scheduleId", r["id"].toString()}});
    EXPECT_EQ(state(cancelled), 1);
    EXPECT_EQ(station("106")["idleNum"].toString(), "5");
    // The first cancel removed the reservation, so its id no longer names anything that can be
    // cancelled.
    EXPECT_EQ(state(as("50006", {{"scheduleId", r["id"].toString()}})), 0) << "only once";
    expectCountsAgree();

    // Opening the door ends the reservation; the pile is then in use.
    ASSERT_EQ(state(reserve("106", pile)), 1);
    const QJsonObject opened = as("50008", {{"stationId", "106"}, {"pileId", pile}, {"operate", "2"}});
    EXPECT_EQ(state(opened), 1);
    // The count drops from 5 to 4 at the reservation and stays there on opening, because the pile
    // goes from reserved to in use without being idle in between.
    EXPECT_EQ(station("106")["idleNum"].toString(), "4");
    bool inUse = false;
    for (const QJsonValue& v : piles("106", "1"))
        inUse |= v.toObject()["id"].toString() == pile;
    EXPECT_TRUE(inUse);
    EXPECT_EQ(pileReservations().size(), 1) << "only the sample's own reservation is left";
    // Opening used up the reservation, so the same request is now refused although the pile itself
    // has not changed.
    EXPECT_EQ(state(as("50008", {{"stationId", "106"}, {"pileId", pile}, {"operate", "2"}})), 0);
    expectCountsAgree();
}

TEST_F(PilesTest, BadRequestsAreRefusedWithAMessageAndChangeNothing) {
    // A pile that is really idle, so the cases using it are refused for the reason they name and
    // not because of the pile.
    const QString pile = piles("106").first().toObject()["id"].toString();
    const struct {
        const char* what;
        const char* cmd;
        QJsonObject params;
    } cases[] = {
        {"piles of an unknown station", "40011", {{"stationId", "999"}, {"state", "0"}}},
        {"an unknown station", "50005", {{"stationId", "999"}, {"pileId", pile}, {"memberId", "M20160001"}}},
        {"an unknown pile", "50005", {{"stationId", "106"}, {"pileId", "000000"}, {"memberId", "M20160001"}}},
        {"another member's id", "50005", {{"stationId", "106"}, {"pileId", pile}, {"memberId", "M1"}}},
        {"cancel an unknown reservation", "50006", {{"scheduleId", "1"}}},
        {"cancel a car reservation", "50006", {{"scheduleId", "9001"}}},
        {"open another operation", "50008", {{"stationId", "101"}, {"pileId", "101007"}, {"operate", "1"}}},
        {"open a pile not reserved", "50008", {{"stationId", "106"}, {"pileId", pile}, {"operate", "2"}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const QJsonObject a = as(c.cmd, c.params);
        EXPECT_EQ(state(a), 0);
        EXPECT_FALSE(msg(a).isEmpty());
    }
    // The figures are still those of the untouched sample: 5 idle piles at 106 and one pile
    // reservation.
    EXPECT_EQ(station("106")["idleNum"].toString(), "5");
    EXPECT_EQ(pileReservations().size(), 1);
    expectCountsAgree();
    // Sent through cmd() without the token. A missing session answers -1, where the refusals above
    // answer 0.
    EXPECT_EQ(state(cmd("40011", {{"stationId", "106"}})), -1) << "piles need a session";
}

TEST_F(PilesTest, AnExpiredHoldFreesItsPile) {
    // An empty optional leaves the pile's own hold in force, 30 * 60 = 1800 s. The second round
    // starts where the first left the clock, and it needs the first hold to have ended so that 106
    // has 5 idle piles again.
    for (const std::optional<int> hold : {std::optional<int>(), std::optional<int>(90)}) {
        SCOPED_TRACE(hold ? "held 90 s" : "the pile's own hold");
        server.setHoldSeconds(hold);
        const int seconds = hold.value_or(30 * 60);
        const QString pile = piles("106").first().toObject()["id"].toString();
        ASSERT_EQ(state(reserve("106", pile)), 1);
        // One second before the end, at 1799 s or 89 s, the pile is still held. The next second
        // frees it, so the end time itself no longer belongs to the hold.
        now = now.addSecs(seconds - 1);
        EXPECT_EQ(station("106")["idleNum"].toString(), "4");
        now = now.addSecs(1);
        EXPECT_EQ(station("106")["idleNum"].toString(), "5");
        EXPECT_EQ(piles("106").size(), 5);
        // The expired reservation must also leave the member's list, not just give the pile back.
        for (const QJsonValue& v : pileReservations())
            EXPECT_NE(v.toObject()["pileId"].toString(), pile);
        expectCountsAgree();
    }
}

TEST_F(PilesTest, SampleDataMayListAStationsOwnPiles) {
    // The data contradicts itself on purpose: idleNum says 9, but just one of the two piles has
    // state "0". The second pile gives inSerialNum as a number, which has to come back as the
    // string "2".
    ASSERT_TRUE(server.loadSampleData(
        R"({"members":[{"password":"1","member":{"mobile":"13900000000","memberSysId":"1","memberId":"M1"}}],
          "stations":[{"id":"7","idleNum":"9","appointmentNum":"0","piles":[
            {"id":"700001","inSerialNum":"1","pileState":"0"},{"id":"700002","inSerialNum":2,"pileState":"3"}]}]})"));
    // The loaded data has a different member, so the helpers need a token from a new login.
    token = loginToken("13900000000", "1");
    const QJsonObject st = station("7");
    EXPECT_EQ(st["idleNum"].toString(), "1") << "the count follows the listed piles";
    // The pile list is input for the server and must not leak into the station rows; clients get
    // it through 40011.
    EXPECT_FALSE(st.contains("piles"));
    EXPECT_EQ(piles("7", "").size(), 2);
    EXPECT_EQ(piles("7", "3").first().toObject()["inSerialNum"].toString(), "2");
}

} // namespace
