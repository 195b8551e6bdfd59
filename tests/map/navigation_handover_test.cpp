// The navigation hand-over on the fixture's streets: it plans from the
// member's last fix to the destination, shows the guidance screen, and returns
// to the root of its stack when the plan fails or the guidance is left;
// leaving it first opens nothing, and unknown positions push nothing.
#include <gtest/gtest.h>

#include "Ui.h"
#include "app/core/AppDelegate.h"
#include "app/core/KVRBaseViewController.h"
#include "map/KVRMapNavigationViewController.h"
#include "platform/Clock.h"
#include "platform/DrivingGuidanceViewController.h"
#include "platform/LocationService.h"
#include "platform/NavigationController.h"
#include "platform/Widgets.h"
#include "platform/Window.h"
#include "tests/platform/StreetsFixture.h"

using namespace kvr;
using namespace kvr::test;

namespace {

QString text(double v) {
    return QString::number(v, 'f', 7);
}

class NavigationHandOverTest : public testing::Test {
protected:
    void SetUp() override {
        RoadGraph::setShared(std::make_shared<const RoadGraph>(fixtureStreets()));
        LocationService::useScriptedFixes();
        root = new KVRMyBaseViewController;
        nav = new NavigationController(root);
        window()->setRootViewController(nav);
        // The screen that opened the hand-over sits between it and the root.
        opener = new KVRMyBaseViewController;
        nav->pushViewController(opener, false);
        standAt(at(200, 300));
        processEvents();
        clearToasts();
    }
    void TearDown() override { RoadGraph::setShared(nullptr); }

    static void standAt(const GeoCoord& where) {
        AppDelegate::shared()->bmkUserLocation = UserLocation{where, std::nullopt, Clock::now()};
    }
    KVRMapNavigationViewController* pushTo(const GeoCoord& destination) {
        return KVRMapNavigationViewController::push(nav, text(destination.lat), text(destination.lng));
    }

    KVRMyBaseViewController* root = nullptr;
    KVRMyBaseViewController* opener = nullptr;
    NavigationController* nav = nullptr;
};

} // namespace

TEST_F(NavigationHandOverTest, PlansADriveFromTheFixAndShowsTheGuidance) {
    QPointer<KVRMapNavigationViewController> screen = pushTo(at(200, 0));
    ASSERT_TRUE(screen);
    EXPECT_EQ(nav->topViewController(), screen.data());
    EXPECT_EQ(screen->shownTitle(), "充电桩导航");
    EXPECT_LT(apart(screen->startPoint(), at(200, 300)), 0.1);
    EXPECT_LT(apart(screen->endPoint(), at(200, 0)), 0.1);
    EXPECT_TRUE(screen->navigationService()->isPlanning()) << "the plan answers later";

    ASSERT_TRUE(waitUntil([&] { return qobject_cast<DrivingGuidanceViewController*>(nav->topViewController()); }));
    // Longitude as x and latitude as y reach the right ends; by car the
    // one-way lane is not taken, so the way runs round the block.
    const std::optional<Route> route = screen->navigationService()->route();
    ASSERT_TRUE(route);
    EXPECT_LT(apart(route->start, at(200, 300)), 1);
    EXPECT_LT(apart(route->terminal, at(200, 0)), 1);
    EXPECT_NEAR(route->metres, 700, 2);
    EXPECT_TRUE(toasts().isEmpty());

    // Leaving the guidance goes to the root, not back to the hand-over.
    auto* guidance = qobject_cast<DrivingGuidanceViewController*>(nav->topViewController());
    ASSERT_TRUE(click(guidance->exitButton()));
    ASSERT_TRUE(waitUntil([&] { return nav->viewControllers().size() == 1; }));
    EXPECT_EQ(nav->topViewController(), root);
}

TEST_F(NavigationHandOverTest, AFailedPlanToastsItsMessageAndReturnsToTheRoot) {
    ASSERT_TRUE(pushTo(at(200, -900)));
    ASSERT_TRUE(waitUntil([] { return !toasts().isEmpty(); }));
    EXPECT_EQ(toasts(), QStringList{"起点或终点附近没有道路"});
    ASSERT_TRUE(waitUntil([&] { return nav->viewControllers().size() == 1; }));
    EXPECT_EQ(nav->topViewController(), root);
}

TEST_F(NavigationHandOverTest, LeavingBeforeThePlanAnswersOpensNothing) {
    QPointer<KVRMapNavigationViewController> screen = pushTo(at(200, 0));
    ASSERT_TRUE(screen);
    ASSERT_TRUE(click(screen->naviBackButton()));
    processEvents(200);
    EXPECT_EQ(nav->topViewController(), opener);
    EXPECT_EQ(nav->viewControllers().size(), 2);
    EXPECT_TRUE(toasts().isEmpty());
    EXPECT_FALSE(screen) << "the popped screen is gone";
}

TEST_F(NavigationHandOverTest, UnknownPositionsPushNothing) {
    const GeoCoord there = at(200, 0);
    const struct {
        const char* what;
        bool fix;
        QString lat, lng, toast;
    } cases[] = {
        {"no fix yet", false, text(there.lat), text(there.lng), "还没有获取到您的位置，请稍候"},
        {"no latitude", true, "", text(there.lng), "目的地位置不明，无法导航"},
        {"a longitude that is not a number", true, text(there.lat), "东经118", "目的地位置不明，无法导航"},
        {"a latitude beyond the pole", true, "95.5", text(there.lng), "目的地位置不明，无法导航"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        clearToasts();
        if (c.fix)
            standAt(at(200, 300));
        else
            AppDelegate::shared()->bmkUserLocation.reset();
        EXPECT_EQ(KVRMapNavigationViewController::push(nav, c.lat, c.lng), nullptr);
        processEvents(50);
        EXPECT_EQ(toasts(), QStringList{c.toast});
        EXPECT_EQ(nav->topViewController(), opener);
    }
}
