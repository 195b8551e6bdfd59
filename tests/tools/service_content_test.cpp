// kvr-server's service content: news (10012 and its pages), service points (40001), the staff's
// vehicle inspection (90002, 90001), --fail-first and the car list at an unknown position.
#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QNetworkRequest>
#include <QTimeZone>

#include "ProtocolServerFixture.h"

using namespace kvr;
using namespace kvr::testtools;

namespace {

// Every test here begins with two sessions, an ordinary member and a staff member, because the
// inspection commands answer them differently. The clock is fixed so that the submission time can
// be compared as exact text.
class ServiceContentTest : public ProtocolServerTest {
protected:
    void SetUp() override {
        ProtocolServerTest::SetUp();
        server.setNowFunction([] { return QDateTime(QDate(2026, 12, 17), QTime(10, 0), QTimeZone::utc()); });
        member = loginToken("13912345678", "123456");
        staff = loginToken("13612345678", "123456");
    }
    Result get(const QString& path) { return wait(nam.get(QNetworkRequest(QUrl(base + path)))); }
    // Missing or mistyped parts turn into empty values on the way, so a refused request also gives
    // an empty list. Tests for which the difference matters check the state or the message as
    // well.
    QJsonArray list(const QJsonObject& answer) { return answer["data"].toObject()["list"].toArray(); }

    QString member, staff;
};

TEST_F(ServiceContentTest, NewsPagesAreNewestFirstAndTheArticlesAreServedWhereTheyPoint) {
    // With 25 articles and pages of 10, page 1 holds ids 25 to 16, and page 3 is left with 25 - 20
    // = 5.
    const QJsonArray first = list(cmd("10012", {{"paging", "1"}, {"pageIndex", "1"}, {"pageSize", "10"}}, member));
    ASSERT_EQ(first.size(), 10);
    EXPECT_EQ(first[0].toObject()["id"].toString(), "25");
    EXPECT_EQ(first[9].toObject()["id"].toString(), "16");
    EXPECT_GT(first[0].toObject()["infoDT"].toString(), first[1].toObject()["infoDT"].toString());
    EXPECT_EQ(list(cmd("10012", {{"paging", "1"}, {"pageIndex", "3"}, {"pageSize", "10"}}, member)).size(), 5);
    // The page number is too large for a 32-bit integer. It must lead past the end and not wrap
    // round to a page that exists.
    EXPECT_EQ(list(cmd("10012", {{"paging", "1"}, {"pageIndex", "99999999999"}, {"pageSize", "10"}}, member)).size(),
              0);
    EXPECT_EQ(list(cmd("10012", {{"paging", "2"}}, member)).size(), 25);
    // Pages count from 1, so 0 is refused, unlike a page past the end, which is a successful empty
    // answer.
    EXPECT_EQ(state(cmd("10012", {{"paging", "1"}, {"pageIndex", "0"}, {"pageSize", "10"}}, member)), 0);

    int javascript = 0;
    for (const QJsonValue& v : list(cmd("10012", {{"paging", "2"}}, member))) {
        const QString content = v.toObject()["infoContent"].toString();
        // One article has this text in place of a page address, so there is nothing to fetch. The
        // count afterwards makes sure that it is exactly one and that the others were really
        // visited.
        if (content == "javascript:void(0)") {
            ++javascript;
            continue;
        }
        // The address is the one the client reached the server by.
        ASSERT_TRUE(content.startsWith(base + "news/")) << content.toStdString();
        // path() begins with a slash and base already ends with one, so the first character is
        // dropped.
        const Result page = get(QUrl(content).path().mid(1));
        EXPECT_EQ(page.status, 200);
        // The page contains the title as HTML text, so the title is escaped in the same way before
        // the search.
        EXPECT_TRUE(page.body.contains(v.toObject()["infoTitle"].toString().toHtmlEscaped().toUtf8()));
    }
    EXPECT_EQ(javascript, 1);
    const Result page = get("news/25.html");
    EXPECT_TRUE(page.body.contains("href='24.html'"));
    EXPECT_TRUE(page.body.contains("src='25.svg'"));
    const Result picture = get("news/25.svg");
    EXPECT_EQ(picture.status, 200);
    EXPECT_TRUE(picture.body.startsWith("<svg"));
    // Just past the newest id, below the first, not a number, an unknown ending, and the folder
    // itself.
    for (const char* missing : {"news/26.html", "news/0.html", "news/x.html", "news/25.exe", "news/"})
        EXPECT_EQ(get(missing).status, 404) << missing;
}

TEST_F(ServiceContentTest, NewsCountIsASetting) {
    server.setNewsCount(0);
    EXPECT_EQ(list(cmd("10012", {{"paging", "1"}, {"pageIndex", "1"}, {"pageSize", "10"}}, member)).size(), 0);
    // Ids are counted up to the setting, so with three articles the newest has id 3.
    server.setNewsCount(3);
    const QJsonArray three = list(cmd("10012", {{"paging", "1"}, {"pageIndex", "1"}, {"pageSize", "10"}}, member));
    ASSERT_EQ(three.size(), 3);
    EXPECT_EQ(three[0].toObject()["id"].toString(), "3");
}

TEST_F(ServiceContentTest, ServicePointsIncludeTheOddOnes) {
    const QJsonArray points = list(cmd("40001", {}, member));
    ASSERT_EQ(points.size(), 8);
    QStringList phones, lats;
    for (const QJsonValue& v : points) {
        // A missing key would also read as an empty string, so the type is checked here; otherwise
        // the empty latitude looked for below could be a field that was left out.
        for (const char* key : {"address", "areaCode", "areaName", "lat", "lng", "phone"})
            EXPECT_TRUE(v.toObject()[key].isString()) << key;
        phones << v.toObject()["phone"].toString();
        lats << v.toObject()["lat"].toString();
    }
    // On a string list contains() compares whole entries, so this phone is only an extension with
    // no number before it.
    EXPECT_TRUE(phones.contains("转8001"));
    EXPECT_TRUE(lats.contains(""));
}

TEST_F(ServiceContentTest, InspectionIsForStaffAndShowsTheSubmitter) {
    // The member names a car that exists, so the refusal is about the role. The same car gives the
    // staff session its seven items below.
    EXPECT_EQ(msg(cmd("90002", {{"vin", "LKVRS16E000001013"}}, member)), "无验车权限");
    EXPECT_EQ(
        msg(cmd("90001", {{"vin", "LKVRS16E000001013"}, {"itemId", 1}, {"itemStatus", "1"}, {"itemMark", ""}}, member)),
        "无验车权限");
    EXPECT_EQ(msg(cmd("90002", {{"vin", "LKVRS16E000009999"}}, staff)), "未找到该车辆");
    EXPECT_EQ(list(cmd("90002", {{"vin", "LKVRS16E000001013"}}, staff)).size(), 7);

    // The item with an item twice and an empty submitter.
    const QJsonArray three = list(cmd("90002", {{"vin", "LKVRS16E000001014"}}, staff));
    ASSERT_EQ(three.size(), 3);
    EXPECT_EQ(three[0].toObject()["itemId"].toString(), three[1].toObject()["itemId"].toString());
    EXPECT_EQ(three[2].toObject()["itemSubmitMemberName"].toString(), "");
    EXPECT_NE(three[2].toObject()["itemSubmitTime"].toString(), "");

    // The mark mixes characters that have a meaning in forms and in JSON with one outside the
    // 16-bit range, and must come back unchanged.
    const QJsonObject ok = cmd(
        "90001", {{"vin", "LKVRS16E000001014"}, {"itemId", 2}, {"itemStatus", "1"}, {"itemMark", "a&b=\"c\"😀"}}, staff);
    EXPECT_EQ(state(ok), 1);
    EXPECT_EQ(ok["data"].toString(), "1");
    const QJsonArray after = list(cmd("90002", {{"vin", "LKVRS16E000001014"}}, staff));
    ASSERT_EQ(after.size(), 2); // the submission replaces both entries of item 2
    const QJsonObject item = after[1].toObject();
    EXPECT_EQ(item["itemId"].toString(), "2");
    EXPECT_EQ(item["itemSubmitMemberName"].toString(), "张运维");
    // The hour is that of the fixed clock, which is set in UTC.
    EXPECT_EQ(item["itemSubmitTime"].toString(), "2026-12-17 10:00:00");
    EXPECT_EQ(item["itemMark"].toString(), "a&b=\"c\"😀");

    // For this car the data is "0", where the accepted submission above got "1".
    EXPECT_EQ(
        cmd("90001", {{"vin", "LKVRS16E000001026"}, {"itemId", 1}, {"itemStatus", "1"}}, staff)["data"].toString(),
        "0");
}

TEST_F(ServiceContentTest, InspectionRefusesBadItems) {
    // Each case spoils one of the two values. The id must be a JSON number, whole and in range:
    // the text "3", 0, 8 and 2.5 are refused. With id 3 the statuses "0", "" and "3" are refused.
    const std::pair<QJsonValue, QString> cases[] = {
        {QJsonValue("3"), "1"}, {QJsonValue(0), "1"}, {QJsonValue(8), "1"}, {QJsonValue(2.5), "1"},
        {QJsonValue(3), "0"},   {QJsonValue(3), ""},  {QJsonValue(3), "3"},
    };
    for (const auto& [id, status] : cases) {
        const QJsonObject a =
            cmd("90001", {{"vin", "LKVRS16E000001013"}, {"itemId", id}, {"itemStatus", status}}, staff);
        EXPECT_EQ(msg(a), "参数错误") << QJsonDocument(QJsonObject{{"id", id}}).toJson().toStdString()
                                      << status.toStdString();
    }
}

TEST_F(ServiceContentTest, FailFirstFailsOnlyTheFirstRequestOfEachCommand) {
    // Set after the logins in SetUp, so those are not affected. Each listed command has its own
    // first failure: 40001 having used up its own does not spare 10012, and 70001, which is not
    // listed, succeeds at once.
    server.setFailFirst({"40001", "10012"});
    EXPECT_EQ(msg(cmd("40001", {}, member)), "服务暂不可用");
    EXPECT_EQ(state(cmd("40001", {}, member)), 1);
    EXPECT_EQ(state(cmd("10012", {{"paging", "2"}}, member)), 0);
    EXPECT_EQ(state(cmd("10012", {{"paging", "2"}}, member)), 1);
    EXPECT_EQ(state(cmd("70001", {{"memberId", "1001"}}, member)), 1);
}

TEST_F(ServiceContentTest, CarsAtAnUnknownPositionHaveNoDistanceAndComeByPlate) {
    // Zero for both coordinates stands for a position that is not known, so no distance can be
    // given and the order has to come from something else.
    const QJsonArray cars = list(cmd("40007", {{"paging", "2"}, {"lng", "0.000000"}, {"lat", "0.000000"}}, member));
    ASSERT_GT(cars.size(), 10);
    for (qsizetype i = 0; i < cars.size(); ++i) {
        EXPECT_EQ(cars[i].toObject()["distance"].toString(), "");
        if (i > 0)
            EXPECT_LE(cars[i - 1].toObject()["numberPlate"].toString(), cars[i].toObject()["numberPlate"].toString());
    }
    // The filter matches inside the plate: "F98" is neither its start nor its end.
    const QJsonArray plate =
        list(cmd("40007", {{"paging", "2"}, {"lng", "0.000000"}, {"lat", "0.000000"}, {"numberPlate", "F98"}}, member));
    ASSERT_EQ(plate.size(), 1);
    EXPECT_EQ(plate[0].toObject()["numberPlate"].toString(), "苏A·F9885");
}

} // namespace
