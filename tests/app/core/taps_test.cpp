// Whatever covers the screen for a while (the activity overlay, alerts,
// toasts) lets taps through again once its reason is gone, and the edge
// strip for swipe-back never takes a tap.
#include <gtest/gtest.h>

#include "ServiceTest.h"
#include "app/core/DataService.h"
#include "platform/ActivityOverlay.h"
#include "platform/AlertView.h"
#include "platform/DMCAlertCenter.h"
#include "platform/NavigationController.h"
#include "platform/Widgets.h"

using namespace kvr;
using namespace kvr::test;
using Reply = kvr::test::Answer;

namespace {

class TapsTest : public ServiceTest {
protected:
    void SetUp() override {
        ServiceTest::SetUp();
        screen = new ViewController;
        nav = new NavigationController(new ViewController);
        window()->setRootViewController(nav);
        nav->pushViewController(screen, false);
        processEvents(10);
        // One control along the left edge, one in the middle of the window,
        // where alerts, toasts and the spinner show.
        edgeBut = addButton("edgeBut", QRect(0, 100, 120, 44));
        const QPoint middle = screen->mapFrom(window(), window()->rect().center());
        midBut = addButton("midBut", QRect(middle.x() - 80, middle.y() - 22, 160, 44));
    }
    Button* addButton(const char* name, const QRect& frame) {
        auto* b = new Button(screen);
        b->setObjectName(name);
        b->setGeometry(frame);
        b->show();
        QObject::connect(b, &Button::clicked, b, [this, name] { tapped << name; });
        return b;
    }
    // Both controls take a tap, the edge one at its very edge; nothing pops.
    void expectTapsReachTheControls() {
        tapped.clear();
        EXPECT_TRUE(click(edgeBut, QPoint(2, 22)));
        EXPECT_TRUE(click(midBut));
        EXPECT_EQ(tapped, (QStringList{"edgeBut", "midBut"}));
        EXPECT_EQ(nav->topViewController(), screen.data());
    }
    void request(const Reply& reply) {
        fake.answerCmd("10005", reply);
        const int before = fake.count();
        auto done = std::make_shared<bool>(false);
        DataService::requestData(DataService::urlFor(DataService::ServicePath), {{"cmd", "10005"}},
                                 [done](bool, const QVariantMap&) { *done = true; });
        EXPECT_TRUE(ActivityOverlay::isVisible());
        EXPECT_EQ(widgetHitAt(midBut)->objectName(), "ActivityOverlay") << "the spinner covers while it runs";
        // A session-expiry answer completes nothing: then the request's end must do.
        ASSERT_TRUE(waitUntil([&] { return *done || (fake.count() > before && !ActivityOverlay::isVisible()); }));
        processEvents(10);
    }

    QPointer<ViewController> screen;
    QPointer<NavigationController> nav;
    Button* edgeBut = nullptr;
    Button* midBut = nullptr;
    QStringList tapped;
};

TEST_F(TapsTest, ATapAtTheLeftEdgeReachesTheControlThere) {
    expectTapsReachTheControls();
}

TEST_F(TapsTest, ASwipeFromTheEdgeAcrossAControlPopsWithoutTappingIt) {
    ASSERT_TRUE(drag(edgeBut, QPoint(2, 22), QPoint(110, 22)));
    EXPECT_FALSE(edgeBut->isDown()) << "the button is let go, not left pressed";
    processEvents(10);
    EXPECT_TRUE(tapped.isEmpty());
    EXPECT_EQ(nav->viewControllers().size(), 1);
}

TEST_F(TapsTest, TheSpinnerLetsTapsThroughOnceTheRequestHasEnded) {
    const struct {
        const char* name;
        Reply reply;
    } cases[] = {
        {"success", Reply::ok()},
        {"failure answer", Reply::fail("失败")},
        {"not an answer", Reply::raw("<html>")},
        {"server error", Reply::status(500)},
        {"dropped connection", Reply::drop()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        request(c.reply);
        expectTapsReachTheControls();
    }
}

TEST_F(TapsTest, AnAlertLetsTapsThroughOnceDismissed) {
    AlertView::showMessage("好的");
    EXPECT_EQ(widgetHitAt(edgeBut)->objectName(), "AlertView") << "an alert takes every tap while shown";
    ASSERT_TRUE(pressAlertButton("确定"));
    expectTapsReachTheControls();

    // The session-expiry alert comes with an answer and goes with its button.
    signIn();
    request(Reply::expired());
    ASSERT_TRUE(topAlert());
    ASSERT_TRUE(pressAlertButton("确定"));
    expectTapsReachTheControls();
}

TEST_F(TapsTest, ToastsNeverTakeATap) {
    DMCAlertCenter::defaultCenter()->postAlertWithMessage(QStringLiteral("已保存"));
    processEvents(10);
    ASSERT_TRUE(DMCAlertCenter::defaultCenter()->currentText().has_value());
    auto* toast = byName("DMCAlertView");
    ASSERT_TRUE(toast && toast->isVisible());
    EXPECT_TRUE(toast->geometry().intersects(QRect(midBut->mapTo(window(), QPoint()), midBut->size())));
    expectTapsReachTheControls();
    advance(5000);
    expectTapsReachTheControls();
}

} // namespace
