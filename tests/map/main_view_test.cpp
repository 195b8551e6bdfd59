// The map home's location chain, card type, paged loads and what reloads
// them, against the fake service, scripted fixes and the manual clock.
#include "MainViewFixture.h"
#include "Watchers.h"

#include <QLocale>

#include "app/KVRTabBarController.h"
#include "app/WBTabBarButton.h"
#include "app/core/AppDelegate.h"
#include "platform/Widgets.h"

using namespace kvr;
using namespace kvr::test;

namespace {

using MainViewChainTest = MainViewTest;
using MainViewPagingTest = MainViewTest;
using MainViewLifetimeTest = MainViewTest;

QStringList keysOf(const RecordedRequest& r) {
    QStringList keys = r.json.keys();
    keys.sort();
    return keys;
}

// The two list requests may go out in either order, so only the member record's place is asserted
// by index; the lists are looked up by command.
TEST_F(MainViewChainTest, FirstFixCentresTheMapThenLoadsTheMemberAndBothListsWithPointDecimals) {
    // A comma-decimal locale must not reach the positions sent.
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    build();
    const GeoCoord at{32.0661234, 118.7845678};
    fix(at);
    settle("40010", 1);
    // The default locale is shared by the whole process. It is put back before the first ASSERT
    // below, because a failed ASSERT leaves the test at once and later tests would then run in
    // German.
    QLocale::setDefault(QLocale::c());

    const MapRegion r = map()->region();
    // The position survives conversion to and from the map's region only approximately, so the
    // centre is compared within a millionth of a degree, while the stored fix below must match
    // exactly.
    EXPECT_NEAR(r.center.lat, at.lat, 1e-6);
    EXPECT_NEAR(r.center.lng, at.lng, 1e-6);
    // The 0.05° square fitted into the map: it spans 0.05° one way, more the other.
    EXPECT_NEAR(std::min(r.latSpan, r.lngSpan), 0.05, 0.003);
    EXPECT_GE(std::max(r.latSpan, r.lngSpan), 0.05);
    ASSERT_TRUE(app->bmkUserLocation.has_value());
    EXPECT_EQ(app->bmkUserLocation->coord, at);

    const auto all = fake.requestsTo("app/service.json");
    // Exactly three requests: one fix must not start the chain twice, nor load a second page.
    ASSERT_EQ(all.size(), 3);
    EXPECT_EQ(all[0].cmd, "10005") << "the member record comes before the lists";
    EXPECT_EQ(all[0].json, (QJsonObject{{"cmd", "10005"}, {"memberSysId", "S200"}}));
    const QJsonObject cars = fake.commands("40007").first().json;
    // The whole object is compared, so an extra key fails as well as a missing one. Positions go
    // out as text rounded to six decimals: 118.7845678 becomes 118.784568 and 32.0661234 becomes
    // 32.066123. With the German locale they would have a comma if the code formatted through it.
    EXPECT_EQ(cars, (QJsonObject{{"cmd", "40007"},
                                 {"state", "0"},
                                 {"paging", "1"},
                                 {"pageIndex", "1"},
                                 {"pageSize", "10"},
                                 {"lng", "118.784568"},
                                 {"lat", "32.066123"},
                                 {"distance", "5000"}}));
    const QJsonObject stations = fake.commands("40010").first().json;
    // The same paging and position keys as the cars, but no state: the card type plays no part in
    // the station request.
    EXPECT_EQ(stations, (QJsonObject{{"cmd", "40010"},
                                     {"paging", "1"},
                                     {"pageIndex", "1"},
                                     {"pageSize", "10"},
                                     {"lng", "118.784568"},
                                     {"lat", "32.066123"},
                                     {"distance", "5000"}}));
    EXPECT_EQ(screen->carList().size(), 10);
    EXPECT_EQ(screen->stationList().size(), 3);
    // Cars and stations share the map, so the marks are the sum of both lists: 10 + 3.
    EXPECT_EQ(map()->markCount(), 13);
}

// The first fix does two jobs, centring and loading. Later fixes do neither by themselves; they
// only supply the position that the next triggered load sends.
TEST_F(MainViewChainTest, LaterFixesNeitherMoveTheMapNorLoadAndTriggersReloadWithoutMoving) {
    build();
    firstLoad();
    const GeoCoord centre = map()->region().center;
    fix({32.07, 118.79});
    // Nothing is expected to happen here, so there is no condition to wait for; the pause gives an
    // unwanted request time to show up.
    processEvents(200);
    EXPECT_EQ(fake.commands("10005").size(), 1) << "the chain stopped listening after one fix";
    EXPECT_EQ(map()->region().center, centre);

    tap("refreshBut");
    // Request counts run on from the first load, so the second 40007 is the one caused by the
    // button.
    settle("40007", 2);
    EXPECT_EQ(fake.commands("10005").size(), 2);
    EXPECT_EQ(map()->region().center, centre) << "a reload never moves the map";
    EXPECT_EQ(fake.commands("40007").last().json.value("lng").toString(), "118.790000") << "the latest fix is sent";
}

TEST_F(MainViewChainTest, AMemberStandingStillRepaintsNothingAndAStepOnlyAroundThePosition) {
    build();
    firstLoad();
    // What the first load still has to draw must be finished before the log starts, or those
    // paints would be counted against the repeated fixes.
    processEvents(200);
    PaintLog log(window());
    // Ten fixes at one unchanged position, a second of the manual clock apart, as a source reports
    // for somebody standing still.
    for (int second = 0; second < 10; ++second) {
        fix();
        advance(1000);
    }
    EXPECT_TRUE(log.paints().isEmpty()) << log.paints().size() << " paints, first of "
                                        << (log.paints().isEmpty() || !log.paints().first().widget
                                                ? "none"
                                                : log.paints().first().widget->metaObject()->className());
    // 0.0002° of latitude is roughly 22 m: enough to move the position mark, too little to leave
    // the map.
    fix({kHere.lat + 0.0002, kHere.lng});
    processEvents(50);
    ASSERT_FALSE(log.paints().isEmpty());
    const QRect mapRect(map()->mapTo(window(), QPoint()), map()->size());
    // Subtracting the map's rectangle, taken in window coordinates like the log, leaves whatever
    // was painted outside it; that must be empty.
    EXPECT_EQ(log.painted() - mapRect, QRegion()) << "nothing but the map";
    // The bounding rectangle is measured rather than the painted region, so two small paints at
    // opposite corners of the map would fail too. The limit is a tenth of the map's area.
    EXPECT_LT(log.painted().boundingRect().width() * log.painted().boundingRect().height(),
              mapRect.width() * mapRect.height() / 10)
        << "a small square of it";
}

// The card type acts twice: on the request, where it decides whether the state key is sent, and on
// the answer, where it decides whether cars in state 6 are kept. The fake returns every state
// whatever was asked, so the second part is tested independently of the first.
TEST_F(MainViewChainTest, CardTypeDecidesTheStateKeyAndWhichCarsStay) {
    QJsonArray everyState;
    for (int s = 0; s <= 6; ++s)
        everyState.append(carJson(QStringLiteral("S%1").arg(s), QString::number(s)));
    // State 9 lies outside the run from 0 to 6. It has to stay in all cases, which shows that only
    // state 6 is dropped and unknown states are not.
    everyState.append(carJson("S9", "9"));
    const QStringList all = {"S0", "S1", "S2", "S3", "S4", "S5", "S6", "S9"};
    const QStringList noOffline = {"S0", "S1", "S2", "S3", "S4", "S5", "S9"};
    // An empty or missing card type behaves like "0": the state is sent and S6 disappears. "1" and
    // "2" send no state and keep all eight cars.
    const struct {
        const char* what;
        QJsonValue cardType;
        bool sendsState;
        QStringList kept;
    } cases[] = {
        {"empty", "", true, noOffline},
        {"\"0\"", "0", true, noOffline},
        {"\"1\" (staff)", "1", false, all},
        {"\"2\"", "2", false, all},
        {"missing", QJsonValue(QJsonValue::Undefined), true, noOffline},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        fake.clearRequests();
        fake.answerCmd("10005", memberReply(c.cardType));
        fake.answerCmd("40007", listReply(everyState));
        build();
        fix();
        settle("40010", 1);
        // The wait above is for the stations. The car answer may land after it, so the car list
        // needs a wait of its own before its contents are compared.
        ASSERT_TRUE(waitUntil([&] { return !screen->carList().isEmpty(); }));
        EXPECT_EQ(fake.commands("40007").first().json.contains("state"), c.sendsState);
        EXPECT_EQ(carVins(), c.kept);
        // An undefined JSON value turns into an empty string, so for the missing card type the
        // screen must report "" and not some default such as "0".
        EXPECT_EQ(screen->cardType(), c.cardType.toString());
        // The rows are told the card type too.
        auto* row = qobject_cast<KVRListTableViewCell*>(carTable()->cellForRow({0, 0}));
        ASSERT_TRUE(row);
        EXPECT_EQ(row->cardType(), c.cardType.toString());
    }
}

TEST_F(MainViewChainTest, TheMemberRecordAnswerDecidesWhetherListsLoad) {
    // Only a failed answer has a message to show. An answer that succeeds without a usable member
    // object, such as the text "x" in its place, ends the chain silently.
    const struct {
        const char* what;
        Reply reply;
        QString toast;
    } cases[] = {
        {"failure", Reply::fail("会员不存在"), "会员不存在"},
        {"no member object", Reply::ok(QJsonObject{{"member", "x"}}), ""},
        {"no data", Reply::ok(QJsonValue::Null), ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        fake.clearRequests();
        clearToasts();
        fake.answerCmd("10005", c.reply);
        build();
        fix();
        settle("10005", 1);
        EXPECT_TRUE(fake.commands("40007").isEmpty());
        EXPECT_TRUE(fake.commands("40010").isEmpty());
        EXPECT_EQ(toasts(), c.toast.isEmpty() ? QStringList() : QStringList{c.toast});
    }
}

// Every refreshing control ends, whatever breaks the chain after a pull.
TEST_F(MainViewChainTest, EveryRefreshingControlEndsWhenTheChainEnds) {
    // Of the two lists only the cars announce a failure; a failed station request ends the
    // refreshing without a toast. A failure that brings no message of its own, here status 500,
    // shows the general network text.
    const struct {
        const char* what;
        const char* cmd; // the command that fails, if any
        Reply reply;
        QString toast;
    } cases[] = {
        {"success", nullptr, Reply::ok(), ""},
        {"40007 fails", "40007", Reply::fail("车辆查询失败"), "车辆查询失败"},
        {"40010 fails", "40010", Reply::fail("站点查询失败"), ""},
        {"10005 fails", "10005", Reply::fail("查询失败"), "查询失败"},
        {"10005 fails without a message", "10005", Reply::status(500), "网络错误"},
    };
    // One screen serves all the cases, so a control left spinning by one case would spoil the
    // next.
    build();
    firstLoad();
    flip();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.cmd)
            fake.answerCmd(c.cmd, c.reply);
        // Each failure is tried from both lists, since a pull on one also reloads the other while
        // that is at page 1. That is why a failing car request toasts even when the stations were
        // pulled.
        for (bool stations : {false, true}) {
            stations ? showStations() : showCars();
            TableView* t = stations ? stationTable() : carTable();
            clearToasts();
            pullDown(t);
            ASSERT_TRUE(waitUntil([&] { return !control<RefreshHeader>(t)->isRefreshing(); })) << stations;
            // The pulled control may stop before the other list has answered. The pause lets a
            // late toast arrive, so that a missing or doubled one is noticed.
            processEvents(150);
            EXPECT_EQ(toasts(), c.toast.isEmpty() ? QStringList() : QStringList{c.toast}) << stations;
        }
        // The scripted failure has to last for both pulls, so it is removed here and the normal
        // fleet answers are put back before the next case.
        fake.clearScripts();
        scriptFleet();
    }
}

// Before any position: no fix in time or a failing source ends the pulls
// with a toast, and a later fix still loads.
TEST_F(MainViewChainTest, PullsWithoutAPositionEndWithAToastAndALaterFixStillLoads) {
    // No fix has been delivered yet, so a pull can only wait for one.
    build();
    flip();
    const struct {
        const char* what;
        std::function<void()> noPosition;
    } cases[] = {
        {"no fix within 10 s", [] { advance(10000); }},
        {"the source fails", [] { LocationService::injectFailure("denied"); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Both lists are pulled before the position fails. The single failure must end both
        // controls, and with one toast, not one for each pull.
        pullDown(carTable());
        showStations();
        pullDown(stationTable());
        showCars();
        clearToasts();
        c.noPosition();
        processEvents(50);
        EXPECT_FALSE(control<RefreshHeader>(carTable())->isRefreshing());
        EXPECT_FALSE(control<RefreshHeader>(stationTable())->isRefreshing());
        EXPECT_EQ(toasts(), QStringList{"无法获取您的位置，请检查定位服务"});
        // Not even the member record is asked for without a position, as the lists that follow it
        // could not be loaded.
        EXPECT_EQ(fake.count(), 0);
    }
    firstLoad();
    // Four pulls went unanswered above. None of them may linger and start a chain of its own when
    // the fix finally comes, so there is one member request.
    EXPECT_EQ(fake.commands("10005").size(), 1);
}

TEST_F(MainViewChainTest, MyPositionButtonCentresOnlyOnceAPositionIsKnown) {
    build();
    const GeoCoord before = map()->region().center;
    tap("myBut");
    EXPECT_EQ(toasts(), QStringList{"还没有获取到您的位置，请稍候"});
    EXPECT_EQ(map()->region().center, before);
    EXPECT_EQ(fake.count(), 0);

    firstLoad();
    // The map is first moved well away, more than 50 m, as otherwise the button would pass the
    // check below without doing anything.
    ASSERT_TRUE(drag(map(), QPoint(200, 300), QPoint(60, 150)));
    EXPECT_GT(metresBetween(map()->region().center, kHere), 50);
    const int sent = fake.count();
    tap("myBut");
    EXPECT_NEAR(map()->region().center.lat, kHere.lat, 1e-6);
    EXPECT_NEAR(map()->region().center.lng, kHere.lng, 1e-6);
    processEvents(150);
    EXPECT_EQ(fake.count(), sent) << "centring loads nothing";
}

// The screen sits in the real tab bar here, because it is the switching of tabs that makes it
// disappear and appear again.
TEST_F(MainViewChainTest, ReappearingReloadsFirstPagesAndFixesWhileAwayAreIgnored) {
    auto* shell = new KVRTabBarController;
    window()->setRootViewController(shell);
    processEvents();
    auto* tabNav = qobject_cast<NavigationController*>(shell->viewControllers().at(0));
    screen = qobject_cast<KVRMainViewController*>(tabNav->rootViewController());
    ASSERT_TRUE(screen);
    // The community tab loads nothing of its own.
    auto away = [&] { ASSERT_TRUE(click(shell->barButtons().at(2))); };
    auto back = [&] { ASSERT_TRUE(click(shell->barButtons().at(0))); };

    // Still waiting for the first fix when the member leaves: it comes while away.
    away();
    fix({32.07, 118.79});
    processEvents(200);
    EXPECT_EQ(fake.count(), 0) << "a fix while away is not handled";
    // The fix is not even recorded while away, so the map is still waiting for its first one on
    // return.
    EXPECT_FALSE(app->bmkUserLocation.has_value());
    back();
    processEvents(100);
    EXPECT_EQ(fake.count(), 0) << "before the first fix, appearing starts nothing more";
    firstLoad();
    // Had the ignored fix at 32.07 been taken as the first, the map would be centred there,
    // hundreds of metres from this position.
    EXPECT_LT(metresBetween(map()->region().center, kHere), 0.01) << "the first handled fix centres the map";

    flip();
    loadMore(carTable());
    settle("40007", 2);
    ASSERT_EQ(screen->carList().size(), 20);
    // Back at the top, so that the shorter list after the reload does not reach its end.
    wheel(carTable()->viewport(), 30);

    away();
    fix({32.07, 118.79});
    processEvents(200);
    // Two member requests so far, for the first load and the load-more; the fix while away has
    // added none.
    EXPECT_EQ(fake.commands("10005").size(), 2);
    back();
    // The third station request belongs to the return. The first came with the first load and the
    // second with the car load-more, which refreshes the stations while they are at page 1.
    settle("40010", 3);
    // Returning asks for page 1 although the cars had reached page 2, so the 20 rows shrink to 10.
    EXPECT_EQ(pages(fake.commands("40007")), (QStringList{"1", "2", "1"}));
    EXPECT_EQ(pages(fake.commands("40010")), (QStringList{"1", "1", "1"}));
    ASSERT_TRUE(waitUntil([&] { return screen->carList().size() == 10; }));
    EXPECT_EQ(app->bmkUserLocation->coord, (GeoCoord{32.07, 118.79})) << "the reload takes the latest fix";
    EXPECT_LT(metresBetween(map()->region().center, kHere), 0.01) << "and leaves the map where it was";
}

TEST_F(MainViewPagingTest, LoadMorePagesAppendRowsAndMarksInOrderAndPullDownGoesBackToPageOne) {
    build();
    firstLoad();
    flip();
    for (int n = 2; n <= 4; ++n) {
        loadMore(carTable());
        settle("40007", n);
        // The rows must have landed before the next round, since a load-more triggered before the
        // answer asks for the same page again and the sequence 1, 2, 3, 4 would break.
        ASSERT_TRUE(waitUntil([&] { return screen->carList().size() == 10 * n; }));
    }
    EXPECT_EQ(pages(fake.commands("40007")), (QStringList{"1", "2", "3", "4"}));
    QStringList expected;
    for (int p = 1; p <= 4; ++p)
        for (int i = 0; i < 10; ++i)
            expected << QStringLiteral("P%1-%2").arg(p).arg(i);
    EXPECT_EQ(carVins(), expected);
    // The map's marks follow the same order as the rows, so an appended page must add its marks at
    // the end instead of rebuilding them in another order.
    EXPECT_EQ(markedVins(), expected);
    EXPECT_EQ(carTable()->numberOfRows(0), 40);

    pullDown(carTable());
    settle("40007", 5);
    ASSERT_TRUE(waitUntil([&] { return screen->carList().size() == 10; }));
    EXPECT_EQ(fake.commands("40007").last().json.value("pageIndex").toString(), "1");
    EXPECT_EQ(carVins(), expected.mid(0, 10));
    // Page 1 replaces the list: the marks of pages 2 to 4 have to leave the map together with
    // their rows.
    EXPECT_EQ(markedVins(), expected.mid(0, 10));
    EXPECT_FALSE(control<RefreshHeader>(carTable())->isRefreshing());
}

TEST_F(MainViewPagingTest, TheMoreCarsButtonAsksTheNextPageAndAnEmptyPageMeansNoMoreData) {
    // The service has a single page of cars, so page 2 is answered with an empty list.
    carPages = 1;
    build();
    firstLoad();
    tap("moreCarBut");
    settle("40007", 2);
    EXPECT_EQ(pages(fake.commands("40007")), (QStringList{"1", "2"}));
    EXPECT_EQ(screen->carList().size(), 10);
    EXPECT_EQ(control<RefreshFooter>(carTable())->state(), RefreshFooter::State::NoMoreData);
    tap("moreCarBut");
    settle("40007", 3);
    // The page counter moves only when a page brings rows. After the empty page 2 it stays at 1,
    // and the next tap asks for 2 again, not 3.
    EXPECT_EQ(pages(fake.commands("40007")).last(), "2") << "an empty page was not loaded";
}

// A trigger on one list reloads the other only while that one is at page 1. Past it, a reload
// would throw away pages the member has already loaded, so the other list is left alone.
TEST_F(MainViewPagingTest, TheTwoCountersAreIndependent) {
    build();
    firstLoad();
    flip();
    showStations();
    loadMore(stationTable());
    settle("40010", 2);
    ASSERT_TRUE(waitUntil([&] { return screen->stationList().size() == 6; }));
    const int stationRequests = fake.commands("40010").size();
    ASSERT_EQ(pages(fake.commands("40007")), (QStringList{"1", "1"})) << "the car list at page 1 reloads with it";

    showCars();
    loadMore(carTable());
    settle("40007", 3);
    EXPECT_EQ(fake.commands("40007").last().json.value("pageIndex").toString(), "2");
    EXPECT_EQ(fake.commands("40010").size(), stationRequests) << "the station list at page 2 is left as it is";
    EXPECT_EQ(screen->stationList().size(), 6);

    showStations();
    pullDown(stationTable());
    // The pull takes the stations from page 2 back to page 1, from six rows to three, while the
    // cars stay at page 2 with their 20 rows.
    settle("40010", stationRequests + 1);
    EXPECT_EQ(fake.commands("40010").last().json.value("pageIndex").toString(), "1");
    EXPECT_EQ(fake.commands("40007").size(), 3) << "the car pages are left as they are";
    ASSERT_TRUE(waitUntil([&] { return screen->stationList().size() == 3; }));
    EXPECT_EQ(screen->carList().size(), 20);
    EXPECT_EQ(markedStations(), (QStringList{"S1-0", "S1-1", "S1-2"}));
}

TEST_F(MainViewPagingTest, AnAnswerCountsOnlyWhileItIsItsListsLatestRequest) {
    build();
    firstLoad();
    flip();
    // Page 2 is held; the station answer clears the spinner meanwhile.
    fake.queueCmd("40007", listReply({carJson("LATE-1"), carJson("LATE-2")}).held("page2"));
    loadMore(carTable());
    // The car answer is held back, so the station request that accompanies the load-more is what
    // can be waited for.
    settle("40010", 2);
    ASSERT_EQ(fake.heldCount("page2"), 1);
    pullDown(carTable());
    // The third car request is the pull's, after the first load and the held page 2. Its answer
    // makes the held one outdated before that is released.
    settle("40007", 3);
    ASSERT_TRUE(waitUntil([&] { return !control<RefreshHeader>(carTable())->isRefreshing(); }));
    fake.release("page2");
    processEvents(300);
    QStringList pageOne;
    for (int i = 0; i < 10; ++i)
        pageOne << QStringLiteral("P1-%1").arg(i);
    EXPECT_EQ(carVins(), pageOne) << "the superseded page never lands";
    EXPECT_EQ(markedVins(), pageOne);

    // And the other way round: an earlier page-1 request answered last.
    fake.queueCmd("40007", listReply({carJson("OLD")}).held("first"));
    pullDown(carTable());
    // Station requests so far: first load, load-more, first pull and this pull. The car request of
    // this pull stays held.
    settle("40010", 4);
    // The pull is still running, so the map's refresh button asks again.
    flip();
    tap("refreshBut");
    settle("40007", 5);
    // Here both requests are for page 1, so comparing page numbers could not tell the old answer
    // from the new one; only the order of the requests can.
    fake.release("first");
    processEvents(300);
    EXPECT_EQ(carVins(), pageOne);
    EXPECT_EQ(markedVins(), pageOne);
}

TEST_F(MainViewPagingTest, AFailedLoadMoreKeepsTheRowsAndIsRetriedWithTheSamePage) {
    build();
    firstLoad();
    flip();
    fake.queueCmd("40007", Reply::fail("服务器忙"));
    loadMore(carTable());
    settle("40007", 2);
    EXPECT_EQ(toasts(), QStringList{"服务器忙"});
    EXPECT_EQ(screen->carList().size(), 10);
    // The footer has to stop as well, or it would still count as loading and the retry below could
    // not be told from the failed attempt.
    EXPECT_FALSE(control<RefreshFooter>(carTable())->isRefreshing());

    // The end leaves the view and comes back: the same page is asked again.
    wheel(carTable()->viewport(), 10);
    loadMore(carTable());
    settle("40007", 3);
    // A failure leaves the counter at page 1, so the retry asks for 2 again and no page is
    // skipped.
    EXPECT_EQ(pages(fake.commands("40007")), (QStringList{"1", "2", "2"}));
    ASSERT_TRUE(waitUntil([&] { return screen->carList().size() == 20; }));
}

TEST_F(MainViewPagingTest, APageOneAnswerWithoutAListClearsRowsAndMarks) {
    // Whatever stands in place of the list counts as an empty one when it is not an array. An
    // object holding a valid car record is no exception: X must not appear.
    const struct {
        const char* what;
        Reply reply;
    } cases[] = {
        {"no list", Reply::ok(QJsonObject{})},
        {"list is text", Reply::ok(QJsonObject{{"list", "none"}})},
        {"list is an object", Reply::ok(QJsonObject{{"list", QJsonObject{{"0", carJson("X")}}}})},
        {"data is null", Reply::ok(QJsonValue::Null)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        build();
        // Rows and marks must exist first, so that the empty lists afterwards show a clearing and
        // not just a load that never happened.
        firstLoad();
        fake.queueCmd("40007", c.reply);
        fake.queueCmd("40010", c.reply);
        tap("refreshBut");
        ASSERT_TRUE(waitUntil([&] { return screen->carList().isEmpty() && screen->stationList().isEmpty(); }));
        EXPECT_EQ(map()->markCount(), 0);
        EXPECT_EQ(carTable()->numberOfRows(0), 0);
        EXPECT_EQ(stationTable()->numberOfRows(0), 0);
        EXPECT_EQ(control<RefreshFooter>(carTable())->state(), RefreshFooter::State::NoMoreData);
        // The next case builds a new screen and counts its requests from the start.
        fake.clearRequests();
    }
}

TEST_F(MainViewPagingTest, ListElementsThatAreNotRecordsAreSkipped) {
    // Six elements, of which only the two objects directly in the list count. The record N inside
    // a nested array is not unpacked, and the text, the number and the null are passed over
    // without disturbing the order of A and B.
    fake.answerCmd("40007", Reply::json(QJsonObject{
                                {"state", 1},
                                {"msg", ""},
                                {"data", QJsonObject{{"list", QJsonArray{"x", carJson("A"), 3, QJsonArray{carJson("N")},
                                                                         QJsonValue::Null, carJson("B")}}}}}));
    // Being an object is enough for a station: the text is skipped, while the one with only
    // idleNum stays, which gives two rows.
    fake.answerCmd("40010", listReply({stationJson("S"), "y", QJsonObject{{"idleNum", "1"}}}));
    build();
    fix();
    ASSERT_TRUE(waitUntil([&] { return screen->carList().size() == 2 && screen->stationList().size() == 2; }));
    EXPECT_EQ(carVins(), (QStringList{"A", "B"}));
    EXPECT_EQ(screen->stationList().at(1)->I_D(), "") << "a station without id still lists";
}

// After the map home is gone, answers and fixes touch nothing.
TEST_F(MainViewLifetimeTest, AnswersAndFixesAfterTheScreenIsDeletedTouchNothing) {
    const struct {
        const char* what;
        const char* held; // the command whose answer is held while the screen goes
    } cases[] = {{"member record", "10005"}, {"car list", "40007"}, {"station list", "40010"}};
    // Each case stops the chain at a different request and deletes the screen while that answer is
    // still on its way.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Held before the screen comes: it may start on the last known fix at once.
        fake.queueCmd(c.held, (QString(c.held) == "10005" ? memberReply("0") : listReply({carJson("Z")})).held("h"));
        build();
        fix();
        ASSERT_TRUE(waitUntil([&] { return fake.heldCount("h") == 1; }));
        // With the car list held, the station list still goes out: count it in before comparing.
        if (QString(c.held) == "40007")
            ASSERT_TRUE(waitForCommand("40010"));
        // Requests already on their way must be counted before the screen goes, or they would look
        // like traffic sent after its end.
        processEvents(150);
        const int sent = fake.count();
        window()->setRootViewController(new NavigationController(new ViewController));
        processEvents(50);
        // The deletion has to be complete before the answer is released; otherwise the case would
        // only exercise a living screen.
        ASSERT_FALSE(screen);
        fake.release("h");
        processEvents(300);
        fix({32.07, 118.79});
        processEvents(200);
        EXPECT_EQ(fake.count(), sent) << "nothing is sent for a gone screen";
        // The fix at 32.07 came after the screen had gone, so the app still holds the earlier
        // position.
        EXPECT_EQ(app->bmkUserLocation->coord, kHere);
        fake.clearRequests();
        // The next screen may start on the last known fix, so the source is moved back to the
        // position that the check above expects.
        fix(kHere);
    }
}

TEST_F(MainViewLifetimeTest, TheStationRowSendsTheCarsAtThatStationRequest) {
    // One car of state 6 between two others: dropping it for the ordinary card must leave the
    // others in order.
    QJsonArray atStation{carJson("I0", "0"), carJson("I6", "6"), carJson("I1", "1")};
    const struct {
        const char* what;
        const char* cardType;
        QStringList kept;
    } cases[] = {
        {"ordinary card", "0", {"I0", "I1"}},
        {"staff card", "1", {"I0", "I6", "I1"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        fake.answerCmd("10005", memberReply(c.cardType));
        stationCars = listReply(atStation);
        build();
        firstLoad();
        KVRStationModelPtr opened;
        bool fromList = false;
        // The signal is recorded with its second argument, which must be true for a station opened
        // from its row.
        QObject::connect(screen, &KVRMainViewController::stationPageOpened, screen,
                         [&](const KVRStationModelPtr& s, bool list) { opened = s, fromList = list; });
        flip();
        showStations();
        auto* row = stationTable()->cellForRow({0, 1});
        ASSERT_TRUE(row);
        waitIdle();
        ASSERT_TRUE(click(row));
        EXPECT_EQ(opened, screen->stationList().at(1));
        EXPECT_TRUE(fromList);
        settle("40007", 2);
        const QJsonObject sent = fake.commands("40007").last().json;
        // Unlike the paged car list, this request sends state "0" for the staff card as well, and
        // has paging "2" with neither page index, page size nor distance. The card type therefore
        // shows only in which cars are kept from the answer.
        EXPECT_EQ(sent, (QJsonObject{{"cmd", "40007"},
                                     {"state", "0"},
                                     {"paging", "2"},
                                     {"stationId", "S1-1"},
                                     {"isInStation", "1"},
                                     {"lng", "118.784000"},
                                     {"lat", "32.066000"}}));
        ASSERT_TRUE(waitUntil([&] { return !screen->carInStationList().isEmpty(); }));
        QStringList vins;
        for (const auto& car : screen->carInStationList())
            vins << car->vin();
        EXPECT_EQ(vins, c.kept);
        // Counts start over for the next case, where request 1 is again the first load and request
        // 2 the station's.
        fake.clearRequests();
    }
}

TEST_F(MainViewLifetimeTest, AFailedCarsAtAStationRequestToastsItsMessage) {
    stationCars = Reply::fail("站点不存在");
    build();
    firstLoad();
    flip();
    showStations();
    waitIdle();
    ASSERT_TRUE(click(stationTable()->cellForRow({0, 0})));
    // The first 40007 is the ordinary car list, which loads normally; the second is the one for
    // the station and is the one that fails.
    settle("40007", 2);
    EXPECT_EQ(toasts(), QStringList{"站点不存在"});
    EXPECT_TRUE(screen->carInStationList().isEmpty());
}

} // namespace
