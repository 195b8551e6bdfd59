// Driving navigation: plans through the route search, answers later or not
// at all once cancelled, and the guidance screen it pushes (banner, speech,
// re-plans, leaving) on the fixture's streets (StreetsFixture.h).
#include <gtest/gtest.h>

#include <QLabel>
#include <QSignalSpy>

#include "StreetsFixture.h"
#include "Ui.h"
#include "platform/Clock.h"
#include "platform/DrivingGuidanceViewController.h"
#include "platform/LocationService.h"
#include "platform/NavigationController.h"
#include "platform/NavigationService.h"
#include "platform/Speech.h"
#include "platform/Widgets.h"
#include "platform/Window.h"

using namespace kvr;
using namespace kvr::test;

namespace {

// Converts fixture east/north offsets into a plan node. Longitude goes into the first field, and
// the swapped case in the failure test relies on that order.
RoutePlanNode node(double east, double north) {
    const GeoCoord c = at(east, north);
    return {c.lng, c.lat, 1};
}

class NavigationTest : public testing::Test {
protected:
    // Runs after the service member is constructed but before any plan, so the street graph is
    // shared in time for every search.
    void SetUp() override {
        RoadGraph::setShared(std::make_shared<const RoadGraph>(fixtureStreets()));
        LocationService::useScriptedFixes();
    }

    // Plans from (200,300) to (200,0): by car round the one-way lane.
    void planAroundTheBlock() {
        // The spy must be connected before plan() is called. wait() only succeeds on a signal that
        // arrives while it is waiting, which works because the answer never comes inside the call.
        QSignalSpy finished(&service, &NavigationService::planFinished);
        service.plan(node(200, 300), node(200, 0));
        // A failed assertion here leaves only this helper; the calling test carries on and then
        // stops at its own check of the screen.
        ASSERT_TRUE(finished.wait(5000));
    }

    // Sets root, so it has to run before a test passes root to showGuidance().
    NavigationController* openStack() {
        root = new ViewController;
        auto* nav = new NavigationController(root);
        window()->setRootViewController(nav);
        processEvents();
        return nav;
    }

    static void fixAt(double east, double north) {
        // The fix carries the current Clock time, so the time passed between two calls is part of
        // what the guidance sees.
        LocationService::injectFix(LocationFix{at(east, north), std::nullopt, Clock::now()});
        processEvents();
    }

    NavigationService service;
    ViewController* root = nullptr;
};

} // namespace

TEST_F(NavigationTest, NodesAreLongitudeThenLatitudeStartThenEnd) {
    QSignalSpy finished(&service, &NavigationService::planFinished), failed(&service, &NavigationService::planFailed);
    service.plan(node(200, 300), node(200, 0));
    EXPECT_TRUE(service.isPlanning());
    EXPECT_EQ(finished.size(), 0) << "never inside the call";
    processEvents();
    ASSERT_EQ(finished.size(), 1);
    EXPECT_EQ(failed.size(), 0);
    ASSERT_TRUE(service.route());
    EXPECT_LT(apart(service.route()->start, at(200, 300)), 1);
    EXPECT_LT(apart(service.route()->terminal, at(200, 0)), 1);
    // A driving route: round the block, not down the one-way lane.
    EXPECT_NEAR(service.route()->metres, 700, 2);
}

TEST_F(NavigationTest, PlansThatCannotBeMadeFailWithAMessage) {
    struct Case {
        const char* name;
        RoutePlanNode start, end;
        QString message;
    };
    const GeoCoord c = at(200, 0);
    const QList<Case> cases{
        {"latitude and longitude swapped", {c.lat, c.lng, 1}, node(200, 300), QStringLiteral("起点或终点附近没有道路")},
        {"a destination far from any road", node(200, 300), node(200, -900), QStringLiteral("起点或终点附近没有道路")},
        {"no roads between them", node(200, 300), node(100, 600), QStringLiteral("未找到可行驶的路线")},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        // Fresh spies start each case at zero, while the shared service shows that one failure
        // does not spoil the next plan.
        QSignalSpy finished(&service, &NavigationService::planFinished),
            failed(&service, &NavigationService::planFailed);
        service.plan(k.start, k.end);
        processEvents();
        EXPECT_EQ(finished.size(), 0);
        ASSERT_EQ(failed.size(), 1);
        // The message is the signal's first argument. The third case has its own text because both
        // ends lie near a road and only the connection is missing.
        EXPECT_EQ(failed.at(0).at(0).toString(), k.message);
        EXPECT_FALSE(service.route());
        EXPECT_FALSE(service.isPlanning());
    }
}

TEST_F(NavigationTest, ACancelledOrReplacedPlanAnswersNothing) {
    QSignalSpy finished(&service, &NavigationService::planFinished), failed(&service, &NavigationService::planFailed);
    service.plan(node(200, 300), node(200, 0));
    service.cancel();
    EXPECT_FALSE(service.isPlanning());
    processEvents(50);
    EXPECT_EQ(finished.size() + failed.size(), 0);
    EXPECT_FALSE(service.route());

    // This plan is chosen to fail, so an answer leaking from it would show up in the failed count.
    service.plan(node(200, 300), node(200, -900)); // would fail
    service.plan(node(0, 0), node(450, 0));
    processEvents(50);
    EXPECT_EQ(failed.size(), 0);
    // The spy has counted since the start of the test, so one signal also rules out a late answer
    // from the cancelled plan.
    ASSERT_EQ(finished.size(), 1);
    EXPECT_LT(apart(service.route()->terminal, at(450, 0)), 1);
}

TEST_F(NavigationTest, GuidanceScreenReportsLeavingHoweverItLeaves) {
    NavigationController* nav = openStack();
    planAroundTheBlock();
    QSignalSpy left(&service, &NavigationService::guidanceLeft);

    auto* screen = qobject_cast<DrivingGuidanceViewController*>(service.showGuidance(root));
    ASSERT_TRUE(screen);
    processEvents();
    EXPECT_EQ(nav->topViewController(), screen);
    EXPECT_TRUE(nav->isNavigationBarHidden());
    ASSERT_TRUE(click(screen->exitButton()));
    processEvents();
    // Exactly one: the button press and the pop it causes must not both report.
    EXPECT_EQ(left.size(), 1);
    EXPECT_EQ(nav->topViewController(), root);

    // Again, left by the stack's own back instead.
    auto* again = service.showGuidance(root);
    processEvents();
    nav->popViewController(false);
    processEvents();
    // The count is cumulative, one for each departure. The second screen needed no new plan, so
    // leaving guidance keeps the route.
    EXPECT_EQ(left.size(), 2);
    // Only the pointer's value is tested; the controller is not used once popped.
    EXPECT_EQ(again == nullptr, false);

    // Nothing to show without a route or a stack.
    NavigationService fresh;
    // Here root is on a stack and the route is missing; the next check has the route but a
    // controller on no stack.
    EXPECT_EQ(fresh.showGuidance(root), nullptr);
    EXPECT_EQ(service.showGuidance(new ViewController(window())), nullptr);
}

TEST_F(NavigationTest, GuidanceScreenGuidesSpeaksAndReplansByCar) {
    openStack();
    planAroundTheBlock();
    // Connected before the screen opens, so the opening phrase is counted too.
    QSignalSpy spoken(Speech::instance(), &Speech::started);
    auto* screen = qobject_cast<DrivingGuidanceViewController*>(service.showGuidance(root));
    ASSERT_TRUE(screen);
    processEvents();
    EXPECT_EQ(screen->mapView()->tracking(), MapView::Tracking::Follow);

    // Returns what was spoken since the last call and empties the spy, so each check sees only new
    // phrases.
    auto said = [&] {
        QStringList out;
        for (const auto& s : spoken)
            out.append(s.at(0).toString());
        spoken.clear();
        return out;
    };

    fixAt(200, 300);
    EXPECT_EQ(said(), QStringList{QStringLiteral("从起点向西出发，进入北街")});
    fixAt(100, 300);
    // From (100,300) the corner at (0,300) is 100 metres ahead.
    EXPECT_EQ(screen->banner()->text(), QStringLiteral("距离下个路口 100 米"));
    said(); // a point of the route passed repeats the banner

    // Off the route inside the first step's corridor: told once, a new driving
    // route from here two seconds later.
    fixAt(100, 360);
    EXPECT_EQ(said(), QStringList{QStringLiteral("您已偏离路线，正在为您重新规划路线")});
    advance(1000);
    fixAt(100, 362);
    EXPECT_TRUE(said().isEmpty());
    advance(1000);
    fixAt(100, 363);
    // The new plan answers later, so this polls. The old route began at (200,300), 100 metres
    // away, so the condition holds only once the steps are replaced.
    ASSERT_TRUE(waitUntil([&] { return apart(screen->engine().steps().first().entrance, at(100, 300)) < 1; }))
        << "the new route starts where the member joins the road";

    // Along the rest of the route to the destination.
    for (const QPointF p : {QPointF(100, 300), QPointF(0, 300), QPointF(0, 150), QPointF(0, 0), QPointF(100, 0)})
        fixAt(p.x(), p.y());
    // Drops the phrases of the drive so that the arrival is checked alone.
    said();
    // Five metres short of the destination at (200,0) already counts as arriving.
    fixAt(195, 0);
    EXPECT_EQ(screen->banner()->text(), QStringLiteral("到达目的地 导航结束"));
    EXPECT_TRUE(said().contains(QStringLiteral("到达目的地 导航结束")));
    EXPECT_TRUE(screen->engine().steps().isEmpty());
}
