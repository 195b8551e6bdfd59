// The tab shell: its bar, tab switching, the community tab, the heartbeat
// with badge, notification and dot, and the return to the login screen when
// the server no longer knows the session.
#include <gtest/gtest.h>

#include <QSignalSpy>
#include <limits>

#include "ServiceTest.h"
#include "app/core/DataService.h"
#include "app/account/KVRLoginViewController.h"
#include "app/KVRTabBarController.h"
#include "app/WBTabBarButton.h"
#include "member/KVRQuanViewController.h"
#include "platform/ActivityOverlay.h"
#include "platform/Application.h"
#include "platform/Clock.h"
#include "platform/NavigationBar.h"
#include "platform/NavigationController.h"
#include "platform/Notifications.h"
#include "platform/Widgets.h"

using namespace kvr;
using namespace kvr::test;
using Reply = kvr::test::Answer;

namespace {

// build() makes the shell the window's root and has to run before tab(), titleColor() or
// nextBeat(), which rely on its tabs and its heartbeat. A badge count that should show at once is
// set before that call, because the shell reads it while it is built.
class TabShellTest : public ServiceTest {
protected:
    KVRTabBarController* build() {
        shell = new KVRTabBarController;
        window()->setRootViewController(shell);
        return shell;
    }
    WBTabBarButton* tab(int i) { return shell->barButtons().at(i); }
    QColor titleColor(int i) { return tab(i)->title()->palette().color(QPalette::WindowText); }
    static Reply beat(int n) { return Reply::ok(QJsonObject{{"unreadMsgCount", n}}); }
    // Advances one heartbeat period and waits for its answer to be handled.
    void nextBeat() {
        // The target is counted from the requests already made, so the helper works for the first
        // beat and for any later one: with two on record it waits for the third.
        const int before = fake.requestsTo("hb/heart.json").size();
        advance(30000);
        // A failed ASSERT leaves only this helper, not the test that called it, so the checks
        // after a missed beat still run.
        ASSERT_TRUE(waitForPath("hb/heart.json", before + 1));
        // The wait ends when the request is on record; the answer still needs turns of the event
        // loop before it changes the badge, the dot or the timer.
        processEvents(50);
    }
    // Takes the last controller presented and expects the login screen on top of a navigation
    // controller. Any other state gives null, so the tests can poll it with waitUntil().
    KVRLoginViewController* presentedLogin() {
        const auto presented = window()->presentedViewControllers();
        auto* nav = presented.isEmpty() ? nullptr : qobject_cast<NavigationController*>(presented.last());
        return nav ? qobject_cast<KVRLoginViewController*>(nav->topViewController()) : nullptr;
    }

    // Reads as null once the controller is destroyed, so a comparison with it stays valid after
    // the window's root has been replaced.
    QPointer<KVRTabBarController> shell;
};

TEST_F(TabShellTest, BuildsFourTabsBehindTheCustomBar) {
    signIn();
    build();
    ASSERT_EQ(shell->viewControllers().size(), 4);
    const QStringList titles = {"找车", "服务", "栖乐汇", "我的"};
    auto* bar = byName<QWidget>("tabBarView", shell);
    ASSERT_TRUE(bar);
    EXPECT_EQ(bar->parentWidget(), shell->tabBar());
    EXPECT_EQ(bar->geometry(), QRect(0, 0, 375, 49));
    EXPECT_EQ(pixelAt(bar, QPoint(1, 1)), QColor(246, 246, 246));
    for (int i = 0; i < 4; ++i) {
        auto* nav = qobject_cast<NavigationController*>(shell->viewControllers().at(i));
        ASSERT_TRUE(nav);
        EXPECT_FALSE(nav->navigationBar()->isTranslucent());
        EXPECT_EQ(tab(i)->title()->text(), titles[i]);
        // Integer division sets the edges: 375 / 4 is 93, and the tabs start at 0, 93, 187 and
        // 281. Tabs 1 and 2 are therefore one point apart, as are 2 and 3, and the last one ends a
        // point short of the bar's 375.
        EXPECT_EQ(tab(i)->geometry(), QRect(i * 375 / 4, 0, 375 / 4, 49));
        EXPECT_EQ(tab(i)->imageView()->imageName(), QStringLiteral("menu_icon_nor%1").arg(i + 1));
        EXPECT_EQ(tab(i)->imageView()->isHighlighted(), i == 0);
        EXPECT_EQ(titleColor(i), i == 0 ? Colors::green() : QColor(116, 120, 124));
    }
    EXPECT_EQ(qobject_cast<NavigationController*>(shell->viewControllers().at(0))->topViewController()->title(),
              "找车");
    EXPECT_EQ(shell->unRead()->parentWidget(), tab(3));
    EXPECT_EQ(shell->unRead()->geometry(), QRect(tab(3)->width() - 28, 5, 6, 6));
    // isVisibleTo() tells whether the dot would show if the shell did, so the result doesn't
    // depend on the window itself being on the screen.
    EXPECT_FALSE(shell->unRead()->isVisibleTo(shell)) << "badge 0 at build";
}

TEST_F(TabShellTest, TheDotShowsAtBuildWhenTheBadgeIsSet) {
    Application::shared()->setApplicationIconBadgeNumber(2);
    build();
    EXPECT_TRUE(shell->unRead()->isVisibleTo(shell));
}

TEST_F(TabShellTest, SwitchingTabsTurnsTheTappedTitleGreenAndTheOthersGrey) {
    build();
    // Leaving tab 0 and coming back checks both directions: tab 2 must lose its green and tab 0
    // must regain it.
    click(tab(2));
    EXPECT_EQ(shell->selectedIndex(), 2);
    click(tab(0));
    EXPECT_EQ(shell->selectedIndex(), 0);
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(titleColor(i), i == 0 ? Colors::green() : Colors::secondaryText()) << i;
        EXPECT_EQ(tab(i)->imageView()->isHighlighted(), i == 0) << i;
    }
    // A tap on the tab already selected must leave it green and highlighted, not toggle it.
    click(tab(0));
    EXPECT_EQ(titleColor(0), Colors::green());
    EXPECT_TRUE(tab(0)->imageView()->isHighlighted());
}

TEST_F(TabShellTest, TheCommunityTabIsNotOpenYet) {
    build();
    click(tab(2));
    auto* nav = qobject_cast<NavigationController*>(shell->selectedViewController());
    auto* quan = qobject_cast<KVRQuanViewController*>(nav->topViewController());
    ASSERT_TRUE(quan);
    EXPECT_EQ(nav->navigationBar()->title(), "栖乐汇");
    auto* label = qobject_cast<QLabel*>(byText("暂未开放", quan));
    ASSERT_TRUE(label);
    EXPECT_EQ(label->geometry(), QRect((quan->width() - 200) / 2, 100, 200, 40));
    EXPECT_EQ(label->palette().color(QPalette::WindowText), Colors::secondaryText());
    EXPECT_EQ(pixelAt(quan, QPoint(5, 300)), QColor(Qt::white));
}

TEST_F(TabShellTest, HeartbeatRaisesTheBadgeNotifiesAndShowsTheDotOnlyWhenTheCountRises) {
    signIn();
    QSignalSpy notified(Notifications::instance(), &Notifications::scheduled);
    build();
    // count, the local count before the beat, whether it notifies
    struct Beat {
        int server;
        int localBefore;
        bool notifies;
    };
    // Only a count above the local one notifies. An equal 3 is silent, and a 2 under a local 3
    // neither notifies nor lowers it. The last beat notifies with 3 although 5 was announced
    // before, because the comparison is with the local count of 1 and not with the highest count
    // seen.
    const QList<Beat> beats = {{3, 0, true}, {3, 3, false}, {2, 3, false}, {5, 3, true}, {3, 1, true}};
    for (const Beat& b : beats)
        fake.queue("hb/heart.json", beat(b.server));

    advance(29999);
    processEvents(100);
    EXPECT_EQ(fake.requestsTo("hb/heart.json").size(), 0) << "no beat before 30 s";
    // Completes the 30000 ms period exactly, so the first beat is already on its way when the loop
    // below starts.
    advance(1);
    ASSERT_TRUE(waitForPath("hb/heart.json", 1));
    for (int i = 0; i < beats.size(); ++i) {
        const Beat& b = beats[i];
        if (i > 0) {
            app->session()->setUnreadCount(b.localBefore); // the message list may have lowered it
            Application::shared()->setApplicationIconBadgeNumber(b.localBefore);
            // Hidden by hand, or the dot left over from an earlier beat would pass for one shown
            // by this beat.
            shell->showUnreadDot(false);
            nextBeat();
        } else {
            processEvents(50);
        }
        const int notes = notified.count();
        SCOPED_TRACE(i);
        const int expected = b.notifies ? b.server : b.localBefore;
        EXPECT_EQ(app->newMessageCount(), expected);
        EXPECT_EQ(Application::shared()->applicationIconBadgeNumber(), expected);
        EXPECT_EQ(shell->unRead()->isVisibleTo(shell), b.notifies);
        if (b.notifies) {
            // Guards the calls of last() below, which need at least one recorded signal.
            ASSERT_GE(notes, 1);
            EXPECT_EQ(notified.last().at(0).toString(), QStringLiteral("澜途达租赁有%1条新消息").arg(b.server));
            const QVariantMap aps = notified.last().at(1).toMap().value("aps").toMap();
            EXPECT_EQ(aps.value("badge").toString(), QString::number(b.server));
            EXPECT_EQ(aps.value("sound").toString(), "default");
            notified.clear();
        } else {
            EXPECT_EQ(notes, 0);
        }
    }
    const RecordedRequest hb = fake.requestsTo("hb/heart.json").first();
    EXPECT_EQ(hb.data, "");
    EXPECT_EQ(hb.pkCode, "TOKEN-1");
    EXPECT_EQ(fake.requestsTo("hb/heart.json").size(), beats.size());
}

TEST_F(TabShellTest, CountsOutsideTheIntRangeNeitherWrapNorNotifyAgain) {
    signIn();
    QSignalSpy notified(Notifications::instance(), &Notifications::scheduled);
    build();
    // 2^32 + 1 once read as 1, so every beat rose above the count and notified again.
    const struct {
        const char* count;
        int after;
        int notes;
    } beats[] = {{"4294967297", std::numeric_limits<int>::max(), 1},
                 {"4294967297", std::numeric_limits<int>::max(), 0},
                 {"-1", std::numeric_limits<int>::max(), 0}};
    for (const auto& b : beats)
        fake.queue("hb/heart.json", Reply::ok(QJsonObject{{"unreadMsgCount", b.count}}));
    for (const auto& b : beats) {
        nextBeat();
        EXPECT_EQ(app->newMessageCount(), b.after) << b.count;
        EXPECT_EQ(notified.count(), b.notes) << b.count;
        notified.clear();
    }
}

TEST_F(TabShellTest, AFailedBeatChangesNothingAndTheNextOneStillComes) {
    signIn();
    fake.queue("hb/heart.json", Reply::fail("忙"));
    fake.queue("hb/heart.json", Reply::status(500));
    fake.queue("hb/heart.json", beat(1));
    build();
    nextBeat();
    nextBeat();
    EXPECT_EQ(app->newMessageCount(), 0);
    // The map home may say that it has no position; the beats show nothing.
    EXPECT_FALSE(toasts().contains("忙"));
    EXPECT_FALSE(toasts().contains("网络错误"));
    nextBeat();
    EXPECT_EQ(app->newMessageCount(), 1);
    EXPECT_TRUE(shell->timer()->isActive());
}

TEST_F(TabShellTest, FirstSessionExpiryAlertsOnceStopsTheHeartbeatAndPresentsTheLoginScreen) {
    signIn();
    // Badge and session count start equal but part at the expiry: the badge is cleared to 0 while
    // the count stays at 4.
    Application::shared()->setApplicationIconBadgeNumber(4);
    app->session()->setUnreadCount(4);
    fake.answer("hb/heart.json", Reply::expired("登录超时，请重新登录"));
    fake.answerCmd("10005", Reply::expired("登录超时，请重新登录"));
    build();
    nextBeat();
    ASSERT_TRUE(waitUntil([&] { return presentedLogin() != nullptr; }));
    EXPECT_EQ(window()->rootViewController(), shell.data()) << "the shell stays underneath";
    EXPECT_FALSE(shell->timer()->isActive());
    EXPECT_EQ(Application::shared()->applicationIconBadgeNumber(), 0);
    EXPECT_EQ(app->newMessageCount(), 4);
    EXPECT_FALSE(app->userSession().has_value());
    ASSERT_EQ(AlertView::visibleAlerts().size(), 1);
    EXPECT_EQ(topAlert()->message(), "登录超时，请重新登录");

    // A second expiry is silent.
    bool called = false;
    DataService::requestData(DataService::urlFor(DataService::ServicePath), {{"cmd", "10005"}},
                             [&](bool, const QVariantMap&) { called = true; });
    // Waiting for the request first gives the check on called a meaning: the answer has had its
    // time and still did not reach the callback.
    ASSERT_TRUE(waitForCommand("10005"));
    processEvents(100);
    EXPECT_FALSE(called);
    // The counter goes up for the silent expiry too, while the alert and the login screen stay
    // single.
    EXPECT_EQ(app->alertCount, 2);
    EXPECT_EQ(AlertView::visibleAlerts().size(), 1);
    EXPECT_EQ(window()->presentedViewControllers().size(), 1);
    advance(60000);
    processEvents(50);
    EXPECT_EQ(fake.requestsTo("hb/heart.json").size(), 1) << "no beat after the expiry";
}

TEST_F(TabShellTest, UserNotLoggedInStopsTheHeartbeatEveryTimeAndStillCompletes) {
    signIn();
    fake.answer("hb/heart.json", Reply::fail("用户未登录"));
    fake.answerCmd("60001", Reply::fail("用户未登录"));
    build();
    nextBeat();
    ASSERT_TRUE(waitUntil([&] { return presentedLogin() != nullptr; }));
    EXPECT_FALSE(shell->timer()->isActive());
    EXPECT_TRUE(AlertView::visibleAlerts().isEmpty());

    // No count guard: a later one presents again, and its completion is told.
    // The jump happens before the completion runs: it already sees the login screen.
    bool ok = true;
    // Together with ok above, the starting values are the opposite of what is expected, so the
    // checks cannot all pass unless the completion ran.
    bool called = false;
    qsizetype presentedInCompletion = 0;
    bool beatingInCompletion = true;
    DataService::requestData(DataService::urlFor(DataService::ServicePath), {{"cmd", "60001"}},
                             [&](bool o, const QVariantMap&) {
                                 called = true;
                                 ok = o;
                                 presentedInCompletion = window()->presentedViewControllers().size();
                                 beatingInCompletion = shell->timer()->isActive();
                             });
    // The first jump stopped the timer, so it is started again to give the second one something to
    // stop.
    shell->timer()->start(30000, true);
    ASSERT_TRUE(waitUntil([&] { return called; }));
    EXPECT_FALSE(ok);
    EXPECT_EQ(presentedInCompletion, 2);
    EXPECT_FALSE(beatingInCompletion);
    EXPECT_EQ(window()->presentedViewControllers().size(), 2);
}

TEST_F(TabShellTest, LoggingInOnThePresentedLoginScreenReplacesTheShell) {
    signIn();
    fake.answer("hb/heart.json", Reply::fail("用户未登录"));
    build();
    nextBeat();
    ASSERT_TRUE(waitUntil([&] { return presentedLogin() != nullptr; }));
    KVRLoginViewController* login = presentedLogin();
    fake.clearScripts();
    fake.answer("auth/login.json", Reply::ok(QJsonObject{{"pkCode", "TOKEN-2"}, {"memberSysId", "S200"}}));
    setText(login->userNameTF(), "13912345678");
    setText(login->pwdTF(), "123456");
    click(byName<Button>("loginBut", login));
    // The old shell is still the root under the login screen, so its type alone would satisfy the
    // wait at once; the root has to be a different object.
    ASSERT_TRUE(waitUntil([&] {
        auto* root = qobject_cast<KVRTabBarController*>(window()->rootViewController());
        return root && root != shell;
    }));
    EXPECT_TRUE(window()->presentedViewControllers().isEmpty());
    auto* fresh = qobject_cast<KVRTabBarController*>(window()->rootViewController());
    EXPECT_TRUE(fresh->timer()->isActive());
    fake.answer("hb/heart.json", beat(0));
    advance(30000);
    // One request came from the old shell before the login, so the fresh shell's first beat is the
    // second on record.
    ASSERT_TRUE(waitForPath("hb/heart.json", 2));
    EXPECT_EQ(fake.requestsTo("hb/heart.json").last().pkCode, "TOKEN-2");
}

} // namespace
