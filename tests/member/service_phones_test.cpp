// The service phones: distances from the member's last fix and their texts,
// rows in answer order, points without a position, the call's question, and
// a failed list tried again on the next appearance.
#include <gtest/gtest.h>

#include "LinkTaker.h"
#include "ServiceTest.h"
#include "member/KVROneKeyPhoneTableViewCell.h"
#include "member/KVROneKeyPhoneViewController.h"
#include "platform/ActivityOverlay.h"
#include "platform/Clock.h"
#include "platform/NavigationController.h"
#include "platform/TelephoneLink.h"
#include "platform/Widgets.h"

#include <QJsonArray>
#include <QLocale>
#include <cmath>

using namespace kvr;
using namespace kvr::test;
using Reply = kvr::test::Answer;

namespace {

// The member's last fix in these tests. The expected distances are measured from here, and
// pointAt() places its points relative to it.
const GeoCoord kHere{32.066, 118.784};

// A point due north of the member, `metres` away along the ground.
QJsonObject pointAt(const QString& name, double metres, const QString& phone = "025-84561234") {
    // Turns metres into degrees of latitude on a sphere of radius 6371008.8 m: 2456 m gives 2456 /
    // 6371008.8 * 180 / π, about 0.02209 degrees. The longitude stays the same, so the way between
    // the two points is exactly this arc. Ten decimals in the answer keep the rounding far below a
    // millimetre, which matters for cases such as 999.6 and 1000.2 m that lie close to a change of
    // unit.
    const double lat = kHere.lat + metres / 6371008.8 * 180 / M_PI;
    return {{"areaName", name},
            {"address", name + "路1号"},
            {"areaCode", "320106"},
            {"phone", phone},
            {"lat", QString::number(lat, 'f', 10)},
            {"lng", QString::number(kHere.lng, 'f', 10)}};
}

Reply points(const QJsonArray& list) {
    return Reply::ok(QJsonObject{{"list", list}});
}

class ServicePhonesTest : public ServiceTest {
protected:
    void SetUp() override {
        ServiceTest::SetUp();
        signIn();
        // Has to be set before open(), because the screen measures from the fix that was current
        // when it was built.
        app->bmkUserLocation = LocationFix{kHere, std::nullopt, Clock::now()};
    }
    void open() {
        screen = new KVROneKeyPhoneViewController;
        nav = new NavigationController(screen);
        window()->setRootViewController(nav);
        processEvents();
    }
    // Another screen covers the list and leaves again: the list appears anew.
    void appearAgain() {
        // Both moves are unanimated, so a short run of the event loop is enough for the list to go
        // and come back.
        nav->pushViewController(new ViewController, false);
        processEvents(20);
        nav->popViewController(false);
        processEvents(50);
    }
    // `requests` is the total number of list requests recorded so far, not the number still to
    // come: the third request is awaited with loaded(3). The overlay has to be gone before the
    // rows are read, since it stays up until the answer is in.
    void loaded(int requests = 1) {
        ASSERT_TRUE(waitForCommand("40001", requests));
        ASSERT_TRUE(waitUntil([] { return !ActivityOverlay::isVisible(); }));
        processEvents(50);
    }
    // Row i of section 0. The cast is unchecked, so a test should first make sure that the row
    // exists.
    KVROneKeyPhoneTableViewCell* row(int i) {
        return static_cast<KVROneKeyPhoneTableViewCell*>(screen->tableView()->cellForRow({0, i}));
    }
    static QString text(QWidget* row, const char* name) { return byName<QLabel>(name, row)->text(); }
    // The label and the view beside it must both be showing. isVisibleTo(row) asks only about the
    // widgets between them and the row, so the result does not depend on whether the window itself
    // is on screen.
    static bool distanceShown(QWidget* row) {
        return byName<QLabel>("distance_Label", row)->isVisibleTo(row)
               && byName<QWidget>("positionView", row)->isVisibleTo(row);
    }

    QPointer<KVROneKeyPhoneViewController> screen;
    QPointer<NavigationController> nav;
};

TEST(ServicePhoneRow, DistanceTextsIgnoreTheLocale) {
    const QLocale before;
    // German writes a decimal comma, so a text formatted through the default locale would read
    // "2,5 km" and fail here.
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    // The unit is chosen from the unrounded distance: 999.6 and 1000 stay in metres and read "1000
    // m", while 1000.1 is already over the limit and reads "1.0 km". Metres are rounded to whole
    // numbers, kilometres to one decimal.
    const struct {
        double metres;
        const char* text;
    } cases[] = {
        {2456, "2.5 km"},   {1000, "1000 m"}, {999.6, "1000 m"},  {35.2, "35 m"},
        {1000.1, "1.0 km"}, {0, "0 m"},       {15549, "15.5 km"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(KVROneKeyPhoneTableViewCell::distanceText(c.metres), c.text) << c.metres;
    // The default locale belongs to the whole process and would otherwise leak into later tests.
    // The checks above are EXPECTs, which do not leave the function, so this line is reached even
    // after a failed one.
    QLocale::setDefault(before);
}

TEST_F(ServicePhonesTest, RowsKeepTheAnswerOrderWithTheirNumbersAndDistances) {
    // The fourth entry is a string, not an object. It is skipped and uses up no number, so five
    // entries give four rows and 建邺 becomes "4.".
    fake.answerCmd("40001", points({pointAt("鼓楼", 2456), pointAt("玄武", 35.2), pointAt("秦淮", 999.6),
                                    QJsonValue("junk"), pointAt("建邺", 1000.2)}));
    open();
    loaded();
    EXPECT_EQ(screen->title(), "服务电话");
    ASSERT_EQ(screen->tableView()->numberOfRows(0), 4);
    const struct {
        const char* number;
        const char* title;
        const char* distance;
    } rows[] = {{"1.", "鼓楼", "2.5 km"}, {"2.", "玄武", "35 m"}, {"3.", "秦淮", "1000 m"}, {"4.", "建邺", "1.0 km"}};
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        ASSERT_TRUE(row(i));
        EXPECT_EQ(text(row(i), "titleID_Label"), rows[i].number);
        EXPECT_EQ(text(row(i), "title_Label"), rows[i].title);
        EXPECT_EQ(text(row(i), "location_Label"), QString(rows[i].title) + "路1号");
        EXPECT_EQ(text(row(i), "distance_Label"), rows[i].distance);
        EXPECT_TRUE(distanceShown(row(i)));
    }
}

TEST_F(ServicePhonesTest, NoDistanceWithoutAFixOrAReadablePosition) {
    // Three ways for a position to be unreadable: an empty latitude, one that is not a number, and
    // a longitude that is absent. Each row must still be listed, only without its distance.
    QJsonObject noLat = pointAt("无纬度", 100);
    noLat["lat"] = "";
    QJsonObject wordLat = pointAt("文字", 100);
    wordLat["lat"] = "abc";
    QJsonObject missing = pointAt("缺失", 100);
    missing.remove("lng");
    fake.answerCmd("40001", points({pointAt("有位置", 100), noLat, wordLat, missing}));
    for (const bool fixed : {true, false}) {
        SCOPED_TRACE(fixed ? "with a fix" : "without a fix");
        if (!fixed)
            app->bmkUserLocation.reset();
        // The second round opens a new screen. Without forgetting the first round's request,
        // loaded() would find its one request at once and not wait for the new one.
        fake.clearRequests();
        open();
        loaded();
        ASSERT_EQ(screen->tableView()->numberOfRows(0), 4);
        EXPECT_EQ(distanceShown(row(0)), fixed);
        if (fixed)
            EXPECT_EQ(text(row(0), "distance_Label"), "100 m");
        for (int i = 1; i < 4; ++i)
            EXPECT_FALSE(distanceShown(row(i))) << i;
    }
}

TEST_F(ServicePhonesTest, ATapAsksBeforeTheCall) {
    fake.answerCmd("40001", points({pointAt("鼓楼", 100, "025-84561234"), pointAt("内线", 100, "转8001")}));
    LinkTaker links({"tel"});
    open();
    loaded();
    const struct {
        const char* what;
        int row;
        QString press; // empty: no question expected
        QStringList links, toasts;
    } cases[] = {
        {"cancelled", 0, "取消", {}, {}},
        {"confirmed", 0, "确定", {"tel:025-84561234"}, {}},
        {"not a number", 1, "", {}, {TelephoneLink::invalidNumberText()}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // All the cases tap rows of the same screen, so links and toasts left by the case before
        // must go first.
        links.clear();
        clearToasts();
        ASSERT_TRUE(click(row(c.row)));
        // The question appears exactly when the case names a button to press; for "转8001" there is
        // only the toast about the invalid number.
        ASSERT_EQ(topAlert() != nullptr, !c.press.isEmpty());
        if (topAlert()) {
            EXPECT_TRUE(topAlert()->message().contains("025-84561234"));
            ASSERT_TRUE(pressAlertButton(c.press));
        }
        ASSERT_TRUE(LinkTaker::settle());
        EXPECT_EQ(links.takenTexts(), c.links);
        EXPECT_EQ(toasts(), c.toasts);
    }
}

TEST_F(ServicePhonesTest, AFailedListIsAskedForAgainOnTheNextAppearanceUntilOneArrives) {
    // The queued answers are used up in order before the standing one from answerCmd() applies: a
    // failure, a failure held back until release("second"), then the list.
    fake.queueCmd("40001", Reply::fail("服务暂不可用"));
    fake.queueCmd("40001", Reply::fail("服务暂不可用").held("second"));
    fake.answerCmd("40001", points({pointAt("鼓楼", 100)}));
    open();
    // Distances are measured from where the member was when the tab was built.
    app->bmkUserLocation = LocationFix{{kHere.lat + 0.1, kHere.lng}, std::nullopt, Clock::now()};
    loaded();
    EXPECT_EQ(toasts(), QStringList{"服务暂不可用"});
    EXPECT_FALSE(screen->tableView()) << "nothing shows after a failure";

    appearAgain();
    ASSERT_TRUE(waitForCommand("40001", 2));
    // The second request is still held here, so this appearance must not send a third.
    appearAgain();
    processEvents(150);
    EXPECT_EQ(fake.commands("40001").size(), 2) << "never two in flight";
    fake.release("second");
    ASSERT_TRUE(waitUntil([] { return toasts().size() == 2; }));
    EXPECT_FALSE(screen->tableView());

    appearAgain();
    loaded(3);
    ASSERT_TRUE(screen->tableView());
    EXPECT_EQ(screen->tableView()->numberOfRows(0), 1);
    appearAgain();
    appearAgain();
    processEvents(150);
    EXPECT_EQ(fake.commands("40001").size(), 3) << "nothing after a success";
    // The member was moved 0.1 degrees north, about 11 km, after the screen was built. Measuring
    // from the newer fix would give a distance in kilometres instead of 100 m.
    EXPECT_EQ(text(row(0), "distance_Label"), "100 m");
}

} // namespace
