// The Me tab in the real tab shell against the fake service: sample answers
// and the steps every member test takes.
#pragma once

#include <QJsonArray>

#include "ServiceTest.h"
#include "app/KVRTabBarController.h"
#include "app/WBTabBarButton.h"
#include "app/core/DataService.h"
#include "member/KVRMessageListViewController.h"
#include "member/KVRMySettingViewController.h"
#include "platform/ActivityOverlay.h"
#include "platform/NavigationController.h"
#include "platform/Widgets.h"

namespace kvr::test {

class MeTabTest : public ServiceTest {
protected:
    static QJsonObject member(const QString& cardType = "0") {
        return QJsonObject{
            {"nickName", "小澜"}, {"userName", "lantu01"}, {"memberSysId", "S200"}, {"cardType", cardType}};
    }
    // isRead nullptr: the key is absent.
    static QJsonObject message(const QString& id, const char* isRead, const QString& title = QString()) {
        QJsonObject m{{"id", id},
                      {"title", title.isEmpty() ? "标题" + id : title},
                      {"content", "内容" + id},
                      {"type", "1"},
                      {"createTime", "2026-12-16 18:42:10"}};
        if (isRead)
            m.insert("isRead", isRead);
        return m;
    }
    static Answer listAnswer(const QJsonArray& items) { return Answer::ok(QJsonObject{{"list", items}}); }
    // Three messages: m1 unread, m2 read, m3 unread.
    static QJsonArray threeMessages() { return {message("m1", "1"), message("m2", "0"), message("m3", "1")}; }

    // Standing answers for the four loads.
    void answerLoads(const QJsonArray& messages = threeMessages()) {
        fake.answerCmd("10005", Answer::ok(QJsonObject{{"member", member()}}));
        fake.answerCmd("70001", listAnswer(messages));
        fake.answerCmd("60001", listAnswer({QJsonObject{{"id", "r1"}, {"type", "0"}}}));
        fake.answerCmd("60004", listAnswer({QJsonObject{{"rentNum", "R1"}}}));
    }

    // Signs in, builds the shell and taps "我的"; waits for the loads to be answered.
    KVRMySettingViewController* openMeTab() {
        signIn();
        shell = new KVRTabBarController;
        window()->setRootViewController(shell);
        EXPECT_TRUE(click(shell->barButtons().at(3)));
        me = qobject_cast<KVRMySettingViewController*>(meNav()->viewControllers().first());
        EXPECT_TRUE(waitForCommand("60004"));
        settle();
        return me;
    }
    // Leaves the tab for the first one and comes back: another appearance.
    // Waits until its loads were sent and the answers not held arrived.
    void reappear(const std::function<void()>& whileAway = {}) {
        // The loading overlay takes the taps until the answers so far are in, as for a member.
        settle();
        EXPECT_TRUE(click(shell->barButtons().at(0)));
        if (whileAway)
            whileAway();
        const QList<int> before = sentLoads();
        EXPECT_TRUE(click(shell->barButtons().at(3)));
        // The four leave at once but may arrive in any order.
        for (int i = 0; i < kLoads.size(); ++i)
            EXPECT_TRUE(waitForCommand(kLoads[i], before[i] + 1)) << kLoads[i].toStdString();
        settle();
    }
    // The four loads of every appearance, and how often each was sent.
    inline static const QStringList kLoads{"10005", "70001", "60001", "60004"};
    QList<int> sentLoads() {
        QList<int> n;
        for (const QString& cmd : kLoads)
            n << int(fake.commands(cmd).size());
        return n;
    }
    // Lets every answer that is not held arrive.
    void settle() {
        waitForAnswers();
        processEvents(100);
    }
    NavigationController* meNav() { return qobject_cast<NavigationController*>(shell->viewControllers().at(3)); }
    ViewController* top() { return meNav()->topViewController(); }
    QLabel* label(const char* name) { return byName<QLabel>(name, me); }
    QString text(const char* name) { return label(name) ? label(name)->text() : QString("(none)"); }
    QColor colour(const char* name) { return label(name)->palette().color(QPalette::WindowText); }
    QWidget* menuRow(int section, int row) {
        return byName<QWidget>(QStringLiteral("menuRow%1_%2").arg(section).arg(row), me);
    }
    KVRMessageListViewController* openMessages() {
        waitUntil([] { return !ActivityOverlay::isVisible(); }, 2000);
        EXPECT_TRUE(click(byName<QWidget>("myMessageButton", me)));
        return qobject_cast<KVRMessageListViewController*>(top());
    }
    // A heartbeat answer dismisses the activity overlay of a request still
    // in flight, so the member can tap again before that answer comes.
    void heartbeatAnswers() {
        fake.answer("hb/heart.json", Answer::ok(QJsonObject{{"unreadMsgCount", "0"}}));
        const int beats = int(fake.requestsTo("hb/heart.json").size());
        advance(30000);
        EXPECT_TRUE(waitForPath("hb/heart.json", beats + 1));
        EXPECT_TRUE(waitUntil([] { return !ActivityOverlay::isVisible(); }));
    }
    void back() {
        // Taps wait for the answers that are not held.
        waitForAnswers(2000);
        auto* screen = qobject_cast<KVRMyBaseViewController*>(top());
        ASSERT_TRUE(screen);
        ASSERT_TRUE(click(screen->naviBackButton()));
        processEvents();
    }

    QPointer<KVRTabBarController> shell;
    QPointer<KVRMySettingViewController> me;
};

} // namespace kvr::test
