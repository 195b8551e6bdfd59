// kvr-server's rental store: rentals by period, begun and returned, one order, ratings and
// appeals, at a fixed server time.
#include <QTimeZone>

#include "ProtocolServerFixture.h"
#include "platform/ServerTime.h"

namespace kvr::testtools {
namespace {

// Holds the server's clock and one member's session: start plus elapsed, read at each call, is the
// server's now; load fills the store and signs the member in; window and order ask through that
// session.
class RentalsTest : public ProtocolServerTest {
protected:
    void SetUp() override {
        ProtocolServerTest::SetUp();
        server.setNowFunction([this] { return start.addSecs(elapsed); });
    }
    // One member (18600000000 / pw, memberId M7, memberSysId 7) with these rentals and balance.
    void load(const QJsonArray& rentals, const QString& balance = "100", const QJsonArray& appeals = {}) {
        const QJsonObject member{
            {"password", "pw"},
            {"balance", balance},
            {"rentals", rentals},
            {"appeals", appeals},
            {"member", QJsonObject{{"mobile", "18600000000"}, {"memberSysId", "7"}, {"memberId", "M7"}}}};
        // The second member's rental OTHER1 begins an hour before now, inside the windows that
        // reach the present, so a list that mixed members would show it.
        const QJsonObject other{
            {"password", "pw"},
            {"rentals", QJsonArray{QJsonObject{{"rentNum", "OTHER1"}, {"startedAgo", "1h"}, {"rentState", "1"}}}},
            {"member", QJsonObject{{"mobile", "18600000001"}, {"memberSysId", "8"}, {"memberId", "M8"}}}};
        // Both stations share a longitude and differ by 0.03 in latitude, so latitude alone
        // decides which one is nearer to a car.
        const QJsonObject stations{
            {"members", QJsonArray{member, other}},
            {"stations",
             QJsonArray{QJsonObject{{"id", "1"}, {"name", "北站"}, {"lat", "32.0700"}, {"lng", "118.7800"}},
                        QJsonObject{{"id", "2"}, {"name", "南站"}, {"lat", "32.0400"}, {"lng", "118.7800"}}}}};
        QString error;
        // A failure here returns from load only, not from the calling test. The login follows
        // because it names a member of this data.
        ASSERT_TRUE(server.loadSampleData(QJsonDocument(stations).toJson(), &error)) << error.toStdString();
        token = loginToken("18600000000", "pw");
    }
    // The end time lies years before the starts used here, so only a filter on the start can give
    // the expected windows.
    static QJsonObject rental(const QString& rentNum, const QString& startTime) {
        return {{"rentNum", rentNum}, {"startTime", startTime}, {"endTime", "2000-01-01 00:00:00"}, {"rentState", "1"}};
    }
    // Returns the numbers in the server's order, so comparing with a list also checks the order.
    // An empty "to" leaves the window open.
    QStringList window(const QString& from, const QString& to) {
        const QJsonObject a = cmd("60002", {{"paging", "2"}, {"startTime", from}, {"endTime", to}}, token);
        EXPECT_EQ(state(a), 1) << msg(a).toStdString();
        QStringList nums;
        for (const QJsonValue& v : a["data"].toObject()["list"].toArray())
            nums << v.toObject()["rentNum"].toString();
        return nums;
    }
    QJsonObject order(const QString& rentNum, const QString& sysId = "7") {
        return cmd("60003", {{"memberSysId", sysId}, {"rentNum", rentNum}}, token);
    }
    QJsonObject member() { return server.memberByMobile("18600000000")->profile; }

    const QDateTime start{QDate(2026, 12, 17), QTime(10, 0), QTimeZone::utc()};
    qint64 elapsed = 0;
    QString token;
};

TEST_F(RentalsTest, WindowsTakeTheirStartAndLeaveTheirEndSoABoundaryRentalIsInExactlyOne) {
    load({rental("AT7", "2026-12-10 10:00:00"), rental("JUST8", "2026-12-10 09:59:59"),
          rental("AT30", "2026-11-17 10:00:00"), rental("NOW", "2026-12-17 10:00:00"),
          rental("AHEAD", "2026-12-17 10:05:00"), rental("AT180", "2026-06-20 10:00:00"),
          rental("OLD", "2026-06-20 09:59:59")});
    // With now at 2026-12-17 10:00:00, AT7, AT30 and AT180 start exactly 7, 30 and 180 days back,
    // and JUST8 and OLD one second before such an edge. AT7 opens the first window and is left out
    // of the second, whose end is its start; JUST8 falls into the second. OLD is in none.
    struct Case {
        const char* from;
        const char* to;
        QStringList nums; // newest first
    } cases[] = {
        {"2026-12-10 10:00:00", "", {"AHEAD", "NOW", "AT7"}},
        {"2026-11-17 10:00:00", "2026-12-10 10:00:00", {"JUST8", "AT30"}},
        {"2026-06-20 10:00:00", "2026-11-17 10:00:00", {"AT180"}},
        {"2026-12-17 10:05:00", "2026-12-17 10:05:00", {}},
    };
    // The last case has equal ends: AHEAD starts on that very second, yet the end is exclusive and
    // the window is empty. The first, with no end, takes AHEAD though it lies five minutes past
    // now.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.from);
        EXPECT_EQ(window(c.from, c.to), c.nums);
    }
    EXPECT_TRUE(window("2026-12-10 10:00:00", "").filter("OTHER").isEmpty()) << "only the session member's rentals";
}

TEST_F(RentalsTest, ATimeOutsideThePatternIsRefused) {
    load({});
    // Refused are a date without a time, an empty start, a T in place of the space and a
    // thirteenth month. An empty end is no cause: the windows above accept it.
    const std::pair<const char*, const char*> cases[] = {
        {"2026-12-10", ""}, {"", ""}, {"2026-12-10 10:00:00", "2026-12-10T10:00:00"}, {"2026-13-01 00:00:00", ""}};
    for (const auto& [from, to] : cases) {
        SCOPED_TRACE(std::string(from) + " / " + to);
        const QJsonObject a = cmd("60002", {{"paging", "2"}, {"startTime", from}, {"endTime", to}}, token);
        EXPECT_EQ(state(a), 0);
        EXPECT_EQ(msg(a), "时间格式不正确");
    }
}

TEST_F(RentalsTest, ARentalBegunShowsNotReturnedAndItsReturnIsPaidFromTheBalance) {
    load({}, "10");
    // m reaches the server's own member, so m->balance shows what a return took without another
    // query.
    auto m = server.memberByMobile("18600000000");
    const QJsonObject car{{"vin", "LVKVR2016A0000009"}, {"numberPlate", "苏A·T0001"}, {"electricity", "80"},
                          {"mileage", "150"},           {"baiduLat", "32.0410"},      {"baiduLng", "118.7810"},
                          {"address", "中华路1号"}};
    const QString rentNum = server.startRental(*m, car)["rentNum"].toString();
    ASSERT_FALSE(rentNum.isEmpty());
    QJsonObject o = order(rentNum)["data"].toObject();
    // An empty end with rentState "3" marks a rental still running; the return below fills the end
    // and turns the state to "1".
    EXPECT_EQ(o["endTime"].toString(), "");
    EXPECT_EQ(o["rentState"].toString(), "3");
    EXPECT_EQ(o["startTime"].toString(), "2026-12-17 10:00:00");
    EXPECT_EQ(o["numberPlate"].toString(), "苏A·T0001");
    EXPECT_EQ(window("2026-12-10 10:00:00", ""), QStringList{rentNum});
    QJsonArray current = cmd("60004", {}, token)["data"].toObject()["list"].toArray();
    ASSERT_EQ(current.size(), 1);
    EXPECT_EQ(current[0].toObject()["vin"].toString(), "LVKVR2016A0000009");

    // 10 min 30 s: eleven started minutes at 0.50.
    elapsed = 630;
    const QJsonObject ret = cmd("50007", {{"memberId", "M7"}, {"rentNum", rentNum}}, token);
    ASSERT_EQ(state(ret), 1) << msg(ret).toStdString();
    o = order(rentNum)["data"].toObject();
    EXPECT_EQ(o["endTime"].toString(), "2026-12-17 10:10:30");
    // The car's latitude 32.0410 is 0.001 from 南站 and 0.029 from 北站.
    EXPECT_EQ(o["endStation"].toString(), "南站") << "the station nearest to the car";
    EXPECT_EQ(o["cost"].toString(), "5.50");
    EXPECT_EQ(o["totalCost"].toString(), "5.50");
    EXPECT_EQ(o["rentState"].toString(), "1");
    // 5.50 off the balance of 10 leaves 4.50, the sum that the second rental below has to exceed.
    EXPECT_DOUBLE_EQ(m->balance, 4.5);
    EXPECT_TRUE(cmd("60004", {}, token)["data"].toObject()["list"].toArray().isEmpty());
    const QJsonObject again = cmd("50007", {{"memberId", "M7"}, {"rentNum", rentNum}}, token);
    EXPECT_EQ(state(again), 0) << "returned once";
    EXPECT_DOUBLE_EQ(m->balance, 4.5);

    // The next one costs more than is left: nothing changes.
    const QString second = server.startRental(*m, car)["rentNum"].toString();
    EXPECT_NE(second, rentNum);
    // Ten minutes at 0.50 come to 5.00, which is 0.50 more than the balance. The refusal must
    // leave the rental running, so its state is read again.
    elapsed += 10 * 60;
    const QJsonObject shortOfMoney = cmd("50007", {{"memberId", "M7"}, {"rentNum", second}}, token);
    EXPECT_EQ(state(shortOfMoney), 0);
    EXPECT_EQ(msg(shortOfMoney), "余额不足，请先充值");
    EXPECT_EQ(order(second)["data"].toObject()["rentState"].toString(), "3");
    EXPECT_DOUBLE_EQ(m->balance, 4.5);
    EXPECT_EQ(state(cmd("50007", {{"memberId", "M8"}, {"rentNum", second}}, token)), 0) << "another member's id";
}

TEST_F(RentalsTest, AnOrderIsTheSessionMembersOwnWithItsSixteenKeys) {
    load({rental("A1", "2026-12-16 09:00:00")});
    const QJsonObject own = order("A1");
    ASSERT_EQ(state(own), 1);
    QStringList keys = own["data"].toObject().keys();
    keys.sort();
    EXPECT_EQ(keys, (QStringList{"cost", "costTime", "currentMileage", "currentSOC", "endStation", "endTime",
                                 "isReView", "leasFee", "leasVName", "memberId", "numberPlate", "rentNum", "rentState",
                                 "startStation", "startTime", "totalCost"}));
    EXPECT_EQ(own["data"].toObject()["memberId"].toString(), "M7");
    // The member's own rental under another id, another's rental under either id, and a number
    // that doesn't exist get one and the same message, so the answer doesn't tell whether a number
    // exists.
    const std::pair<const char*, const char*> refused[] = {
        {"A1", "8"}, {"OTHER1", "8"}, {"OTHER1", "7"}, {"NOPE", "7"}};
    for (const auto& [rentNum, sysId] : refused) {
        SCOPED_TRACE(std::string(rentNum) + " as " + sysId);
        const QJsonObject a = order(rentNum, sysId);
        EXPECT_EQ(state(a), 0);
        EXPECT_EQ(msg(a), "订单不存在");
    }
}

TEST_F(RentalsTest, CommentsAreRatingsOrAppealsOfTheMembersOwnRentals) {
    load({rental("A1", "2026-12-16 09:00:00")});
    // The texts sit on the limits: a rating passes with 5 characters and fails with 4, an appeal
    // passes with 15 and fails with 14. Appeals carry a reViewValue of "0" and are accepted with
    // it.
    struct Case {
        const char* name;
        QJsonObject params;
        int state;
        const char* msg;
    } cases[] = {
        {"rating", {{"souceType", "1"}, {"reViewValue", "3"}, {"reViewTxt", "好好好好好"}}, 1, "评论成功"},
        {"short rating", {{"souceType", "1"}, {"reViewValue", "3"}, {"reViewTxt", "好好好好"}}, 0, "评价内容至少5个字"},
        {"score too high", {{"souceType", "1"}, {"reViewValue", "6"}, {"reViewTxt", "好好好好好"}}, 0, "参数错误"},
        {"short appeal",
         {{"souceType", "2"}, {"reViewValue", "0"}, {"reViewTxt", "一二三四五六七八九十一二三四"}},
         0,
         "申诉内容至少15个字"},
        {"appeal",
         {{"souceType", "2"}, {"reViewValue", "0"}, {"reViewTxt", "一二三四五六七八九十一二三四五"}},
         1,
         "申诉成功"},
        {"other type",
         {{"souceType", "3"}, {"reViewValue", "0"}, {"reViewTxt", "一二三四五六七八九十一二三四五"}},
         0,
         "参数错误"},
        {"another's rental",
         {{"souceType", "1"}, {"reViewValue", "3"}, {"souceNum", "OTHER1"}, {"reViewTxt", "好好好好好"}},
         0,
         "订单不存在"},
        {"another member id",
         {{"souceType", "1"}, {"reViewValue", "3"}, {"memberId", "M8"}, {"reViewTxt", "好好好好好"}},
         0,
         "订单不存在"},
    };
    for (Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Cases that name no rental or member get the session member's own, so a refused one
        // differs from a valid call only in what it is testing.
        if (!c.params.contains("souceNum"))
            c.params.insert("souceNum", "A1");
        if (!c.params.contains("memberId"))
            c.params.insert("memberId", "M7");
        const QJsonObject a = cmd("70004", c.params, token);
        EXPECT_EQ(state(a), c.state);
        EXPECT_EQ(msg(a), c.msg);
    }
    EXPECT_EQ(order("A1")["data"].toObject()["isReView"].toString(), "1");
    EXPECT_EQ(server.memberByMobile("18600000000")->appeals.size(), 1) << "only the accepted appeal";
}

TEST_F(RentalsTest, AnAppealMadeNowIsListedFirstAndHandledTwoMinutesLater) {
    load({rental("A1", "2026-12-16 09:00:00")}, "100",
         {QJsonObject{{"sourceNum", "A1"}, {"reViewTxt", "旧的申诉"}, {"isHandle", "0"}, {"createdAgo", "2d"}}});
    const auto list = [this] { return cmd("60006", {{"paging", "2"}}, token)["data"].toObject()["list"].toArray(); };
    ASSERT_EQ(state(cmd("70004",
                        {{"souceType", "2"},
                         {"reViewValue", "0"},
                         {"souceNum", "A1"},
                         {"memberId", "M7"},
                         {"reViewTxt", "这是一条足够长的申诉内容，超过十五个字。"}},
                        token)),
              1);
    QJsonArray appeals = list();
    ASSERT_EQ(appeals.size(), 2);
    QJsonObject fresh = appeals[0].toObject();
    QStringList keys = fresh.keys();
    keys.sort();
    EXPECT_EQ(keys, (QStringList{"createDT", "handleDT", "handleReply", "isHandle", "reViewTxt", "sourceNum"}));
    EXPECT_EQ(fresh["createDT"].toString(), "2026-12-17 10:00:00");
    EXPECT_EQ(fresh["isHandle"].toString(), "0");
    EXPECT_EQ(appeals[1].toObject()["createDT"].toString(), "2026-12-15 10:00:00");

    // The edge is exact: 119 seconds after the appeal it is still open, at 120 it is handled, and
    // 10:00:00 plus 120 s gives the handleDT of 10:02:00.
    elapsed = 119;
    EXPECT_EQ(list()[0].toObject()["isHandle"].toString(), "0");
    elapsed = 120;
    fresh = list()[0].toObject();
    EXPECT_EQ(fresh["isHandle"].toString(), "1");
    EXPECT_EQ(fresh["handleDT"].toString(), "2026-12-17 10:02:00");
    EXPECT_FALSE(fresh["handleReply"].toString().isEmpty());
    // This appeal is two days old, far past the two minutes, so age alone doesn't mark it handled.
    EXPECT_EQ(list()[1].toObject()["isHandle"].toString(), "0") << "a sample appeal stays as given";
}

TEST_F(RentalsTest, SampleAgesCountFromTheServersStartSoEveryTabHoldsItsRentals) {
    // Set before loading, because the sample's ages count back from the server's time at the load:
    // with five days elapsed, now is 2026-12-22 10:00:00.
    elapsed = 5 * 86400; // any day
    ASSERT_TRUE(server.loadSampleData(server.builtInSampleData()));
    token = loginToken("13912345678", "123456");
    const QString now = ServerTime::format(start.addSecs(elapsed));
    // back(7) is seven days before the moved now, 2026-12-15 10:00:00. Neighbouring windows share
    // an edge, and as the end is exclusive no rental is counted twice.
    const auto back = [this](qint64 days) { return ServerTime::format(start.addSecs(elapsed - days * 86400)); };
    EXPECT_EQ(window(back(7), "").size(), 5) << "two current rentals, 2 h, 3 d and 6 d 12 h";
    EXPECT_EQ(window(back(30), back(7)).size(), 2);
    EXPECT_EQ(window(back(180), back(30)).size(), 2);
    EXPECT_EQ(cmd("60004", {}, token)["data"].toObject()["list"].toArray().size(), 2);
    const QJsonArray appeals = cmd("60006", {{"paging", "2"}}, token)["data"].toObject()["list"].toArray();
    ASSERT_EQ(appeals.size(), 3);
    // Text order is time order here, since the format runs from year to second with fixed widths.
    EXPECT_LT(appeals[0].toObject()["createDT"].toString(), now);
    // window and the direct calls use token, so replacing it switches the member. window also
    // expects state 1: a member without rentals gets an empty list, not a refusal.
    token = loginToken("13712345678", "654321");
    EXPECT_TRUE(window(back(180), "").isEmpty());
    EXPECT_TRUE(cmd("60006", {{"paging", "2"}}, token)["data"].toObject()["list"].toArray().isEmpty());
}

} // namespace
} // namespace kvr::testtools
