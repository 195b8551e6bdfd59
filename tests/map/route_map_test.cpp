// The route map on the fixture's streets (tests/platform/StreetsFixture.h)
// with scripted fixes and the manual clock: one search in one-fix mode, the
// driving markers, waiting for a first fix, guidance with its prompts and a
// re-plan that replaces the route, following after a pan, and leaving, after
// which nothing reaches the screen.
#include <gtest/gtest.h>

#include <QLabel>
#include <QSignalSpy>

#include "ServiceTest.h"
#include "app/core/KVRBaseViewController.h"
#include "map/KVRMapViewController.h"
#include "platform/Clock.h"
#include "platform/LocationService.h"
#include "platform/NavigationController.h"
#include "platform/Speech.h"
#include "rental/KVRAppointmentMapCell.h"
#include "tests/platform/StreetsFixture.h"

using namespace kvr;
using namespace kvr::test;

namespace {

// Holds one map at a time in `map`, with `spoken` collecting every prompt. Tests push a map, feed
// it fixes and compare positions given as east and north offsets through at().
class RouteMapTest : public ServiceTest {
protected:
    void SetUp() override {
        ServiceTest::SetUp();
        signIn();
        // Must be in place before a map searches. The graph is shared by the whole process, so
        // TearDown() takes it away again.
        RoadGraph::setShared(std::make_shared<const RoadGraph>(fixtureStreets()));
        LocationService::useScriptedFixes();
        QObject::connect(Speech::instance(), &Speech::started, &ctx, [this](const QString& t) { spoken << t; });
        nav = new NavigationController(new KVRMyBaseViewController);
        window()->setRootViewController(nav);
        // Gives the maps an ordinary page to lie on, so that popping one returns to a page below
        // it.
        nav->pushViewController(new KVRMyBaseViewController, false);
        processEvents();
    }
    void TearDown() override {
        RoadGraph::setShared(nullptr);
        ServiceTest::TearDown();
    }

    // Sets every property before the controller is pushed, so the map's first layout and region
    // already know the mode and both ends. Pass std::nullopt as `start` for a member without a
    // position; leaving it out starts at (0, 0).
    KVRMapViewController* push(const GeoCoord& end, bool guidance, bool drive,
                               std::optional<GeoCoord> start = at(0, 0)) {
        map = new KVRMapViewController;
        map->setTitleLabStr(guidance ? "步行导航" : "车辆位置");
        map->setStartPoint(start);
        map->setEndPoint(end);
        map->setIsUpdateUserLoc(guidance);
        map->setIsDrive(drive);
        nav->pushViewController(map, false);
        processEvents();
        return map;
    }
    // A fix delivered, without letting a search it starts answer yet.
    static void injectAt(double east, double north) {
        // The time comes from the same clock that advance() moves, so fixes and the re-plan delay
        // agree on what time it is.
        LocationService::injectFix(LocationFix{at(east, north), std::nullopt, Clock::now()});
    }
    // Handles events after the fix, giving prompts and a search result the chance to arrive. Use
    // injectAt() where the search must still be pending.
    static void fixAt(double east, double north) {
        injectAt(east, north);
        processEvents();
    }
    // A mark that is not set, or that the view no longer knows, gives the coordinate 0, 0, so a
    // test can measure a distance without unwrapping an optional that may be empty.
    GeoCoord markAt(const std::optional<MapView::MarkId>& id) {
        const auto p = id ? map->mapView()->markPosition(*id) : std::nullopt;
        return p.value_or(GeoCoord{0, 0});
    }
    // A drawn route is one overlay and two marks. Results come later than the fix, hence the wait.
    // It cannot detect a re-plan, because the old route has the same counts.
    bool routeShown() {
        return waitUntil([&] { return map->mapView()->overlayCount() == 1 && map->mapView()->markCount() == 2; });
    }
    // Hands over the prompts and forgets them, so each call shows what was said since the previous
    // one. Some tests call it just to discard.
    QStringList said() {
        QStringList out = spoken;
        spoken.clear();
        return out;
    }

    // Both pointers turn null when their object is deleted, which the leaving test relies on after
    // it pops the map.
    QPointer<NavigationController> nav;
    QPointer<KVRMapViewController> map;
    QObject ctx;
    QStringList spoken;
};

} // namespace

TEST_F(RouteMapTest, OneFixModeSearchesOnceFromTheFirstFixAndStopsListening) {
    push(at(450, 0), false, false);
    EXPECT_FALSE(map->banner());
    EXPECT_FALSE(map->card());
    EXPECT_TRUE(map->isLocating());
    // The fix lies 5 beside the road on purpose. The route's start must move to (100, 0) on the
    // road, while the member's dot stays at the true (100, 5).
    fixAt(100, 5);
    EXPECT_FALSE(map->isLocating());
    EXPECT_EQ(map->searchCount(), 1);
    ASSERT_TRUE(routeShown());
    EXPECT_LT(apart(markAt(map->startMark()), at(100, 0)), 1) << "the start joins the road";
    EXPECT_LT(apart(markAt(map->endMark()), at(450, 0)), 1);
    ASSERT_TRUE(map->mapView()->userLocation());
    EXPECT_LT(apart(map->mapView()->userLocation()->coord, at(100, 5)), 0.01);
    EXPECT_LT(apart(map->mapView()->center(), at(100, 0)), 1) << "centred on the route's start";

    // A later fix 200 further on must change nothing: no second search, and the dot still at the
    // first fix.
    fixAt(300, 0);
    processEvents(20);
    EXPECT_EQ(map->searchCount(), 1);
    EXPECT_LT(apart(map->mapView()->userLocation()->coord, at(100, 5)), 0.01);
    EXPECT_TRUE(spoken.isEmpty());
}

// The first region (0.01 degrees about the start) stays while the route's far
// end shows in it; a farther end widens it just enough for both ends and their
// pictures, on foot and by car.
TEST_F(RouteMapTest, OneFixRegionWidensOnlyForAFarEndAndJustEnough) {
    // Replaces the streets from SetUp() with longer ones before any map is pushed. The roads meet
    // at shared points, so the far route runs 3000 east along the first and then 2500 north along
    // the second.
    RoadGraph::setShared(std::make_shared<const RoadGraph>(QList<Road>{
        street("长街", {{0, 0}, {450, 0}, {3000, 0}}),
        street("远巷", {{3000, 0}, {3000, 2500}}),
        street("近巷", {{450, 0}, {450, 300}}),
    }));
    const struct {
        const char* name;
        GeoCoord end;
        bool drive;
        bool widens;
    } cases[] = {
        {"near, on foot", at(300, 0), false, false},
        {"far, on foot", at(3000, 2500), false, true},
        {"far east, by car", at(3000, 0), true, true},
        {"near, by car", at(250, 0), true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        push(c.end, false, c.drive);
        MapView* view = map->mapView();
        fixAt(0, 0);
        ASSERT_TRUE(routeShown());
        const MapRegion shown = view->region();
        const QPointF start = view->pointForCoord(markAt(map->startMark()));
        const QPointF end = view->pointForCoord(markAt(map->endMark()));
        // Leaves 30 pixels free on every side, so that a mark's picture fits and not just its
        // point.
        const QRectF room = QRectF(view->rect()).adjusted(30, 30, -30, -30);
        EXPECT_TRUE(room.contains(start)) << start.x() << "," << start.y();
        EXPECT_TRUE(room.contains(end)) << end.x() << "," << end.y();
        EXPECT_GE(view->mapTo(window(), QPoint(0, 0)).y(), 64) << "below the title bar";
        if (!c.widens) {
            // The view need not be square, so one span may be larger than asked for. The smaller
            // one tells whether the first region is still in place.
            EXPECT_NEAR(std::min(shown.latSpan, shown.lngSpan), 0.01, 0.0005) << "the first region";
            EXPECT_LT(apart(view->center(), markAt(map->startMark())), 1) << "still about the start";
        } else {
            EXPECT_GT(std::min(shown.latSpan, shown.lngSpan), 0.015) << "wider than the first region";
            // Just enough: the ends stand near the margins along the longer way.
            const double across = std::abs(end.x() - start.x()) / (view->width() - 80.0);
            const double down = std::abs(end.y() - start.y()) / (view->height() - 80.0);
            // The larger ratio counts, as only the tighter direction limits the zoom. The 80
            // allows for 40 pixels at each edge: in a view 400 wide, ends 300 apart give 300 / 320
            // = 0.94 and pass, while 280 apart give 0.875 and mean the region was widened too far.
            EXPECT_GT(std::max(across, down), 0.9);
        }
        // Returns to the page below, so that the next case starts with a new map and its own first
        // region.
        nav->popViewController(false);
        processEvents();
    }
}

TEST_F(RouteMapTest, ADrivingRouteMarksItsStartAndTheDestinationAndNeverSpeaks) {
    // Down the one-way lane is not allowed: round the block instead.
    push(at(210, -20), false, true, at(200, 300));
    fixAt(200, 300);
    ASSERT_TRUE(routeShown());
    EXPECT_LT(apart(markAt(map->startMark()), at(200, 300)), 1);
    // The tolerance is much tighter than for the start mark, since this mark has to stand on the
    // given coordinate and not on a point computed on a road.
    EXPECT_LT(apart(markAt(map->endMark()), at(210, -20)), 0.01) << "the destination itself, not its road";
    EXPECT_LT(apart(map->mapView()->center(), at(200, 300)), 1);
    EXPECT_FALSE(map->banner());
    // Driving also works from one fix: moving on to (100, 300) starts no new search.
    fixAt(100, 300);
    processEvents(20);
    EXPECT_EQ(map->searchCount(), 1);
    EXPECT_TRUE(spoken.isEmpty());
}

TEST_F(RouteMapTest, ADestinationFarFromTheRoadsLeavesTheMapWithoutRoute) {
    push(at(200, -900), false, false);
    fixAt(0, 0);
    // There is no route to wait for, so the test gives a late result time to arrive before it
    // counts.
    processEvents(50);
    EXPECT_EQ(map->searchCount(), 1);
    // Not even the destination is marked alone: a failed search leaves neither marks nor overlay.
    EXPECT_EQ(map->mapView()->markCount(), 0);
    EXPECT_EQ(map->mapView()->overlayCount(), 0);
}

TEST_F(RouteMapTest, WithoutAFixTheFirstRegionWaitsForOne) {
    // Guidance without a start. Until a fix comes there is nothing to centre on and nothing to
    // search from.
    push(at(450, 0), true, false, std::nullopt);
    processEvents(20);
    EXPECT_EQ(map->searchCount(), 0);
    EXPECT_GT(apart(map->mapView()->center(), at(0, 300)), 1000) << "not placed anywhere near yet";
    // One fix does both jobs: it places the first region and starts the first search.
    fixAt(0, 300);
    EXPECT_LT(apart(map->mapView()->center(), at(0, 300)), 5);
    EXPECT_EQ(map->searchCount(), 1);
}

TEST_F(RouteMapTest, GuidanceSpeaksTheEntranceAndArrivesOnce) {
    push(at(450, 0), true, false);
    EXPECT_EQ(map->mapView()->tracking(), MapView::Tracking::Follow);
    EXPECT_TRUE(map->mapView()->showsUserLocation());
    fixAt(0, 0);
    // The first fix only starts the search. Prompts need the finished route, so the entrance is
    // spoken at the next fix, (0, 2).
    ASSERT_TRUE(routeShown());
    // first() on an empty list is undefined, so the test stops here if the route brought no steps.
    ASSERT_FALSE(map->engine().steps().isEmpty());
    fixAt(0, 2);
    const QString entrance = map->engine().steps().first().entranceInstruction;
    EXPECT_EQ(said(), QStringList{entrance});
    EXPECT_EQ(map->banner()->text(), entrance);

    // Fixes from 30 to 420 in steps of 30, all short of the destination at 450, so arrival cannot
    // be announced during the walk.
    for (double east = 30; east < 440; east += 30)
        fixAt(east, 1);
    EXPECT_TRUE(map->banner()->text().startsWith("距离车辆 ")) << map->banner()->text().toStdString();
    // Discards the prompts of the walk, so the count below covers the last two fixes alone.
    said();
    fixAt(445, 0);
    fixAt(447, 0);
    // Both fixes are close enough to count as arrived, 5 and 3 from the end, but the announcement
    // may come only once. The steps are emptied on arrival, so a repeat has no route left to come
    // from.
    EXPECT_EQ(said().count("到达车辆位置 导航结束"), 1);
    EXPECT_EQ(map->banner()->text(), "到达车辆位置 导航结束");
    EXPECT_TRUE(map->engine().steps().isEmpty());
    EXPECT_TRUE(map->isLocating()) << "guidance keeps listening after arrival";
}

TEST_F(RouteMapTest, LeavingTheRouteReplansTwoSecondsLaterAndTheNewRouteReplacesTheOld) {
    push(at(450, 0), true, false);
    fixAt(0, 0);
    ASSERT_TRUE(routeShown());
    said();

    // Beside the road, still inside the step's corridor, near its entrance.
    fixAt(60, 40);
    // One fix 40 beside the road brings both prompts in this order, and the banner keeps the later
    // one.
    EXPECT_EQ(said(), (QStringList{"请行驶至规划路径上", "您已偏离路线，正在为您重新规划路线"}));
    EXPECT_EQ(map->banner()->text(), "您已偏离路线，正在为您重新规划路线");
    // Two advances of 1000 make up the two seconds. The fix in between must stay silent and start
    // no search, which shows that the delay runs from the first deviation and that repeated ones
    // are not announced again.
    advance(1000);
    fixAt(60, 41);
    EXPECT_TRUE(said().isEmpty()) << "one deviation, one set of prompts";
    EXPECT_EQ(map->searchCount(), 1);
    advance(1000);
    fixAt(60, 40);
    EXPECT_EQ(map->searchCount(), 2);
    // Waits for the start mark to reach (60, 0), the point on the road nearest the member.
    // Counting marks would not do, as the old route had two as well.
    ASSERT_TRUE(waitUntil([&] { return apart(markAt(map->startMark()), at(60, 0)) < 1; }));
    // Still two marks and one overlay, so the old route was removed and not drawn over.
    EXPECT_EQ(map->mapView()->markCount(), 2);
    EXPECT_EQ(map->mapView()->overlayCount(), 1);
    // The guidance engine must have switched too; otherwise prompts would follow a route that is
    // no longer on the map.
    EXPECT_LT(apart(map->engine().steps().first().entrance, at(60, 0)), 1);
}

TEST_F(RouteMapTest, OutsideTheStepsCorridorNothingIsSaidOrReplanned) {
    push(at(450, 0), true, false);
    fixAt(0, 0);
    ASSERT_TRUE(routeShown());
    said();
    fixAt(0, 500);
    // Longer than the two-second delay of a re-plan, so one wrongly scheduled by the first far fix
    // would show at the next.
    advance(3000);
    fixAt(0, 501);
    EXPECT_TRUE(said().isEmpty());
    EXPECT_EQ(map->searchCount(), 1);
}

TEST_F(RouteMapTest, FollowingResumesAfterThePanWithoutLooping) {
    push(at(450, 0), true, false);
    fixAt(0, 0);
    // Created after the route is drawn, so it counts only the changes caused by the drag and by
    // following again.
    QSignalSpy changes(map->mapView(), &MapView::regionChanged);
    ASSERT_TRUE(drag(map->mapView(), {180, 300}, {60, 200}));
    processEvents(20);
    EXPECT_EQ(map->mapView()->tracking(), MapView::Tracking::Follow);
    // Following moves the region as well. If that move were taken for another pan, the two would
    // set each other off without end, and the small limit catches it.
    EXPECT_LT(changes.size(), 5);
    fixAt(30, 0);
    EXPECT_LT(apart(map->mapView()->center(), at(30, 0)), 1) << "the map follows the member again";
}

TEST_F(RouteMapTest, LeavingSaysThanksAndNothingReachesTheScreenAfterwards) {
    const struct {
        const char* name;
        bool guidance;
        QStringList farewell;
    } cases[] = {{"guidance", true, {"谢谢使用！"}}, {"one fix", false, {}}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        push(at(450, 0), c.guidance, false);
        // Uses injectAt() so that the map is left while its result is still on the way.
        injectAt(0, 0); // its search has not answered yet
        ASSERT_EQ(map->searchCount(), 1);
        spoken.clear();
        QPointer<MapView> mapView = map->mapView();
        nav->popViewController(false);
        // Checked before events are handled again, so the farewell has to be spoken during the pop
        // itself. One-fix mode leaves in silence.
        EXPECT_EQ(said(), c.farewell);
        // The controller may already be deleted after the pop. If it is still alive, it must have
        // stopped listening, and a new fix must start no further search.
        if (map) {
            EXPECT_FALSE(map->isLocating());
            injectAt(60, 40);
            EXPECT_EQ(map->searchCount(), 1);
        }
        processEvents(50);
        // Passes when the view is gone as well as when it is still there without marks.
        EXPECT_TRUE(!mapView || mapView->markCount() == 0) << "the late result draws nothing";
        EXPECT_TRUE(said().isEmpty());
    }
}

TEST_F(RouteMapTest, GuidanceLaysOutTheBannerAndTheCardUnderTheMap) {
    push(at(450, 0), true, false);
    const int h = map->height();
    // The 144 is the 64 above the map plus the 80 of the card. With a height of 667 the map is 523
    // high and ends at 587, exactly where the card begins. The banner takes no space of its own:
    // it lies over the map's top 55 pixels.
    EXPECT_EQ(map->mapView()->geometry(), QRect(0, 64, map->width(), h - 144));
    EXPECT_EQ(map->banner()->geometry(), QRect(0, 64, map->width(), 55));
    ASSERT_TRUE(map->card());
    EXPECT_EQ(map->card()->geometry(), QRect(0, h - 80, map->width(), 80));

    push(at(450, 0), false, true);
    // Without guidance there is no card, so the map reaches down to the bottom edge.
    EXPECT_EQ(map->mapView()->geometry(), QRect(0, 64, map->width(), map->height() - 64));
}
