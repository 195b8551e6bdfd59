// The two base screens in real navigation stacks: back arrows, the bar's
// look, swipe-back, and the own title bar of the pushed member screens.
#include <gtest/gtest.h>

#include "ServiceTest.h"
#include "Watchers.h"
#include "app/core/KVRBaseViewController.h"
#include "app/account/KVRLoginViewController.h"
#include "platform/NavigationBar.h"
#include "platform/NavigationController.h"
#include "platform/Widgets.h"

using namespace kvr;
using namespace kvr::test;

namespace {

// Every test here starts from the same stack: the login screen is the root of a navigation
// controller, which is the window's root. Tests push further screens on it, drive them by clicks,
// swipes or drags, then wait until the controller reports the expected top screen. The two members
// are QPointers, so they turn null if a widget dies during a test and never dangle.
class BaseScreensTest : public ServiceTest {
protected:
    void SetUp() override {
        // The base fixture is set up first; the stack below is built on top of it.
        ServiceTest::SetUp();
        login = new KVRLoginViewController;
        nav = new NavigationController(login);
        window()->setRootViewController(nav);
    }
    QPointer<KVRLoginViewController> login;
    QPointer<NavigationController> nav;
};

TEST_F(BaseScreensTest, OnlyScreensAfterTheFirstHaveABackArrowAndItPops) {
    EXPECT_FALSE(login->backButton());
    EXPECT_FALSE(login->navigationItem().leftItem);
    EXPECT_EQ(pixelAt(login, QPoint(5, 5)), Colors::background());

    auto* pushed = new KVRBaseViewController;
    nav->pushViewController(pushed, false);
    // Fatal on purpose: the lines below dereference the button.
    ASSERT_TRUE(pushed->backButton());
    EXPECT_EQ(pushed->navigationItem().leftItem.data(), pushed->backButton());
    EXPECT_TRUE(pushed->navigationItem().hidesBackButton);
    EXPECT_EQ(pushed->backButton()->imageName(), "nav_back");
    EXPECT_EQ(pushed->backButton()->size(), QSize(22, 22));

    NavigationBar* bar = nav->navigationBar();
    EXPECT_EQ(bar->barTintColor(), Colors::green());
    EXPECT_FALSE(bar->isTranslucent());
    EXPECT_TRUE(bar->isShadowHidden());
    EXPECT_EQ(bar->titleLabel()->palette().color(QPalette::WindowText), QColor(Qt::white));
    EXPECT_TRUE(bar->titleLabel()->font().bold());

    click(pushed->backButton());
    ASSERT_TRUE(waitUntil([&] { return nav->topViewController() == login; }));
}

TEST_F(BaseScreensTest, ScreensPushedAndPoppedTwoHundredTimesLeaveNoWidgetOrObjectBehind) {
    // One visit: open a screen through the named widget, then leave by its back arrow. The ASSERT
    // macros return from this lambda alone, so a caller that must stop has to ask
    // HasFatalFailure().
    auto round = [&](const char* opener) {
        ASSERT_TRUE(click(byName<QWidget>(opener)));
        ASSERT_TRUE(waitUntil([&] { return nav->topViewController() != login; }));
        auto* top = qobject_cast<KVRBaseViewController*>(nav->topViewController());
        ASSERT_TRUE(top && top->backButton());
        ASSERT_TRUE(click(top->backButton()));
        ASSERT_TRUE(waitUntil([&] { return nav->topViewController() == login; }));
    };
    // 注册 in the bar, 忘记密码 on the screen.
    const char* openers[] = {"registerBut", "forgetBut"};
    // One visit to both screens before the baseline is taken, so that whatever is created once on
    // first use is already in the count and does not look like a leak.
    for (const char* o : openers)
        round(o);
    const LiveObjects before = liveObjects();
    for (int i = 0; i < 200; ++i) {
        SCOPED_TRACE(i);
        // Alternates the openers, which gives 100 visits to each screen.
        round(openers[i % 2]);
        if (HasFatalFailure())
            return;
    }
    EXPECT_EQ(liveObjects(), before);
}

TEST_F(BaseScreensTest, SwipingFromTheEdgePopsEveryScreenButTheFirst) {
    EXPECT_FALSE(nav->handleEdgeSwipe());
    EXPECT_EQ(nav->topViewController(), login.data());
    auto* pushed = new KVRBaseViewController;
    nav->pushViewController(pushed, false);
    // Lets the push settle before the swipe is tried.
    processEvents(20);
    EXPECT_TRUE(nav->handleEdgeSwipe());
    ASSERT_TRUE(waitUntil([&] { return nav->topViewController() == login; }));
    // Back on the first screen the swipe is refused again, so the answer follows the stack and not
    // an earlier swipe.
    EXPECT_FALSE(nav->handleEdgeSwipe());
    EXPECT_EQ(nav->viewControllers().size(), 1);
}

TEST_F(BaseScreensTest, OnlyARightwardDragFromTheEdgeStripPops) {
    // Drags at mid height, in points of the screen (as wide as the window).
    const struct {
        const char* name;
        int fromX, toX;
        bool pops;
    } cases[] = {
        {"long drag from the edge", 2, 300, true},
        {"from the strip's last point, over a quarter of the width", 11, 106, true},
        {"under a quarter of the width", 2, 90, false},
        {"from just beside the strip", 12, 300, false},
        {"leftward", 10, 1, false},
    };
    // The window is 375 points wide, so a quarter is 93.75. From 11 to 106 is 95 points and pops;
    // from 2 to 90 is 88 and does not. The strip covers x up to 11, so a start at 12 fails however
    // long the drag is.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto* pushed = new KVRBaseViewController;
        nav->pushViewController(pushed, false);
        processEvents(10);
        ASSERT_TRUE(drag(pushed, QPoint(c.fromX, 300), QPoint(c.toX, 300)));
        processEvents(10);
        EXPECT_EQ(nav->topViewController() == login, c.pops);
        // Back to one screen whatever the case did, so that the next case does not start on a
        // leftover screen.
        nav->popToRootViewController(false);
        processEvents(10);
    }
}

TEST_F(BaseScreensTest, TheOwnTitleBarShowsTheTitleGivenBeforeThePushOnly) {
    auto* before = new KVRMyBaseViewController;
    before->setTitleLabStr("我的订单");
    nav->pushViewController(before, false);
    processEvents(20);
    EXPECT_TRUE(nav->isNavigationBarHidden());
    ASSERT_TRUE(before->naviView());
    // The 64 points are 20 at the top plus the 44 of the title row, which is why the title and the
    // back button both start at y 20.
    EXPECT_EQ(before->naviView()->geometry(), QRect(0, 0, 375, 64));
    EXPECT_EQ(before->naviH(), 64);
    EXPECT_EQ(pixelAt(before, QPoint(300, 10)), Colors::green());
    EXPECT_EQ(before->shownTitle(), "我的订单");
    auto* title = byName<QLabel>("naviTitle", before);
    ASSERT_TRUE(title);
    EXPECT_EQ(title->geometry(), QRect(0, 20, 375, 44));
    EXPECT_TRUE(title->font().bold());
    EXPECT_EQ(title->palette().color(QPalette::WindowText), QColor(Qt::white));
    ASSERT_TRUE(before->naviBackButton());
    EXPECT_EQ(before->naviBackButton()->geometry(), QRect(0, 20, 60, 44));

    auto* after = new KVRMyBaseViewController;
    nav->pushViewController(after, false);
    // Set after the push but before any events run, and still too late: the bar keeps an empty
    // title.
    after->setTitleLabStr("太迟了");
    processEvents(20);
    EXPECT_EQ(after->shownTitle(), "");
    EXPECT_FALSE(byText("太迟了", after));

    // The title label spans the whole bar, the back button included, yet a tap
    // there reaches the button; elsewhere the title takes no tap.
    auto* afterTitle = byName<QLabel>("naviTitle", after);
    ASSERT_TRUE(afterTitle);
    EXPECT_TRUE(afterTitle->geometry().contains(after->naviBackButton()->geometry().center()));
    EXPECT_EQ(widgetHitAt(afterTitle), after->naviView());
    click(after->naviBackButton());
    ASSERT_TRUE(waitUntil([&] { return nav->topViewController() == before; }));
    // Going back from one own-bar screen to another must leave the system bar hidden; it returns
    // with the login screen below.
    EXPECT_TRUE(nav->isNavigationBarHidden());
    click(before->naviBackButton());
    ASSERT_TRUE(waitUntil([&] { return nav->topViewController() == login; }));
    EXPECT_FALSE(nav->isNavigationBarHidden()) << "the login screen shows the system bar again";
}

} // namespace
