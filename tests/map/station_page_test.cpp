// The station page: its count row and pile buttons, reserving ahead, the pile
// grid and its states, the reservation answer with the re-read, the alerts,
// and how the map home opens it and hands it the cars at the station.
#include <gtest/gtest.h>

#include "MainViewFixture.h"
#include "map/KVRCarDetailsViewController.h"
#include "map/KVRMapNavigationViewController.h"
#include "map/KVRStationDetailsViewController.h"
#include "rental/KVRAppointmentViewController.h"
#include "platform/Widgets.h"

#include <QJsonArray>
#include <cmath>

using namespace kvr;
using namespace kvr::test;

namespace {

// Undefined for id or state leaves the key out of the object, whereas an empty string is sent as
// it is. That lets a test tell a missing pileState from an empty one. The state defaults to "0",
// the value the page treats as idle.
QJsonObject pileJson(const QJsonValue& id, const QString& serial, const QJsonValue& state = "0") {
    QJsonObject p{{"inSerialNum", serial}, {"areaId", "320106"}};
    if (!id.isUndefined())
        p.insert("id", id);
    if (!state.isUndefined())
        p.insert("pileState", state);
    return p;
}

// n idle piles numbered from 1, ids "101001" ...
QJsonArray idlePiles(int n) {
    QJsonArray list;
    // The id is "101" plus the number padded to three digits, while the serial stays unpadded:
    // pile 13 has id "101013" and serial "13". Ids start at 1 but the grid's indexes start at 0,
    // so index 12 carries "101013".
    for (int i = 1; i <= n; ++i)
        list.append(pileJson(QString("101%1").arg(i, 3, 10, QChar('0')), QString::number(i)));
    return list;
}

// Builds a fresh record per call, because the page writes the count back into the record it is
// given. Undefined leaves idleNum out. The default "2" differs from the three piles of the
// standing answer, so a count shows whether it came from the record or from the answer.
KVRStationModelPtr stationRecord(const QJsonValue& idleNum = "2") {
    QVariantMap m{{"id", "101"},
                  {"name", "澜途大道中心充电站"},
                  {"address", "南京市鼓楼区澜途大道127号"},
                  {"lat", "32.065961"},
                  {"lng", "118.784054"}};
    if (!idleNum.isUndefined())
        m.insert("idleNum", idleNum.toVariant());
    return std::make_shared<KVRStationModel>(m);
}

// Puts the page alone on a navigation stack and drives it by taps. The standing answers are three
// idle piles and an accepted reservation; a test that needs others replaces them before the tap
// that sends the request, since opening the page requests nothing.
class StationPageTest : public ServiceTest {
protected:
    void SetUp() override {
        ServiceTest::SetUp();
        signIn();
        fake.answerCmd("40011", listReply(idlePiles(3)));
        fake.answerCmd("50005", Reply::ok(QJsonObject(), "预约成功"));
    }

    // The station is set before the push, so the page has its record when it is first shown. A
    // plain root controller lies underneath to give the back button somewhere to go. Calling this
    // again replaces the window's root and points page at the new screen.
    void open(const KVRStationModelPtr& station = stationRecord()) {
        auto* nav = new NavigationController(new KVRMyBaseViewController);
        window()->setRootViewController(nav);
        page = new KVRStationDetailsViewController;
        page->setStationModel(station);
        nav->pushViewController(page, false);
        processEvents();
    }

    // A failed ASSERT in this and the other helpers leaves just the helper: the failure is
    // recorded, but the calling test carries on with its next line.
    static void waitIdle() {
        ASSERT_TRUE(waitUntil([] { return !ActivityOverlay::isVisible(); }));
    }
    Button* button(const QString& name) { return byName<Button>(name, page); }
    // Waits for the loading overlay to go first, as it takes the taps while a request runs. A test
    // that has to tap during a request calls click() directly instead.
    void tap(QWidget* w) {
        waitIdle();
        ASSERT_TRUE(w);
        ASSERT_TRUE(click(w));
    }
    void tap(const QString& name) { tap(button(name)); }
    QString countText() const { return page->findChild<QLabel*>("stationNumLab")->text(); }
    bool pileButtonsEnabled() { return button("priceBut")->isEnabled() && button("selecBut")->isEnabled(); }
    // The grid, once it slid up.
    ScrollView* grid() { return page->findChild<ScrollView*>("stakeView"); }
    // Counts from 0 and gives null for an index beyond the last pile. The grid must exist already,
    // because the result of grid() is used unchecked.
    Button* pile(int i) { return grid()->findChild<Button*>(QString("pileBut%1").arg(i)); }
    // Needs an answer with at least one entry that is an object; without one the page shows a
    // toast, the grid stays away and this wait runs out.
    void openGrid() {
        tap("selecBut");
        ASSERT_TRUE(waitUntil([&] { return page->isGridShown() && !ActivityOverlay::isVisible(); }));
    }
    // Returns once the question is confirmed, before any answer has come. Callers follow it with
    // settle() or waitForCommand().
    void reserveAhead() {
        tap("priceBut");
        ASSERT_TRUE(topAlert());
        ASSERT_TRUE(pressAlertButton("确定"));
    }
    // n is the total of this command since the requests were last cleared, not the number still to
    // come: a third reservation in the same test waits for 3. The extra 100 ms lets what follows
    // the answer, such as the alert, take place.
    void settle(const QString& cmd, int n) {
        ASSERT_TRUE(waitForCommand(cmd, n)) << cmd.toStdString() << " " << n;
        waitIdle();
        processEvents(100);
    }

    QPointer<KVRStationDetailsViewController> page;
};

TEST_F(StationPageTest, TheIdleCountDecidesTheCountRowAndThePileButtons) {
    const struct {
        const char* what;
        QJsonValue idleNum;
        const char* shown;
        bool enabled;
    } cases[] = {
        {"no idleNum", QJsonValue::Undefined, "0", false},
        {"empty idleNum", "", "0", false},
        {"none idle", "0", "0", false},
        {"two idle", "2", "2", true},
    };
    // Each round opens a new page on a new record, so no count is carried over from the case
    // before.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const KVRStationModelPtr station = stationRecord(c.idleNum);
        open(station);
        EXPECT_EQ(countText(), c.shown);
        EXPECT_EQ(page->stationNumText(), QString("   可用桩数 %1 个").arg(c.shown));
        EXPECT_EQ(button("priceBut")->isEnabled(), c.enabled);
        EXPECT_EQ(button("selecBut")->isEnabled(), c.enabled);
        EXPECT_EQ(button("priceBut")->shownBackground(), c.enabled ? Colors::green() : Button::disabledColor());
        // A missing or empty idleNum is stored back as "0", so the record itself changes and not
        // just the label. The buttons are later enabled again from this stored value.
        EXPECT_EQ(station->idleNum(), c.shown) << "the record keeps the count it was shown with";
    }
}

TEST_F(StationPageTest, ReservingAheadAsksFirstThenReservesTheFirstPileOfTheIdleAnswer) {
    open();
    tap("priceBut");
    ASSERT_TRUE(topAlert());
    EXPECT_EQ(topAlert()->tag(), KVRStationDetailsViewController::AheadAlertTag);
    EXPECT_EQ(topAlert()->message(), "此次预约桩成功后将为您保留30分钟！");
    ASSERT_TRUE(pressAlertButton("取消"));
    processEvents(150);
    // The count covers all commands since the start of the test, so this also shows that opening
    // the page sends nothing.
    EXPECT_EQ(fake.count(), 0) << "cancelling the question sends nothing";

    reserveAhead();
    settle("50005", 1);
    // The idle piles are asked for after the confirmation, and the id of the first one in the
    // answer, "101001", becomes the pileId of the reservation below.
    EXPECT_EQ(fake.commands("40011").first().json,
              (QJsonObject{{"cmd", "40011"}, {"stationId", "101"}, {"state", "0"}, {"paging", "2"}}));
    EXPECT_EQ(fake.commands("50005").first().json,
              (QJsonObject{{"cmd", "50005"}, {"stationId", "101"}, {"pileId", "101001"}, {"memberId", "M100"}}));
    EXPECT_FALSE(page->isGridShown()) << "reserving ahead never shows the grid";
    ASSERT_TRUE(topAlert());
    EXPECT_EQ(topAlert()->message(), "预约充电桩成功！");
    // The record said "2"; the label now follows the number of piles in the answer.
    EXPECT_EQ(countText(), "3");
}

TEST_F(StationPageTest, AnAnswerWithoutPilesShowsNoneAndKeepsTheButtons) {
    const struct {
        const char* what;
        Reply reply;
    } cases[] = {
        {"empty list", listReply({})},
        {"no list", Reply::ok(QJsonObject{{"total", "0"}})},
        {"list not a list", Reply::ok(QJsonObject{{"list", "101001"}})},
        {"data not an object", Reply::ok(QJsonArray{pileJson("101001", "1")})},
        {"only entries that are not objects", listReply({"101001", 7, QJsonValue::Null})},
    };
    // The malformed answers must end like the empty list: count "0", a toast and no grid. In the
    // case where data is an array, the pile inside it must not be taken for the list.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        fake.answerCmd("40011", c.reply);
        clearToasts();
        fake.clearRequests();
        open();
        // Both ways in run on the same page without clearing the requests, so the second one waits
        // for a total of two 40011 commands.
        for (const char* name : {"selecBut", "priceBut"}) {
            SCOPED_TRACE(name);
            if (QString(name) == "priceBut")
                reserveAhead();
            else
                tap(name);
            settle("40011", QString(name) == "priceBut" ? 2 : 1);
            EXPECT_EQ(countText(), "0");
            EXPECT_FALSE(page->isGridShown());
            // The label reads "0", yet the buttons stay usable because they follow the record,
            // which still holds "2". The member can therefore ask again.
            EXPECT_TRUE(pileButtonsEnabled());
        }
        // One toast per attempt; a second toast from either way in would make the list longer and
        // fail here.
        EXPECT_EQ(toasts(), (QStringList{"暂时没有可用的桩！", "暂时没有可用的桩！"}));
        EXPECT_TRUE(fake.commands("50005").isEmpty());
    }
}

TEST_F(StationPageTest, FivePilesMakeAGridOfFourAndOneBelowTheCountRow) {
    fake.answerCmd("40011", listReply(idlePiles(5)));
    open();
    openGrid();
    EXPECT_FALSE(pileButtonsEnabled());
    const int w = page->width();
    // The grid starts below the header and the count row, at 195, and takes the rest of the page's
    // height.
    const int top = 150 + 45;
    EXPECT_EQ(grid()->geometry(), QRect(0, top, w, page->height() - top));
    // Four squares share the width left after 15 at each side and three gaps of 10, which makes
    // 60. A page 375 wide gives x = 78.75.
    const qreal x = (w - 60) / 4.0;
    for (int i = 0; i < 5; ++i) {
        SCOPED_TRACE(i);
        // The column is i % 4 and the row i / 4. Pile 4 therefore starts the second row at left 15
        // and top x + 84, which is 162.75 for x = 78.75.
        const QRectF expected((x + 10) * (i % 4) + 15, (x + 30) * (i / 4) + 54, x, x);
        EXPECT_EQ(pile(i)->geometry(), expected.toRect());
        auto* label = grid()->findChild<QLabel*>(QString("pileLab%1").arg(i));
        EXPECT_EQ(label->text(), QString("%1号桩").arg(i + 1));
        // The label begins where the square ends; the tolerance of 1 absorbs the rounding from
        // fractional to whole pixels.
        EXPECT_NEAR(label->geometry().top(), expected.bottom(), 1);
    }
    EXPECT_FALSE(pile(5));
    // Five piles need two rows. With x = 78.75 that is 2 * 108.75 + 64 = 281.5, rounded up to 282
    // so that the last row is not cut.
    EXPECT_EQ(grid()->contentSize().height(), int(std::ceil(2 * (x + 30) + 64)));
    EXPECT_EQ(grid()->findChild<QLabel*>("stakeNameLab")->text(), "澜途大道中心充电站");
    EXPECT_EQ(countText(), "5");
}

TEST_F(StationPageTest, ThirteenPilesScrollInTheGrid) {
    fake.answerCmd("40011", listReply(idlePiles(13)));
    open();
    openGrid();
    // Guards the test itself: if all the rows fitted, the wheel would have nothing to scroll and
    // the tap below would prove nothing.
    ASSERT_GT(grid()->contentSize().height(), grid()->viewport()->height());
    Button* last = pile(12);
    wheel(grid()->viewport(), -10);
    processEvents();
    ASSERT_GT(grid()->contentOffset().y(), 0);
    // The reservation must carry the id of the pile under the tap after scrolling, which shows
    // that drawing and hit area move together.
    tap(last);
    settle("50005", 1);
    EXPECT_EQ(fake.commands("50005").first().json["pileId"].toString(), "101013");
}

TEST_F(StationPageTest, OnlyAPileInStateExactlyZeroReserves) {
    const struct {
        const char* what;
        QJsonValue state;
        bool idle;
    } cases[] = {
        {"\"0\"", "0", true},    {"\"1\"", "1", false}, {"\"\"", "", false},
        {"\"00\"", "00", false}, {"number 0", 0, true}, {"no pileState", QJsonValue::Undefined, false},
    };
    // The state is compared as text: the number 0 counts as "0", but "00" does not, although it is
    // numerically equal. A missing or empty state is not idle either, so an incomplete entry
    // cannot be reserved.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        fake.answerCmd("40011", listReply({pileJson("101009", "9", c.state)}));
        fake.clearRequests();
        open();
        openGrid();
        Button* b = pile(0);
        EXPECT_EQ(b->imageName(), c.idle ? "预约_1" : "");
        // The background is white in both cases, so the image is what sets an idle pile apart.
        EXPECT_EQ(b->shownBackground(), QColor(Qt::white));
        tap(b);
        // An expected absence cannot be waited for, so a fixed 150 ms gives an unwanted request
        // time to show up. The same pause precedes the other checks that nothing was sent.
        processEvents(150);
        EXPECT_EQ(fake.commands("50005").size(), c.idle ? 1 : 0);
        waitIdle();
        // The idle cases leave the reserved alert up, which has to be gone before the next round
        // taps. Its first button opens the reservation list, which does not matter as open() then
        // builds a new stack.
        while (topAlert())
            pressAlertButton(topAlert()->buttonTitles().first()), processEvents();
    }
}

TEST_F(StationPageTest, APileWithoutIdIsInertAndEntriesThatAreNotObjectsAreSkipped) {
    // The four entries give two piles, and the grid's indexes count just those: pile(0) is the one
    // without an id and pile(1) is "101002".
    fake.answerCmd("40011", listReply({"junk", pileJson(QJsonValue::Undefined, "1"), 42, pileJson("101002", "2")}));
    open();
    openGrid();
    ASSERT_EQ(page->stakeList().size(), 2);
    // The pile without an id still counts towards the number shown, though it cannot be reserved.
    EXPECT_EQ(countText(), "2");
    tap(pile(0));
    processEvents(150);
    EXPECT_TRUE(fake.commands("50005").isEmpty());
    tap(pile(1));
    settle("50005", 1);
    EXPECT_EQ(page->pileId(), "101002");
    ASSERT_TRUE(pressAlertButton("导航找桩"));

    // Reserving ahead with a first pile without id sends nothing either.
    fake.answerCmd("40011", listReply({pileJson(QJsonValue::Undefined, "1"), pileJson("101002", "2")}));
    fake.clearRequests();
    open();
    // The page takes the first pile as it stands and does not move on to "101002" when the id is
    // missing.
    reserveAhead();
    settle("40011", 1);
    EXPECT_TRUE(fake.commands("50005").isEmpty());
}

TEST_F(StationPageTest, PileTapsWaitForTheReservationInFlight) {
    // The held answer keeps the reservation in flight until release("reserve"), so the taps in
    // between meet a page that is still waiting.
    fake.answerCmd("50005", Reply::ok(QJsonObject(), "预约成功").held("reserve"));
    open();
    openGrid();
    Button* first = pile(0);
    Button* second = pile(1);
    tap(first);
    ASSERT_TRUE(waitForCommand("50005", 1));
    // Another request's answer takes the spinner away while the reservation still runs.
    ActivityOverlay::dismiss();
    // With the overlay gone the clicks do reach the piles, so it is the page's own state that has
    // to stop them, for the same pile and for another one alike.
    ASSERT_TRUE(click(first));
    ASSERT_TRUE(click(second));
    processEvents(150);
    EXPECT_EQ(fake.commands("50005").size(), 1);
    EXPECT_FALSE(pileButtonsEnabled());
    fake.release("reserve");
    ASSERT_TRUE(waitUntil([] { return topAlert() != nullptr; }));
    EXPECT_EQ(fake.commands("50005").size(), 1);
}

TEST_F(StationPageTest, AReservationClosesTheGridAndReReadsTheCountOnce) {
    for (const bool ahead : {false, true}) {
        SCOPED_TRACE(ahead ? "reserve ahead" : "choose a pile");
        // The first answer lists three piles, the re-read what is left.
        fake.queueCmd("40011", listReply(idlePiles(3)));
        fake.answerCmd("40011", listReply(idlePiles(2)));
        fake.clearRequests();
        open();
        if (ahead) {
            reserveAhead();
        } else {
            openGrid();
            EXPECT_EQ(countText(), "3");
            tap(pile(2));
        }
        ASSERT_TRUE(waitForCommand("50005", 1));
        // The first 40011 comes from opening the grid or reserving ahead, the second from the
        // re-read after the reservation.
        settle("40011", 2);
        // A further re-read, or a reservation set off by the re-read's answer, would arrive within
        // this time and break the two counts below.
        processEvents(200);
        EXPECT_EQ(fake.commands("40011").size(), 2) << "one re-read";
        EXPECT_EQ(fake.commands("50005").size(), 1) << "the re-read reserves nothing";
        EXPECT_FALSE(page->isGridShown()) << "nor opens the grid";
        EXPECT_EQ(countText(), "2");
        EXPECT_TRUE(pileButtonsEnabled());
        ASSERT_TRUE(topAlert());
        EXPECT_EQ(topAlert()->tag(), KVRStationDetailsViewController::ReservedAlertTag);
        // Takes the alert down so that the next round starts with none and cannot mistake this one
        // for its own.
        ASSERT_TRUE(pressAlertButton("导航找桩"));
    }
}

TEST_F(StationPageTest, ARefusedReservationToastsItsMessageAndChangesNothing) {
    fake.answerCmd("50005", Reply::fail("该桩已被占用，请选择其他桩"));
    open();
    openGrid();
    tap(pile(0));
    settle("50005", 1);
    EXPECT_EQ(toasts(), QStringList{"该桩已被占用，请选择其他桩"});
    EXPECT_FALSE(topAlert());
    EXPECT_TRUE(page->isGridShown()) << "the grid stays for another pile";
    // The one request is the one that opened the grid; a refusal triggers no re-read.
    EXPECT_EQ(fake.commands("40011").size(), 1);
}

TEST_F(StationPageTest, TheReservedAlertsButtonsOpenTheListOrTheNavigationToTheStation) {
    fake.answerCmd("60001", listReply({}));
    open();
    NavigationController* nav = page->navigationController();
    reserveAhead();
    settle("50005", 1);
    ASSERT_TRUE(topAlert());
    EXPECT_EQ(topAlert()->buttonTitles(), (QStringList{"进入预约", "导航找桩"}));
    ASSERT_TRUE(pressAlertButton("进入预约"));
    auto* list = qobject_cast<KVRAppointmentViewController*>(nav->topViewController());
    ASSERT_TRUE(list);
    EXPECT_EQ(list->shownTitle(), "我的预约");
    EXPECT_TRUE(waitForCommand("60001")) << "the list loads its own reservations";
    // Back to the same page, which must be able to reserve again. The totals in settle() therefore
    // run on from 1 to 3.
    nav->popViewController(false);
    processEvents();

    // Without a fix there is nowhere to start from.
    app->bmkUserLocation.reset();
    reserveAhead();
    settle("50005", 2);
    clearToasts();
    ASSERT_TRUE(pressAlertButton("导航找桩"));
    processEvents(50);
    EXPECT_EQ(toasts(), QStringList{"还没有获取到您的位置，请稍候"});
    EXPECT_EQ(nav->topViewController(), page.data());

    // The hand-over as pushed (its plan may end it on a later turn).
    const GeoCoord here{32.0601, 118.7802};
    app->bmkUserLocation = UserLocation{here, std::nullopt, Clock::now()};
    QStringList pushed;
    // Reads the navigation screen at the moment it lands on the stack. The isEmpty() check keeps
    // the first reading, so later changes of the stack do not add to it. With page as the context,
    // the connection ends when the page is destroyed.
    QObject::connect(nav, &NavigationController::stackChanged, page, [&] {
        if (auto* h = qobject_cast<KVRMapNavigationViewController*>(nav->topViewController()); h && pushed.isEmpty())
            pushed << h->shownTitle() << QString::number(h->startPoint().lat, 'f', 6)
                   << QString::number(h->startPoint().lng, 'f', 6) << QString::number(h->endPoint().lat, 'f', 6)
                   << QString::number(h->endPoint().lng, 'f', 6);
    });
    reserveAhead();
    settle("50005", 3);
    ASSERT_TRUE(pressAlertButton("导航找桩"));
    EXPECT_EQ(pushed, (QStringList{"充电桩导航", "32.060100", "118.780200", "32.065961", "118.784054"}))
        << "from the fix to the station's lat and lng";
}

TEST_F(StationPageTest, ATouchOutsideTheGridClosesItAndTheButtonsFollowTheRecord) {
    fake.answerCmd("40011", listReply(idlePiles(1)));
    open(stationRecord("2"));
    openGrid();
    EXPECT_EQ(countText(), "1");
    // The count row lies above the grid's top edge, so this touch falls outside it.
    tap(page->findChild<QWidget*>("stationNumView"));
    processEvents();
    EXPECT_FALSE(page->isGridShown());
    EXPECT_EQ(countText(), "1") << "the count of the last answer stays";
    // Had the buttons followed the last answer, one pile would enable them too; what the test pins
    // down is that closing the grid takes them out of the disabled state they have while it is
    // open.
    EXPECT_TRUE(pileButtonsEnabled()) << "the record still says 2";
}

TEST_F(StationPageTest, TheCarsHandedOverFillTheTable) {
    open();
    auto* notice = page->findChild<QLabel*>("noCarLab");
    auto* count = page->findChild<QLabel*>("carNumLab");
    EXPECT_EQ(count->text(), "0 辆");
    EXPECT_FALSE(notice->isVisible()) << "no notice before the cars were handed over";
    EXPECT_EQ(page->findChild<QLabel*>("carSectionLab")->text(), "可租车辆");

    // An empty list is an answer too: the count stays "0 辆", but the notice now appears, unlike
    // before the hand-over.
    page->setCarList({});
    EXPECT_EQ(count->text(), "0 辆");
    EXPECT_TRUE(notice->isVisible());

    QList<KVRCarModelPtr> cars;
    // The three values lie around the limit for the colour: 19 is grey, while 20 is already green.
    for (const char* e : {"19", "20", "55"})
        cars << std::make_shared<KVRCarModel>(carJson(QString("V%1").arg(e), "0", e).toVariantMap());
    page->setCarList(cars);
    EXPECT_EQ(count->text(), "3 辆");
    EXPECT_FALSE(notice->isVisible());
    page->commentView()->reloadData();
    processEvents();
    ASSERT_EQ(page->commentView()->numberOfRows(0), 3);
    const QColor expected[] = {Button::disabledColor(), Colors::green(), Colors::green()};
    for (int i = 0; i < 3; ++i) {
        auto* row = static_cast<KVRListTableViewCell*>(page->commentView()->cellForRow({0, i}));
        ASSERT_TRUE(row);
        EXPECT_EQ(row->socLable()->palette().color(QPalette::WindowText), expected[i]) << i;
    }
    // Set after the rows were filled, so the page must pass on the card type it holds at the time
    // of the tap.
    page->setCardType("1");
    tap(page->commentView()->cellForRow({0, 1}));
    auto* carPage = qobject_cast<KVRCarDetailsViewController*>(page->navigationController()->topViewController());
    ASSERT_TRUE(carPage);
    EXPECT_EQ(carPage->carModel(), cars.at(1));
    EXPECT_EQ(carPage->cardType(), "1");
}

TEST_F(StationPageTest, TheBackArrowOnTheHeaderReachesTheBackButton) {
    open();
    auto* arrow = page->findChild<QWidget*>("backArrow");
    ASSERT_TRUE(arrow);
    EXPECT_EQ(arrow->geometry(), QRect(12, 26, 22, 22));
    // The arrow is drawn over the button's place, and a press at its centre must go through to the
    // button beneath.
    QWidget* hit = widgetHitAt(arrow, QPoint(11, 11));
    EXPECT_EQ(hit, page->naviBackButton());
    auto* nav = page->navigationController();
    tap(hit);
    ASSERT_TRUE(waitUntil([&] { return nav->viewControllers().size() == 1; }));
}

// ---- from the map home -------------------------------------------------------------

class StationEntryTest : public MainViewTest {
protected:
    // Null while another screen is on top, so callers assert the result before using it.
    KVRStationDetailsViewController* shownPage() {
        return qobject_cast<KVRStationDetailsViewController*>(nav->topViewController());
    }
    // Turns the home screen over just when it is not yet on the list side; a flip without the
    // check would turn it away again on a second call. Rows count from 0.
    void tapStationRow(int row) {
        if (!screen->leftButBool())
            flip();
        showStations();
        waitIdle();
        ASSERT_TRUE(click(stationTable()->cellForRow({0, row})));
    }
};

TEST_F(StationEntryTest, AStationRowOpensItsPageWithTheCarsAtThatStation) {
    const struct {
        const char* cardType;
        const char* section;
    } cases[] = {{"0", "可租车辆"}, {"1", "站内车辆"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.cardType);
        // The card type comes with the member answer, so it has to be in place before the home
        // screen is built and loads.
        fake.answerCmd("10005", memberReply(c.cardType));
        stationCars = listReply({carJson("A1"), carJson("A2"), carJson("A3")});
        build();
        firstLoad();
        tapStationRow(1);
        KVRStationDetailsViewController* page = shownPage();
        ASSERT_TRUE(page);
        // The page gets the very record of the home screen's list, not a copy, so a count it
        // writes back reaches that list as well.
        EXPECT_EQ(page->stationModel(), screen->stationList().at(1));
        EXPECT_EQ(page->cardType(), c.cardType);
        EXPECT_TRUE(page->hidesBottomBarWhenPushed());
        EXPECT_EQ(page->findChild<QLabel*>("carSectionLab")->text(), c.section);
        // The page opens before its cars are in, hence the wait rather than a direct check.
        ASSERT_TRUE(waitUntil([&] { return page->commentView()->numberOfRows(0) == 3; }));
        EXPECT_EQ(page->findChild<QLabel*>("carNumLab")->text(), "3 辆");
        fake.clearRequests();
    }
}

TEST_F(StationEntryTest, AStationMarkOpensItsPageWithoutCars) {
    fake.answerCmd("40010", listReply({stationJson("ST", "1", kHere.lat + 0.006, kHere.lng)}));
    build();
    fix();
    ASSERT_TRUE(waitUntil([&] { return screen->stationList().size() == 1; }));
    waitIdle();
    // The press lands 11 pixels above the station's own point, on the body of the mark.
    ASSERT_TRUE(click(map(), map()->pointForCoord({kHere.lat + 0.006, kHere.lng}).toPoint() + QPoint(0, -11)));
    KVRStationDetailsViewController* page = shownPage();
    ASSERT_TRUE(page);
    EXPECT_EQ(page->stationModel(), screen->stationList().first());
    EXPECT_EQ(page->findChild<QLabel*>("carSectionLab")->text(), "可租车辆");
    EXPECT_EQ(page->findChild<QLabel*>("carNumLab")->text(), "0 辆");
    // Hidden, because this way in hands over no cars at all; handing over an empty list would show
    // the notice.
    EXPECT_FALSE(page->findChild<QLabel*>("noCarLab")->isVisible());
    EXPECT_EQ(page->commentView()->numberOfRows(0), 0);
}

TEST_F(StationEntryTest, TheCarsGoOnlyToThePageTheyWereAskedFor) {
    build();
    firstLoad();
    // Queued after the first load, so the held answer goes to the request made by the tap on row
    // 0.
    fake.queueCmd("40007", listReply({carJson("LATE")}).held("cars"));
    tapStationRow(0);
    QPointer<KVRStationDetailsViewController> first = shownPage();
    ASSERT_TRUE(first);
    ASSERT_TRUE(waitForCommand("40007", 2));
    // Back before the answer, and the next station's page opened: it gets its own cars only.
    first->backAction();
    ASSERT_TRUE(waitUntil([&] { return nav->topViewController() == screen; }));
    stationCars = listReply({carJson("B1"), carJson("B2")});
    tapStationRow(1);
    KVRStationDetailsViewController* page = shownPage();
    ASSERT_TRUE(page);
    ASSERT_TRUE(waitUntil([&] { return page->carList().size() == 2; }));
    // The late answer comes when the second page already has its two cars. Were it given to
    // whichever page is on top, "LATE" would replace them.
    fake.release("cars");
    processEvents(300);
    ASSERT_EQ(page->carList().size(), 2);
    EXPECT_EQ(page->carList().first()->vin(), "B1");
    EXPECT_EQ(page->findChild<QLabel*>("carNumLab")->text(), "2 辆");
}

} // namespace
