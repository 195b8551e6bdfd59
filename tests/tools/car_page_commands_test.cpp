// kvr-server's answers for the car page: the start period of an area (40009)
// and the renter of a car, for the staff card only (70006).
#include <optional>

#include "ProtocolServerFixture.h"

namespace kvr::testtools {
namespace {

// Adds nothing to the fixture; it gives these tests a suite name of their own.
class CarPageCommands : public ProtocolServerTest {};

// Checks two things apart: whether the memberId belongs to the session, which decides the state,
// and whether the area has a start period, which decides only if pickUpTime is present.
TEST_F(CarPageCommands, StartPeriodPerAreaForTheSessionsMemberOnly) {
    const QString token = loginToken("13912345678", "123456");
    // A nullopt pickUpTime means the key must be absent, not empty. An unknown or empty area still
    // gives state 1 for the session's own member, while another member's id or an empty one gives
    // 0 even for area 320106, which has a period.
    const struct {
        const char* memberId;
        const char* areaId;
        int state;
        std::optional<QString> pickUpTime;
    } cases[] = {
        {"M20160001", "320106", 1, "15"},         {"M20160001", "320104", 1, "20"},
        {"M20160001", "999999", 1, std::nullopt}, {"M20160001", "", 1, std::nullopt},
        {"M20160004", "320106", 0, std::nullopt}, {"", "320106", 0, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.memberId) + " " + c.areaId);
        const QJsonObject a = cmd("40009", {{"memberId", c.memberId}, {"areaId", c.areaId}}, token);
        EXPECT_EQ(state(a), c.state);
        // toObject turns missing or non-object data into an empty object, so contains is simply
        // false for the refused rows.
        const QJsonObject data = a["data"].toObject();
        EXPECT_EQ(data.contains("pickUpTime"), c.pickUpTime.has_value());
        if (c.pickUpTime)
            EXPECT_EQ(data["pickUpTime"].toString(), *c.pickUpTime);
    }
    // Without a token the answer is -1, which differs from the 0 given to a valid session that
    // names the wrong member.
    EXPECT_EQ(state(cmd("40009", {{"memberId", "M20160001"}, {"areaId", "320106"}}, "")), -1);
}

// The staff session gets the renter's name and phone; a car without a renter, an unknown one and
// an empty vin all give state 0.
TEST_F(CarPageCommands, TheStaffCardSeesWhoRentsACar) {
    const QString staff = loginToken("13612345678", "123456");
    const struct {
        const char* vin;
        int state;
        const char* vName;
        const char* mobile;
    } cases[] = {
        {"LKVRS16E000001003", 1, "陈立新", "18900001111"},
        {"LKVRS16E000001014", 1, "周晓", "内线8001"},
        // Rented by a sample member: that member's name and phone.
        {"LKVRS16E000001031", 1, "王小澜", "13912345678"},
        // Rented by a sample member once, returned: no renter.
        {"LKVRS16E000001023", 0, "", ""},
        {"LKVRS16E000001000", 0, "", ""},
        {"", 0, "", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.vin);
        const QJsonObject a = cmd("70006", {{"vin", c.vin}}, staff);
        EXPECT_EQ(state(a), c.state) << msg(a).toStdString();
        // With no member in the answer the chained toObject calls end in an empty object, whose
        // fields read as empty strings. That is how the rows with state 0 match their "" columns
        // without a separate branch.
        const QJsonObject member = a["data"].toObject()["member"].toObject();
        EXPECT_EQ(member["vName"].toString(), QString::fromUtf8(c.vName));
        EXPECT_EQ(member["mobile"].toString(), QString::fromUtf8(c.mobile));
    }
    // The same vin gave state 1 in the first row, so the refusal here comes from the session
    // alone.
    const QJsonObject refused = cmd("70006", {{"vin", "LKVRS16E000001003"}}, loginToken("13912345678", "123456"));
    EXPECT_EQ(state(refused), 0);
    EXPECT_FALSE(refused["data"].toObject().contains("member"));
}

TEST_F(CarPageCommands, TwoCarsOfTheSampleFleetCarryComments) {
    const QString token = loginToken("13912345678", "123456");
    const struct {
        const char* vin;
        int total;
    } cases[] = {{"LKVRS16E000001000", 23}, {"LKVRS16E000001001", 2}};
    // A page size of 100 is larger than both totals, 23 and 2, so the first page holds the whole
    // list and its size can be compared with the total.
    for (const auto& c : cases) {
        const QJsonObject a =
            cmd("70003", {{"vin", c.vin}, {"paging", "1"}, {"pageIndex", "1"}, {"pageSize", "100"}}, token);
        EXPECT_EQ(a["data"].toObject()["list"].toArray().size(), c.total) << c.vin;
    }
}

} // namespace
} // namespace kvr::testtools
