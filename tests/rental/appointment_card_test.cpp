// The reservation card at the bottom of the walking guidance, against the
// fake service on the test clock: what it counts from (the record, handed
// seconds, the lock window, missing times), expiry and cancel ending the
// walk, the lock's window end, and a card without a record.
#include <gtest/gtest.h>

#include <QJsonArray>
#include <QLabel>

#include "ServiceTest.h"
#include "app/core/KVRBaseViewController.h"
#include "map/KVRMapViewController.h"
#include "platform/Clock.h"
#include "platform/LocationService.h"
#include "platform/NavigationController.h"
#include "platform/Speech.h"
#include "platform/UserDefaults.h"
#include "platform/Widgets.h"
#include "rental/KVRAppointmentMapCell.h"

using namespace kvr;
using namespace kvr::test;
using Reply = kvr::test::Answer;

namespace {

// Compared whole with the alert that follows an accepted 50003, and looked for among the spoken
// texts. The question asked before the command is a different sentence.
const QString kLockOpened = "门锁将开启，请3分钟内在车机上输入租车密码，3分钟后将取消此次预约！";

// A hold from 10:00:00 to 10:30:00 read at a server time `left` seconds
// before its end; an empty time leaves its key out.
KVRAppointmentModelPtr hold(int left, const QString& id = "R7", bool times = true) {
    // The numbers are strings, and the plate carries a bracketed note, so a test can tell the
    // label (note dropped) from the expiry text (note kept).
    QVariantMap r{
        {"id", id},          {"type", "0"},    {"vin", "VIN-7"}, {"numberPlate", "苏A·D7(蓝)"}, {"electricity", "84"},
        {"mileage", "80.6"}, {"lat", "32.06"}, {"lng", "118.78"}};
    if (times) {
        // Only the server time moves: left = 1200 gives 10:10:00, left = 1 gives 10:29:59, and a
        // negative left lands past the end, so -5 gives 10:30:05.
        const QDateTime end = QDateTime::fromString("2026-12-17 10:30:00", "yyyy-MM-dd HH:mm:ss");
        r.insert("startTime", "2026-12-17 10:00:00");
        r.insert("endTime", "2026-12-17 10:30:00");
        r.insert("currentTime", end.addSecs(-left).toString("yyyy-MM-dd HH:mm:ss"));
    }
    return std::make_shared<KVRAppointmentModel>(r);
}

// Each test builds one walk with open(), moves the test clock with ticks(), and then compares the
// card's text, the toasts, the spoken lines and the top of the navigation stack.
class AppointmentCardTest : public ServiceTest {
protected:
    void SetUp() override {
        ServiceTest::SetUp();
        signIn();
        LocationService::useScriptedFixes();
        // Bound to ctx, so the connection ends with the fixture and the shared Speech instance is
        // not left calling into a finished test.
        QObject::connect(Speech::instance(), &Speech::started, &ctx, [this](const QString& t) { spoken << t; });
    }

    // Guidance to the record's car above `below` other screens.
    KVRAppointmentMapCell* open(const KVRAppointmentModelPtr& record, int remaining = 0, int below = 2) {
        // The stack ends up with `below` + 1 screens: the root, below - 1 fillers and the map. The
        // default of 2 gives three screens, and 1 gives the two-screen stack on which the card
        // does not count.
        root = new KVRMyBaseViewController;
        nav = new NavigationController(root);
        window()->setRootViewController(nav);
        for (int i = 1; i < below; ++i)
            nav->pushViewController(new KVRMyBaseViewController, false);
        map = new KVRMapViewController;
        // The end point, the record and the handed seconds are all set before the push, so they
        // are in place when the screen first comes up.
        map->setEndPoint({32.06, 118.78});
        map->setIsUpdateUserLoc(true);
        map->setAppointmentModel(record);
        map->setRemaining(remaining);
        nav->pushViewController(map, false);
        processEvents();
        // Whatever the start of the guidance toasted or said is dropped here, so tests can compare
        // the complete lists with what the card itself causes.
        clearToasts();
        spoken.clear();
        return map->card();
    }
    QString shown() { return map->card()->remainingLabel()->text(); }
    // The texts after each of n ticks.
    QStringList ticks(int n) {
        QStringList out;
        for (int i = 0; i < n; ++i) {
            advance(1000);
            // The map can be popped and deleted during a tick. The QPointer is null then, and the
            // text becomes "(gone)" instead of a read through a dead card.
            out << (map ? shown() : QString("(gone)"));
        }
        return out;
    }
    // The two helpers are not opposites: with one button on and the other off both return false,
    // so a half-disabled card fails either check.
    bool buttonsOn() { return map->card()->zucheBut()->isEnabled() && map->card()->cancelBut()->isEnabled(); }
    bool buttonsOff() { return !map->card()->zucheBut()->isEnabled() && !map->card()->cancelBut()->isEnabled(); }

    QPointer<NavigationController> nav;
    QPointer<ViewController> root;
    QPointer<KVRMapViewController> map;
    QObject ctx;
    QStringList spoken;
};

} // namespace

TEST_F(AppointmentCardTest, ShowsTheReservedCar) {
    auto* card = open(hold(600));
    EXPECT_EQ(byName<QLabel>("plateLabel", card)->text(), "苏A·D7");
    // 80.6 is cut to 80, not rounded to 81.
    EXPECT_EQ(byName<QLabel>("mileageLabel", card)->text(), "可续航80km");
    EXPECT_EQ(byName<QLabel>("socLable", card)->text(), "84%");
    EXPECT_EQ(card->zucheBut()->title(), "开 启\n车 锁");
    EXPECT_EQ(card->cancelBut()->title(), "取 消\n预 约");
    // Two 50-point buttons with 15 points between them (130 - 50 - 65) and 15 points to the right
    // edge (65 - 50).
    EXPECT_EQ(card->zucheBut()->geometry(), QRect(card->width() - 130, 15, 50, 50));
    EXPECT_EQ(card->cancelBut()->geometry(), QRect(card->width() - 65, 15, 50, 50));
    EXPECT_TRUE(buttonsOn());
}

TEST_F(AppointmentCardTest, CountsFromTheRecordOrTheHandedSecondsOrTheLockWindow) {
    // Handed seconds win when they are not 0, otherwise the record is counted. A count taken from
    // the record starts in the long form, "1 分钟 1 秒" for 61 s. From the first tick on the short
    // form is used: whole minutes from 60 s up, seconds below, so 61 goes to "1分钟" and then "59秒".
    const struct {
        const char* name;
        int left;   // seconds of the hold left at the record's server time
        bool times; // the record has its times
        int handed;
        bool locked; // the lock flag set, its window ending 100 s after the record's server time
        QString first;
        QStringList after; // after each tick
        bool buttons;
    } cases[] = {
        {"handed 61 s", 61, true, 61, false, "剩余时间：1分钟", {"剩余时间：1分钟", "剩余时间：59秒"}, true},
        {"handed 0", 61, true, 0, false, "剩余时间：1 分钟 1 秒", {"剩余时间：1分钟", "剩余时间：59秒"}, true},
        {"handed 30 s", 30, true, 30, false, "剩余时间：30秒", {"剩余时间：29秒"}, true},
        {"lock opened", 1200, true, 0, true, "剩余时间：1 分钟 40 秒", {"剩余时间：1分钟", "剩余时间：1分钟"}, false},
        {"times missing", 0, false, 0, false, "剩余时间：--", {"剩余时间：--", "剩余时间：--"}, true},
        {"already over", -5, true, 0, false, "剩余时间：已超时", {}, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A separate id for each row keeps the stored lock flag of one case from reaching the
        // others.
        const QString id = QString("R-%1").arg(c.name);
        if (c.locked) {
            UserDefaults::setValue(KVRAppointmentModel::lockKey(id), true);
            // With 1200 s left the server time is 10:10:00, so this window ends 100 s later and
            // the card starts at 1 minute 40 seconds, not at 20 minutes.
            UserDefaults::setValue(KVRAppointmentModel::windowKey(id), "2026-12-17 10:11:40");
        }
        // Read now, as a load would, with any flag in place.
        open(hold(c.left, id, c.times), c.handed);
        EXPECT_EQ(shown(), c.first);
        EXPECT_EQ(c.buttons ? buttonsOn() : buttonsOff(), true);
        // The row that is already over has an empty list, so no tick runs and the map is still on
        // top in the check below.
        EXPECT_EQ(ticks(int(c.after.size())), c.after);
        EXPECT_EQ(nav->topViewController(), map.data());
    }
}

TEST_F(AppointmentCardTest, ExpiryToastsAndSpeaksThenTheWalkEndsAtTheRoot) {
    // One second left: the first tick brings the count to 0 with the map still showing, and the
    // announcement and the return to the root come within the next two.
    open(hold(1));
    ticks(1);
    EXPECT_EQ(nav->topViewController(), map.data());
    ticks(2);
    EXPECT_EQ(toasts(), QStringList{"苏A·D7(蓝)已到预约时间！"});
    EXPECT_EQ(spoken, (QStringList{"苏A·D7(蓝)已到预约时间！", "谢谢使用！"}));
    EXPECT_EQ(nav->topViewController(), root.data());
    advance(5000);
    EXPECT_EQ(toasts().size(), 1) << "announced once";
}

TEST_F(AppointmentCardTest, OnAStackOfTwoScreensTheCardNeverCounts) {
    // One screen below the map makes a stack of two. Five ticks outlast the two-second hold, so a
    // running count would have changed the text and announced the expiry.
    auto* card = open(hold(2), 0, 1);
    EXPECT_EQ(nav->viewControllers().size(), 2);
    ticks(5);
    EXPECT_FALSE(card->isCounting());
    EXPECT_EQ(shown(), "剩余时间：0 分钟 2 秒");
    EXPECT_TRUE(toasts().isEmpty());
    EXPECT_EQ(nav->topViewController(), map.data());
}

TEST_F(AppointmentCardTest, OpeningTheLockStoresTheWindowEndFromThisReservation) {
    fake.answerCmd("50003", Reply::ok(QJsonObject(), "开锁成功"));
    auto* card = open(hold(1200));
    ASSERT_TRUE(click(card->zucheBut()));
    ASSERT_TRUE(topAlert());
    EXPECT_EQ(topAlert()->message(), "车门锁将开启，请确定车牌号！");
    EXPECT_EQ(spoken, QStringList{"车门锁将开启，请确定车牌号！"});
    ASSERT_TRUE(pressAlertButton("确定"));
    // Checked before any wait, so the buttons must go off with the press itself and not with the
    // answer.
    EXPECT_TRUE(buttonsOff()) << "while the lock is asked for";
    ASSERT_TRUE(waitForCommand("50003"));
    const auto sent = fake.commands("50003").first().json;
    EXPECT_EQ(sent["memberId"].toString(), "M100");
    EXPECT_EQ(sent["vin"].toString(), "VIN-7");
    ASSERT_TRUE(waitUntil([&] { return topAlert() && topAlert()->message() == kLockOpened; }));
    EXPECT_EQ(toasts(), QStringList{"开锁成功"});
    EXPECT_TRUE(spoken.contains(kLockOpened));
    // 10:00:00 plus 1980 s is 10:33:00, less 1200 s is 10:13:00: three minutes after the server
    // time of 10:10:00.
    EXPECT_EQ(UserDefaults::value(KVRAppointmentModel::windowKey("R7")).toString(), "2026-12-17 10:13:00")
        << "the start plus 1980 s less the 1200 s left";
    EXPECT_TRUE(UserDefaults::value(KVRAppointmentModel::lockKey("R7")).toBool());
    EXPECT_TRUE(buttonsOff());
    // The count has switched from the hold to the window: 180 s become 179 and then 178, both
    // shown as 2 minutes.
    EXPECT_EQ(ticks(2), (QStringList{"剩余时间：2分钟", "剩余时间：2分钟"}));
    EXPECT_EQ(map->appointmentModel()->remaining(), 178);
}

TEST_F(AppointmentCardTest, CommandsFailingOnlyToastAndTheButtonsComeBack) {
    fake.answerCmd("50003", Reply::fail("车辆离线"));
    fake.answerCmd("50002", Reply::fail("取消失败"));
    auto* card = open(hold(1200));
    ASSERT_TRUE(click(card->zucheBut()));
    ASSERT_TRUE(pressAlertButton("确定"));
    ASSERT_TRUE(waitUntil([] { return toasts() == QStringList{"车辆离线"}; }));
    ASSERT_TRUE(click(card->cancelBut()));
    ASSERT_TRUE(waitUntil([] { return toasts().contains("取消失败"); }));
    // Gives the card a turn to switch its buttons back on after the toast.
    processEvents(10);
    EXPECT_TRUE(buttonsOn());
    EXPECT_FALSE(UserDefaults::value(KVRAppointmentModel::lockKey("R7")).toBool());
    EXPECT_EQ(nav->topViewController(), map.data());
    // 1199 s, so the hold kept its own count and no lock window replaced it.
    EXPECT_EQ(ticks(1), QStringList{"剩余时间：19分钟"});
}

TEST_F(AppointmentCardTest, ACancelEndsTheWalk) {
    fake.answerCmd("50002", Reply::ok(QJsonObject(), "取消成功"));
    auto* card = open(hold(1200));
    ASSERT_TRUE(click(card->cancelBut()));
    EXPECT_EQ(topAlert(), nullptr) << "no question";
    ASSERT_TRUE(waitForCommand("50002"));
    EXPECT_EQ(fake.commands("50002").first().json["scheduleId"].toString(), "R7");
    ASSERT_TRUE(waitUntil([&] { return nav->topViewController() == root.data(); }));
    EXPECT_EQ(toasts(), QStringList{"取消成功"});
    EXPECT_EQ(spoken, QStringList{"谢谢使用！"});
}

TEST_F(AppointmentCardTest, WithoutARecordTheCardShowsNothingToCountAndOffersNothing) {
    // 61 seconds are handed over without a record, and the 70 ticks below outlast them: a count
    // based on the handed seconds alone would show or expire.
    auto* card = open(nullptr, 61);
    EXPECT_EQ(shown(), "剩余时间：--");
    EXPECT_TRUE(buttonsOff());
    // Passes if the click is refused or if it is taken but raises no alert.
    EXPECT_FALSE(click(card->zucheBut()) && topAlert());
    EXPECT_EQ(ticks(70).last(), "剩余时间：--");
    EXPECT_TRUE(toasts().isEmpty());
    EXPECT_TRUE(spoken.isEmpty());
    EXPECT_EQ(nav->topViewController(), map.data());
    EXPECT_TRUE(fake.commands("50003").isEmpty());
}
