// The Me tab: its four loads on every appearance, what the answers show, the
// order answers arrive in, the screens it opens and hands its lists to, the
// share and the logout.
#include <gtest/gtest.h>

#include <QBuffer>
#include <QClipboard>
#include <QGuiApplication>

#include "MeTab.h"
#include "Watchers.h"
#include "app/account/KVRLoginViewController.h"
#include "app/account/KVRMyInfoViewController.h"
#include "member/KVRAboutViewController.h"
#include "member/KVRMsgDetailsViewController.h"
#include "member/KVRSettingViewController.h"
#include "platform/Application.h"
#include "platform/Clock.h"
#include "platform/Settings.h"
#include "platform/ShareService.h"
#include "platform/UserDefaults.h"
#include "rental/KVRAppointmentViewController.h"
#include "rental/KVRAccountViewController.h"

using namespace kvr;
using namespace kvr::test;
using Reply = kvr::test::Answer;

namespace {

// The keys come back sorted, so a test can compare a request's complete key set with a literal
// list in ascending order. "cmd" sorts before both "memberId" and "memberSysId", and an extra or
// absent key fails the comparison.
QStringList keysOf(const RecordedRequest& r) {
    QStringList k = r.json.keys();
    k.sort();
    return k;
}

} // namespace

// The first round is held and counted before anything is released, then two more appearances are
// counted. The member record is asked for by "memberSysId" with S200, the three lists by
// "memberId" with M100, so swapping the two ids fails here.
TEST_F(MeTabTest, EveryAppearanceSendsTheFourLoadsWithExactKeys) {
    answerLoads();
    // Held: all four are sent without waiting for any answer.
    for (const char* cmd : {"10005", "70001", "60001", "60004"})
        fake.queueCmd(cmd, Reply::ok().held("first"));
    openMeTab();
    struct Load {
        const char* cmd;
        const char* key;
        const char* value;
    } loads[] = {{"10005", "memberSysId", "S200"},
                 {"70001", "memberId", "M100"},
                 {"60001", "memberId", "M100"},
                 {"60004", "memberId", "M100"}};
    // The same table serves the check of the first round and the count after the return, so a
    // further load needs one new row here and its command in the queueing loop above.
    for (const Load& l : loads) {
        SCOPED_TRACE(l.cmd);
        ASSERT_TRUE(waitForCommand(l.cmd));
        ASSERT_EQ(fake.commands(l.cmd).size(), 1);
        const RecordedRequest r = fake.commands(l.cmd).first();
        EXPECT_EQ(keysOf(r), (QStringList{"cmd", l.key}));
        EXPECT_EQ(r.json[l.key].toString(), l.value);
        EXPECT_EQ(r.pkCode, "TOKEN-1");
    }
    // The release reports how many held replies it let go. Four means that every load was still
    // unanswered at this point, so none of them was started by another one's answer.
    EXPECT_EQ(fake.release("first"), 4);
    settle();
    // Coming back from a pushed screen is another appearance.
    openMessages();
    back();
    for (const Load& l : loads) {
        // They may arrive in any order.
        ASSERT_TRUE(waitForCommand(l.cmd, 2)) << l.cmd;
        // One request from the first appearance and one from the return make 2. A screen that
        // reloaded twice on its return would show 3.
        EXPECT_EQ(fake.commands(l.cmd).size(), 2) << l.cmd;
    }
    // So is the return to the tab.
    reappear();
    EXPECT_EQ(fake.commands("10005").size(), 3);
}

// All the cases run on one shell: the first round opens the tab, and the later rounds make it
// appear again. Labels left by one round must therefore be replaced by the next, as when "1条"
// turns into "2条" and then "0条".
TEST_F(MeTabTest, AnswersFillTheLabelsListsCountsAndDots) {
    struct Case {
        const char* name;
        QJsonArray messages;
        bool dots;
        bool dotBefore; // what the heartbeat showed on the tab before
    };
    // In every case the dot shown before is the opposite of the dot expected. In the rounds that
    // reappear, the check can then only pass if the loaded messages change the dot, not if the tab
    // leaves it as it was.
    const QList<Case> cases = {
        {"one unread", {message("a", "1")}, true, false},
        {"all read", {message("a", "0"), message("b", "0")}, false, true},
        {"none", {}, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Dropping the scripts of the round before makes each round run on the answers set just
        // below and on nothing left over.
        fake.clearScripts();
        fake.answerCmd("10005", Reply::ok(QJsonObject{{"member", member()}}));
        fake.answerCmd("70001", listAnswer(c.messages));
        // Two cars (one without `type`) and one pile; a non-object element is skipped.
        fake.answerCmd("60001", listAnswer({QJsonObject{{"id", "r1"}, {"type", "0"}}, QJsonObject{{"id", "r2"}},
                                            QJsonObject{{"id", "p1"}, {"type", "1"}}, QJsonValue("junk")}));
        fake.answerCmd("60004", listAnswer({QJsonObject{{"rentNum", "R1"}}, QJsonObject{{"rentNum", "R2"}}}));
        if (!shell) {
            openMeTab();
        } else {
            // The callback presets the shell's dot as part of the reappearance, so that the
            // answers to the new loads have something to correct.
            reappear([&] { shell->showUnreadDot(c.dotBefore); });
        }
        EXPECT_EQ(text("userLabel"), "小澜");
        EXPECT_EQ(text("phoneLabel"), "lantu01");
        // The answer has four elements: r1 with type "0" and r2 without a type count as cars, p1
        // with type "1" as a pile, and the string is left out. That gives 2 + 1 = 3 on the label
        // and the two list sizes below.
        EXPECT_EQ(text("myOrderCountLable"), "3个");
        EXPECT_EQ(colour("myOrderCountLable"), Colors::orange());
        EXPECT_EQ(me->orderCarList()->size(), 2);
        EXPECT_EQ(me->orderStationList()->size(), 1);
        EXPECT_EQ(me->orderStationList()->at(0)->I_D(), "p1");
        EXPECT_EQ(text("myCarCountLable"), "2个");
        EXPECT_EQ(colour("myCarCountLable"), QColor(Qt::red));
        EXPECT_EQ(text("myMessageCountLable"), QStringLiteral("%1条").arg(c.messages.size()));
        EXPECT_EQ(colour("myMessageCountLable"), Colors::green());
        EXPECT_EQ(me->messageList()->size(), c.messages.size());
        // Visibility is asked relative to the tab, because isVisible() would also depend on
        // whether the windows above it are shown.
        EXPECT_EQ(byName<QWidget>("unRead", me)->isVisibleTo(me), c.dots);
        EXPECT_EQ(shell->unRead()->isVisibleTo(shell), c.dots);
        EXPECT_EQ(me->isReadMsg(), c.dots);
    }
    // Dots and unread count are separate: the first round loaded an unread message and lit both
    // dots, yet the count stays at 0.
    EXPECT_EQ(app->newMessageCount(), 0) << "the Me tab never changes the unread count";
    EXPECT_EQ(Application::shared()->applicationIconBadgeNumber(), 0);
}

// One load fails in each round while the other three succeed. A round also checks the recovery
// from the one before: when 60001 fails, the message count that failed in the previous round must
// show a number again.
TEST_F(MeTabTest, EachLoadFailingAloneMarksOnlyItsOwnCount) {
    struct Case {
        const char* cmd;
        const char* label; // the count that shows "加载失败"; none for the member record
    } cases[] = {{"10005", nullptr},
                 {"70001", "myMessageCountLable"},
                 {"60001", "myOrderCountLable"},
                 {"60004", "myCarCountLable"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.cmd);
        fake.clearScripts();
        answerLoads();
        // This has to follow answerLoads(), since the later answer for a command replaces the
        // earlier one. The other way round, all four loads would succeed.
        fake.answerCmd(c.cmd, Reply::fail("服务忙"));
        clearToasts();
        if (!shell) {
            openMeTab();
        } else {
            reappear();
        }
        for (const char* count : {"myMessageCountLable", "myOrderCountLable", "myCarCountLable"}) {
            if (c.label && QLatin1String(count) == QLatin1String(c.label))
                EXPECT_EQ(text(count), "加载失败");
            else
                EXPECT_NE(text(count), "加载失败") << count;
        }
        // The two ways of reporting exclude each other: a failed list load shows only in its own
        // label, and a failed member record, which has no count, shows the server's message as a
        // toast.
        EXPECT_EQ(toasts(), c.label ? QStringList() : QStringList{"服务忙"});
    }
    // The first round failed the member record: the labels kept "加载中..." until the next one.
    EXPECT_EQ(text("userLabel"), "小澜");
}

// A good round comes first, so that there are three messages, a green count and a dot to lose.
// After the 500 only the label's text may differ.
TEST_F(MeTabTest, AFailedLoadKeepsTheListAndTheCountColour) {
    answerLoads();
    openMeTab();
    ASSERT_EQ(me->messageList()->size(), 3);
    fake.answerCmd("70001", Reply::status(500));
    reappear();
    EXPECT_EQ(text("myMessageCountLable"), "加载失败");
    EXPECT_EQ(colour("myMessageCountLable"), Colors::green());
    EXPECT_EQ(me->messageList()->size(), 3);
    // The dot follows the kept list, which still holds unread messages, and not the failed answer.
    EXPECT_TRUE(byName<QWidget>("unRead", me)->isVisibleTo(me));
}

// Three rounds overlap. The first round's message and member answers are held, the second and
// third rounds are answered normally, and only then are the held ones let go.
TEST_F(MeTabTest, AnAnswerOlderThanTheLastHandledIsDropped) {
    answerLoads();
    fake.queueCmd("70001", listAnswer(threeMessages()).held("first"));
    fake.queueCmd("10005", Reply::ok(QJsonObject{{"member", QJsonObject{{"nickName", "旧名"}}}}).held("first"));
    openMeTab();
    reappear();
    // The second round answered; the first round's answers come now.
    EXPECT_EQ(me->messageList()->size(), 3);
    // The held list and the second round's list have three messages each, so their size could not
    // tell which one won. A third round with a single message makes the difference visible: 1 if
    // the late answer is dropped, 3 if it is taken.
    fake.answerCmd("70001", listAnswer({message("x", "0")}));
    reappear();
    ASSERT_EQ(me->messageList()->size(), 1);
    // Two replies were held, the messages and the member record. Both are let go together, so the
    // same rule is checked for a list and for the labels.
    EXPECT_EQ(fake.release("first"), 2);
    settle();
    EXPECT_EQ(me->messageList()->size(), 1) << "the oldest answer came last and was dropped";
    EXPECT_EQ(text("myMessageCountLable"), "1条");
    EXPECT_EQ(text("userLabel"), "小澜");
}

// The list screen is opened while a newer load is still under way. It shows the one old record
// first and must follow the refill without being opened again.
TEST_F(MeTabTest, ALateAnswerRefillsTheOpenListScreenAndActionsFollowTheNewRecords) {
    answerLoads({message("old", "0", "旧消息")});
    openMeTab();
    // The queued reply serves the next message load only, which is the one sent by the
    // reappearance below. The first load has already been answered with the old record.
    fake.queueCmd("70001", listAnswer({message("n1", "0", "新消息一"), message("n2", "0", "新消息二")}).held("late"));
    reappear();
    KVRMessageListViewController* screen = openMessages();
    ASSERT_TRUE(screen);
    // Sharing the object is what makes the later refill reach the screen. With a copy, the screen
    // would keep its one row after the tab had loaded two.
    EXPECT_EQ(screen->messageListArr(), me->messageList()) << "the very list object";
    EXPECT_EQ(screen->listView()->numberOfRows(0), 1);
    fake.release("late");
    settle();
    EXPECT_EQ(screen->listView()->numberOfRows(0), 2) << "the open list reloaded";
    // A tap now opens the record that sits at the row now.
    TableViewCell* row = screen->listView()->cellForRow({0, 1});
    ASSERT_TRUE(row);
    ASSERT_TRUE(click(row));
    auto* details = qobject_cast<KVRMsgDetailsViewController*>(top());
    ASSERT_TRUE(details);
    // Row 1 did not exist when the screen was opened, so its title can only come from the refilled
    // list.
    EXPECT_EQ(details->msgModel()->title(), "新消息二");
}

// The avatar and the account row need the member record. Until it arrives each click gives one
// toast and pushes nothing, and once it is there the same click on the avatar opens the profile.
TEST_F(MeTabTest, AvatarAndAccountBeforeTheMemberRecordOnlySayLoading) {
    answerLoads();
    fake.queueCmd("10005", Reply::ok(QJsonObject{{"member", member()}}).held("member"));
    openMeTab();
    EXPECT_EQ(text("userLabel"), "加载中...");
    ASSERT_TRUE(click(me->topBut()));
    ASSERT_TRUE(click(menuRow(0, 2)));
    EXPECT_EQ(toasts(), (QStringList{"加载中...", "加载中..."}));
    EXPECT_EQ(top(), me) << "nothing opens";
    fake.release("member");
    settle();
    clearToasts();
    ASSERT_TRUE(click(me->topBut()));
    auto* info = qobject_cast<KVRMyInfoViewController*>(top());
    ASSERT_TRUE(info);
    EXPECT_TRUE(toasts().isEmpty());
}

// One walk through the tab's entries: each is clicked, its screen's class, title and handed-over
// data are checked, and the walk goes back to the tab. Every scripted answer succeeds because the
// last line wants no toast from the whole walk.
TEST_F(MeTabTest, PushesTheScreensWithTheirTitlesAndHandOvers) {
    fake.answerCmd("10005", Reply::ok(QJsonObject{{"member", member("1")}}));
    fake.answerCmd("70001", listAnswer(threeMessages()));
    fake.answerCmd("60001", listAnswer({})); // the reservation list loads its own
    fake.answerCmd("60002", listAnswer({}));
    fake.answerCmd("60006", listAnswer({}));
    fake.answerCmd("20002", Reply::ok(QJsonObject{{"member", QJsonObject{{"amount", "1.00"}, {"deposit", "0"}}}}));
    fake.answerCmd("20010", listAnswer({}));
    fake.answerCmd("60004", listAnswer({}));
    fake.answerCmd("10012", listAnswer({}));
    openMeTab();
    struct Case {
        const char* what;
        // The control is looked up when its turn comes and not when the table is built, since the
        // tab reloads after each return and a stored row pointer could be out of date.
        std::function<QWidget*()> control;
        const char* screenClass; // nullptr: not built yet, nothing opens
        const char* title;
    };
    const QList<Case> cases = {
        {"avatar", [&] { return me->topBut(); }, "kvr::KVRMyInfoViewController", "个人信息"},
        {"messages", [&] { return byName<QWidget>("myMessageButton", me); }, "kvr::KVRMessageListViewController",
         "我的消息"},
        {"设置", [&] { return menuRow(1, 0); }, "kvr::KVRSettingViewController", "设置"},
        {"关于", [&] { return menuRow(1, 2); }, "kvr::KVRAboutViewController", "关于澜途达"},
        {"我的预约", [&] { return byName<QWidget>("orderButton", me); }, "kvr::KVRAppointmentViewController",
         "我的预约"},
        {"我的车辆", [&] { return byName<QWidget>("myCarButton", me); }, "kvr::KVRMyCarViewController", "我的车辆"},
        {"租车记录", [&] { return menuRow(0, 0); }, "kvr::KVRRentCarRecordViewController", "租车记录"},
        {"我的申诉", [&] { return menuRow(0, 1); }, "kvr::KVRComplaintViewController", "申诉记录"},
        {"我的账户", [&] { return menuRow(0, 2); }, "kvr::KVRAccountViewController", "我的账户"},
        {"代金代时券", [&] { return menuRow(0, 3); }, "kvr::KVRCouponViewController", "代金代时券"},
        {"澜途达资讯", [&] { return menuRow(0, 4); }, "kvr::KVRNewsViewController", "澜途达资讯"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(click(c.control()));
        processEvents();
        if (!c.screenClass) {
            EXPECT_EQ(top(), me);
            continue;
        }
        auto* screen = qobject_cast<KVRMyBaseViewController*>(top());
        ASSERT_TRUE(screen);
        // The meta object reports the class name with its namespace, so the names in the table
        // need the "kvr::" prefix.
        EXPECT_STREQ(screen->metaObject()->className(), c.screenClass);
        EXPECT_EQ(screen->titleLabStr(), c.title);
        EXPECT_TRUE(screen->hidesBottomBarWhenPushed());
        EXPECT_FALSE(shell->tabBar()->isVisibleTo(shell)) << "the tab bar hides while it is on the stack";
        // The casts below pick out the screens that receive data, and for the other screens they
        // give null and are skipped. The card type "1" is the one the member record was scripted
        // with above.
        if (auto* settings = qobject_cast<KVRSettingViewController*>(screen))
            EXPECT_EQ(settings->cardType(), "1");
        if (auto* list = qobject_cast<KVRMessageListViewController*>(screen))
            EXPECT_EQ(list->messageListArr(), me->messageList());
        if (auto* reservations = qobject_cast<KVRAppointmentViewController*>(screen)) {
            // Here too the pointers are compared, not the contents: the reservation screen must
            // work on the tab's own car and pile lists.
            EXPECT_EQ(reservations->appointmentCarList(), me->orderCarList());
            EXPECT_EQ(reservations->appointmentStationList(), me->orderStationList());
        }
        if (auto* account = qobject_cast<KVRAccountViewController*>(screen))
            EXPECT_EQ(account->userInfo(), me->myInfo());
        EXPECT_FALSE(meNav()->viewControllers().isEmpty());
        back();
        EXPECT_EQ(top(), me);
        // Going back sends the four loads again. Waiting for them here keeps the answers of one
        // case from landing in the middle of the next.
        EXPECT_TRUE(waitForAnswers()) << "the loads of the return";
    }
    EXPECT_TRUE(toasts().isEmpty());
}

TEST_F(MeTabTest, OpeningAndClosingScreensTwoHundredTimesLeavesNothingBehind) {
    answerLoads();
    fake.answerCmd("20010", listAnswer({}));
    openMeTab();
    const QList<std::function<QWidget*()>> openers = {
        [&] { return menuRow(1, 0); },                      // 设置
        [&] { return menuRow(1, 2); },                      // 关于
        [&] { return menuRow(0, 3); },                      // 代金代时券
        [&] { return byName<QWidget>("orderButton", me); }, // 我的预约, which counts
    };
    // The rounds cycle through the openers, so i = 5 takes index 5 % 4 = 1. The assertions inside
    // end only this lambda, not the test, which is why the long loop below checks for a fatal
    // failure itself.
    auto round = [&](int i) {
        ASSERT_TRUE(click(openers[i % openers.size()]()));
        processEvents();
        ASSERT_NE(top(), me);
        back();
        ASSERT_EQ(top(), me);
        // Objects still held by answers on their way would blur the count, so each round ends only
        // after the loads of the return are settled.
        settle();
    };
    // The first opening of each makes what lives for the run (pictures, pools).
    for (int i = 0; i < openers.size(); ++i)
        round(i);
    // The baseline is taken on the Me tab after each screen has been opened once. The 200 rounds
    // open each of the four screens 50 times and end on the same tab, so the two counts are
    // comparable.
    const LiveObjects before = liveObjects();
    for (int i = 0; i < 200; ++i) {
        SCOPED_TRACE(i);
        round(i);
        if (HasFatalFailure())
            return;
    }
    EXPECT_EQ(liveObjects(), before);
}

// Unlike the avatar and the account row, the settings row opens without a member record. It then
// has to hand over an empty text as the card type.
TEST_F(MeTabTest, SettingsGetsAnEmptyCardTypeWithoutAMemberRecord) {
    answerLoads();
    fake.answerCmd("10005", Reply::fail("忙"));
    openMeTab();
    ASSERT_TRUE(click(menuRow(1, 0)));
    auto* settings = qobject_cast<KVRSettingViewController*>(top());
    ASSERT_TRUE(settings);
    EXPECT_EQ(settings->cardType(), "");
}

TEST_F(MeTabTest, LogoutLeavesAtOnceAndForgetsCountBadgeAndHeadPhoto) {
    answerLoads();
    // The reply is held and never released, so all the checks below describe what logout does
    // without any answer from the server.
    fake.answer("auth/logout.json", Reply::ok().held("logout"));
    openMeTab();
    // Count, badge and photo get values first, since checking for 0 or for an absent photo would
    // prove nothing if they had never been set.
    app->session()->setUnreadCount(4);
    Application::shared()->setApplicationIconBadgeNumber(4);
    UserDefaults::setValue(QLatin1String(UserDefaults::HeadImage), QByteArray("photo"));
    ASSERT_TRUE(click(menuRow(2, 0)));
    EXPECT_TRUE(AlertView::visibleAlerts().isEmpty()) << "no question";
    const auto presented = window()->presentedViewControllers();
    ASSERT_FALSE(presented.isEmpty()) << "the login screen shows before the answer";
    // The login screen is presented inside a navigation controller of its own, so the test reaches
    // it through that controller's top screen.
    auto* nav = qobject_cast<NavigationController*>(presented.last());
    ASSERT_TRUE(nav);
    EXPECT_TRUE(qobject_cast<KVRLoginViewController*>(nav->topViewController()));
    ASSERT_TRUE(waitForPath("auth/logout.json"));
    const RecordedRequest r = fake.requestsTo("auth/logout.json").first();
    EXPECT_EQ(r.method, "POST");
    EXPECT_EQ(r.pkCode, "TOKEN-1") << "the request left with the token";
    EXPECT_EQ(app->newMessageCount(), 0);
    EXPECT_EQ(Application::shared()->applicationIconBadgeNumber(), 0);
    EXPECT_FALSE(UserDefaults::contains(QLatin1String(UserDefaults::HeadImage)));
    EXPECT_FALSE(shell->timer()->isActive()) << "the heartbeat stopped";
    // One minute of clock time passes and events get their turn. The heartbeat path must have no
    // request at all, which covers the time before the logout as well.
    advance(60000);
    processEvents(50);
    EXPECT_TRUE(fake.requestsTo("hb/heart.json").isEmpty());
}

TEST_F(MeTabTest, ShareOffersTheTargetsInOrderAndCopiesEachOnesLink) {
    answerLoads();
    openMeTab();
    const QString page = Settings::value(QString::fromLatin1(Settings::DownloadPage));
    // This local hides the text() helper that the other tests use to read labels, so a label check
    // added to this test needs another name here.
    const QString text = "点击或扫一扫 下载Zuvello";
    struct Case {
        const char* target;
        QString clipboard;
    };
    // The clipboard depends on the target: "sina" gets the text alone, the other three get the
    // text, a line break and the download page.
    const QList<Case> cases = {{"sina", text},
                               {"qq", text + "\n" + page},
                               {"wxtimeline", text + "\n" + page},
                               {"wxsession", text + "\n" + page}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.target);
        // The sheet is opened afresh for each target, so the offered text, picture, key and order
        // of targets are checked four times.
        ASSERT_TRUE(click(menuRow(1, 1)));
        const auto share = ShareService::lastShare();
        ASSERT_TRUE(share);
        EXPECT_EQ(share->text, text);
        EXPECT_EQ(share->imageName, "erweima");
        EXPECT_EQ(share->appKey, Settings::value(QString::fromLatin1(Settings::ShareAppKey)));
        EXPECT_EQ(share->targets, (QStringList{"sina", "qq", "wxtimeline", "wxsession"}));
        QWidget* sheet = byName<QWidget>("ShareSheet");
        ASSERT_TRUE(sheet);
        ASSERT_TRUE(click(byName<QWidget>(QStringLiteral("shareTarget_") + c.target, sheet)));
        processEvents();
        EXPECT_EQ(QGuiApplication::clipboard()->text(), c.clipboard);
    }
    EXPECT_EQ(top(), me);
}

TEST_F(MeTabTest, TheMenuShowsItsRowsIconsAndTheOrangeLogout) {
    answerLoads();
    openMeTab();
    // Titles are compared exactly, including the space in front of " 分享APP". The nesting gives the
    // sections: five rows, three rows and the logout alone.
    const QList<QStringList> titles = {
        {"租车记录", "我的申诉", "我的账户", "代金代时券", "澜途达资讯"}, {"设置", " 分享APP", "关于"}, {"退出登录"}};
    for (int s = 0; s < titles.size(); ++s) {
        for (int r = 0; r < titles[s].size(); ++r) {
            SCOPED_TRACE(titles[s][r].toStdString());
            QWidget* row = menuRow(s, r);
            ASSERT_TRUE(row);
            auto* title = byName<QLabel>("menuTitle", row);
            EXPECT_EQ(title->text(), titles[s][r]);
            auto* icon = row->findChild<ImageView*>("menuIcon");
            if (s < 2) {
                // The icon's name is built from the section, counted from 0, and the row, counted
                // from 1: section 0, row 0 is "my_icon01" and section 1, row 2 is "my_icon13".
                EXPECT_EQ(icon->imageName(), QStringLiteral("my_icon%1%2").arg(s).arg(r + 1));
                EXPECT_TRUE(row->findChild<ImageView*>("menuArrow")->isVisibleTo(row));
            } else {
                EXPECT_FALSE(icon->isVisibleTo(row));
                EXPECT_EQ(title->palette().color(QPalette::WindowText), Colors::orange());
                // Only the horizontal part is compared, so the vertical alignment can change
                // freely.
                EXPECT_EQ(title->alignment() & Qt::AlignHCenter, Qt::AlignHCenter);
            }
            EXPECT_EQ(row->height(), 40);
        }
    }
}

TEST_F(MeTabTest, TheAvatarShowsTheCachedHeadPhotoInACircleUntilANewOneIsSet) {
    // A wide photo: only its middle square shows, green; its sides are blue.
    QImage wide(300, 100, QImage::Format_RGB32);
    wide.fill(Qt::blue);
    // The columns 100 to 199 are the middle 100 x 100 square of a picture 300 wide and 100 high.
    for (int x = 100; x < 200; ++x)
        for (int y = 0; y < 100; ++y)
            wide.setPixelColor(x, y, Qt::green);
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    wide.save(&buffer, "PNG");
    // The photo is stored as encoded picture bytes and has to be there before the tab opens. PNG
    // keeps the colours exact, which the pixel comparisons below rely on.
    UserDefaults::setValue(QLatin1String(UserDefaults::HeadImage), png);
    answerLoads();
    openMeTab();
    KVRAvatarButton* avatar = me->topBut();
    EXPECT_EQ(avatar->geometry(), QRect(30, 59, 86, 86));
    EXPECT_EQ(pixelAt(avatar, QPoint(43, 43)), QColor(Qt::green));
    // The point is 8 pixels from the left edge. If the whole 300 pixel width were squeezed into
    // 86, it would show column 8 * 300 / 86, about 28, which is blue.
    EXPECT_EQ(pixelAt(avatar, QPoint(8, 43)), QColor(Qt::green)) << "the middle square fills the circle";
    // The circle has its centre at (43, 43) and a radius of 43. The point (2, 2) is about 58 away
    // from the centre and so lies outside.
    EXPECT_NE(pixelAt(avatar, QPoint(2, 2)), QColor(Qt::green)) << "clipped to the circle";

    // The profile screen sets a fresh photo on the Me tab's avatar.
    QPixmap red(50, 50);
    red.fill(Qt::red);
    avatar->setImage(red);
    EXPECT_EQ(pixelAt(avatar, QPoint(43, 43)), QColor(Qt::red));
}
