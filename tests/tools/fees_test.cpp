// kvr-server's service areas (40003) and fees (50009).
#include "ProtocolServerFixture.h"

#include <QJsonArray>
#include <QSet>

#include "tools/server/Fleet.h"

using namespace kvr::testtools;

// SetUp logs in before each test, so token belongs to a session of that test's own server state.
// Tests that pass "" in its place check the answer to a caller without a session.
class FeesTest : public ProtocolServerTest {
protected:
    void SetUp() override {
        ProtocolServerTest::SetUp();
        token = loginToken("13912345678", "123456");
    }
    // Sends the three values exactly as given, so a test can pass texts that are no numbers at
    // all.
    QJsonObject fee(const QString& minutes, const QString& type, const QString& area) {
        return cmd("50009", {{"minutes", minutes}, {"type", type}, {"areaCode", area}}, token);
    }
    QString token;
};

TEST_F(FeesTest, AreasListTheSampleCarsAreasButNotTheTariffAndOneCarMatchesNone) {
    const QJsonObject a = cmd("40003", {{"paging", "2"}}, token);
    ASSERT_EQ(state(a), 1) << msg(a).toStdString();
    const QJsonArray list = a["data"].toObject()["list"].toArray();
    ASSERT_GE(list.size(), 3);
    QSet<QString> codes;
    for (const QJsonValue& v : list) {
        const QJsonObject area = v.toObject();
        for (const char* key :
             {"areaCode", "areaName", "head", "headPhone", "lat", "lng", "remark", "remindAmount", "stopAmount"})
            EXPECT_TRUE(area[key].isString()) << key;
        // The rates stay on the server; a client learns a price only by asking 50009.
        EXPECT_FALSE(area.contains("fees"));
        codes.insert(area["areaCode"].toString());
    }
    // Each car whose areaId is not among the listed codes adds 1, as true converts to 1. The
    // sample must hold exactly one such car.
    int unmatched = 0;
    for (const auto& car : server.fleet().cars())
        unmatched += !codes.contains(car.record["areaId"].toString());
    EXPECT_EQ(unmatched, 1);
    EXPECT_EQ(state(cmd("40003", {{"paging", "2"}}, "")), -1);
}

TEST_F(FeesTest, FeeIsMinutesTimesTheAreasRateWithItsCents) {
    // The amount is a text without trailing zeros: 25 minutes at 0.50 give "12.5", 7 minutes at
    // 0.45 give "3.15" and 90 at 1 give "90". 99999 is the largest accepted count, as the next
    // test sees 100000 refused.
    const struct {
        const char* minutes;
        const char* type;
        const char* area;
        const char* amount;
    } cases[] = {
        {"25", "1", "320106", "12.5"}, // 0.50 a minute
        {"36", "2", "320106", "3.6"},        {"1", "3", "320106", "0.06"},
        {"90", "4", "320106", "90"},         {"7", "1", "320102", "3.15"}, // another area, another rate
        {"99999", "1", "320106", "49999.5"},
    };
    for (const auto& k : cases) {
        const QJsonObject a = fee(k.minutes, k.type, k.area);
        ASSERT_EQ(state(a), 1) << k.minutes << " " << msg(a).toStdString();
        EXPECT_EQ(a["data"].toObject()["normalPayAmount"].toString(), k.amount) << k.minutes << " type " << k.type;
    }
}

TEST_F(FeesTest, BadMinutesTypeOrAreaAnswerZeroWithAMessage) {
    // Each row spoils one value and keeps the other two good, so a refusal can only come from that
    // value. "036" shows that a leading zero is refused although it reads as a number.
    const struct {
        const char* minutes;
        const char* type;
        const char* area;
    } cases[] = {
        {"", "1", "320106"},    {"0", "1", "320106"},      {"036", "1", "320106"}, {"-5", "1", "320106"},
        {"1.5", "1", "320106"}, {"100000", "1", "320106"}, {"3 0", "1", "320106"}, {"三十", "1", "320106"},
        {"30", "5", "320106"},  {"30", "", "320106"},      {"30", "1", "320199"},  {"30", "1", ""},
    };
    for (const auto& k : cases) {
        const QJsonObject a = fee(k.minutes, k.type, k.area);
        EXPECT_EQ(state(a), 0) << "minutes '" << k.minutes << "' type '" << k.type << "' area '" << k.area << "'";
        EXPECT_FALSE(msg(a).isEmpty());
    }
    // These parameters are good, so -1 is due to the empty token alone, while bad values give 0.
    EXPECT_EQ(state(cmd("50009", {{"minutes", "30"}, {"type", "1"}, {"areaCode", "320106"}}, "")), -1);
}
