// The reservation list and its car rows against the fake service, on the
// test clock: loading and sections, the countdown, the lock window, cancel
// and expiry.
#include <gtest/gtest.h>

#include "Drawn.h"

#include <QImage>
#include <QPainter>
#include <QSignalSpy>
#include <ctime>

#include "tests/member/MeTab.h"
#include "Watchers.h"
#include "platform/Clock.h"
#include "platform/RefreshControl.h"
#include "platform/Speech.h"
#include "platform/UserDefaults.h"
#include "app/core/AppDelegate.h"
#include "map/KVRMapNavigationViewController.h"
#include "platform/AlertView.h"
#include "platform/DrivingGuidanceViewController.h"
#include "platform/LocationService.h"
#include "rental/KVRAppointmentCell.h"
#include "rental/KVRAppointmentChargeTableViewCell.h"
#include "tests/platform/StreetsFixture.h"
#include "rental/KVRAppointmentViewController.h"

using namespace kvr;
using namespace kvr::test;
using Reply = kvr::test::Answer;

namespace {

// In the list this text is the question itself, shown and spoken before the 50003 command is sent.
const QString kLockMessage = "门锁将开启，请3分钟内在车机上输入租车密码，3分钟后将取消此次预约！";

// A car reservation; an empty time leaves its key out.
QJsonObject car(const QString& id, const QString& plate, const QString& start, const QString& end,
                const QString& current) {
    QJsonObject r{
        {"id", id},          {"type", "0"},    {"vin", "VIN-" + id}, {"numberPlate", plate}, {"electricity", "84"},
        {"mileage", "80.6"}, {"lat", "32.06"}, {"lng", "118.78"}};
    const std::pair<const char*, QString> times[] = {{"startTime", start}, {"endTime", end}, {"currentTime", current}};
    for (const auto& [key, value] : times)
        if (!value.isEmpty())
            r.insert(key, value);
    return r;
}
// A hold that started at 10:00:00 and has `left` seconds to go at 10:10:00.
QJsonObject carLeft(const QString& id, int left, const QString& plate = "苏A·D1234(备用)") {
    // The server time stays at 10:10:00 and the end moves: left = 1200 ends the hold at 10:30:00,
    // left = 0 ends it right now, and left = -90 ended it at 10:08:30. The default plate has a
    // bracketed note, which labels drop and expiry texts keep.
    const QDateTime current = QDateTime::fromString("2026-12-17 10:10:00", "yyyy-MM-dd HH:mm:ss");
    return car(id, plate, "2026-12-17 10:00:00", current.addSecs(left).toString("yyyy-MM-dd HH:mm:ss"),
               "2026-12-17 10:10:00");
}
// Has no position, station id or pile id, which is enough for tests that only look at sorting and
// labels. pileLeft adds the rest.
QJsonObject pile(const QString& id, const QString& type, const QString& station, const QString& number) {
    return QJsonObject{{"id", id},
                       {"type", type},
                       {"stationName", station},
                       {"pileInSerialNum", number},
                       {"startTime", "2026-12-17 10:00:00"},
                       {"endTime", "2026-12-17 10:30:00"},
                       {"currentTime", "2026-12-17 10:10:00"}};
}

// A pile reservation at 澜途大道中心充电站 with `left` seconds to go at 10:10:00.
QJsonObject pileLeft(const QString& id, int left, const QString& number) {
    // Starts from the plain pile and overwrites its end time. The pile id is "P" plus the
    // reservation id, so p2 has pile Pp2 and a command that sends the wrong one of the two is
    // noticed.
    QJsonObject r = pile(id, "1", "澜途大道中心充电站", number);
    r.insert("endTime", QDateTime::fromString("2026-12-17 10:10:00", "yyyy-MM-dd HH:mm:ss")
                            .addSecs(left)
                            .toString("yyyy-MM-dd HH:mm:ss"));
    r.insert("stationId", "101");
    r.insert("pileId", "P" + id);
    r.insert("lat", "32.065961");
    r.insert("lng", "118.784054");
    return r;
}

// Tests reach the list the way a user does, through the Me tab, and then drive it with new answers
// from the fake service and steps of the test clock. Section 0 holds cars and section 1 piles. The
// list shares its two record lists with the Me tab, so removals are checked on both sides.
class AppointmentsTest : public MeTabTest {
protected:
    void SetUp() override {
        MeTabTest::SetUp();
        spoken = std::make_unique<QSignalSpy>(Speech::instance(), &Speech::started);
    }

    // The Me tab loads `items`, then its reservations button opens the list,
    // which loads them again.
    KVRAppointmentViewController* open(const QJsonArray& items) {
        answerLoads();
        fake.answerCmd("60001", listAnswer(items));
        openMeTab();
        // Taken after the Me tab's own load, so the wait below is for the request the list sends
        // itself.
        const int loads = int(fake.commands("60001").size());
        EXPECT_TRUE(click(byName<QWidget>("orderButton", me)));
        list = qobject_cast<KVRAppointmentViewController*>(top());
        // EXPECT and not ASSERT, because a gtest ASSERT can only be used in a function that
        // returns void.
        EXPECT_TRUE(list);
        EXPECT_TRUE(waitForCommand("60001", loads + 1));
        settle();
        return list;
    }
    TableView* table() { return list->appointmentView(); }
    // The cast gives null when the table has no car cell for that row, for example when it is
    // scrolled away. remaining() answers "(no row)" then, while label() needs the row to be in
    // view.
    KVRAppointmentCell* row(int r) { return qobject_cast<KVRAppointmentCell*>(table()->cellForRow({0, r})); }
    QString remaining(int r) {
        auto* cell = row(r);
        return cell ? byName<QLabel>("remainingLabel", cell)->text() : QString("(no row)");
    }
    QString label(int r, const char* name) { return byName<QLabel>(name, row(r))->text(); }
    // The pile row r, scrolled into view.
    KVRAppointmentChargeTableViewCell* pileRow(int r) {
        // Moves the table, so car rows may scroll out and their cells be reused. A test should
        // fetch a row again after this call and not hold on to a cell from before.
        table()->scrollToRow({1, r}, TableView::ScrollPosition::Bottom);
        processEvents();
        return qobject_cast<KVRAppointmentChargeTableViewCell*>(table()->cellForRow({1, r}));
    }
    QString pileRemaining(int r) {
        auto* cell = pileRow(r);
        return cell ? byName<QLabel>("remainingLabel", cell)->text() : QString("(no row)");
    }
    QStringList pileIds() {
        QStringList ids;
        for (const auto& r : list->appointmentStationList()->records())
            ids << r->I_D();
        return ids;
    }
    QStringList carIds() {
        QStringList ids;
        for (const auto& r : list->appointmentCarList()->records())
            ids << r->I_D();
        return ids;
    }
    QStringList spokenTexts() {
        QStringList out;
        for (const QList<QVariant>& args : *spoken)
            out << args.at(0).toString();
        return out;
    }
    QString headerText(int section) {
        processEvents(); // a reload's old headers go on the next turn
        QWidget* h = byName<QWidget>(QString("sectionHeader%1").arg(section), table());
        return h ? byName<QLabel>("headerLabel", h)->text() : QString("(no header)");
    }
    // Loads the list again with these items (an appearance or a pull does the same).
    void reloadWith(const QJsonArray& items) {
        // The new answer is set before the load is started, and the count is taken before it too,
        // so the wait cannot be satisfied by an earlier request. A failing ASSERT in here leaves
        // this helper only, and the test goes on.
        fake.answerCmd("60001", listAnswer(items));
        const int loads = int(fake.commands("60001").size());
        list->_loadAppointmentData();
        ASSERT_TRUE(waitForCommand("60001", loads + 1));
        settle();
    }
    // Taps 开启车锁 on row r and confirms.
    void confirmLock(int r) {
        ASSERT_TRUE(click(row(r)->zucheBut()));
        ASSERT_TRUE(topAlert());
        EXPECT_EQ(topAlert()->message(), kLockMessage);
        ASSERT_TRUE(pressAlertButton("确定"));
    }

    // Becomes null once the controller is deleted, which the test about leaving the list relies
    // on.
    QPointer<KVRAppointmentViewController> list;
    std::unique_ptr<QSignalSpy> spoken;
};

} // namespace

TEST_F(AppointmentsTest, TypesSortIntoSectionsInTheAnswersOrder) {
    // Everything but the types "1" and "2" lands among the cars here: "0", a missing type, an
    // empty one and a word. The entry that is no object is skipped. The ids are numbered in the
    // order of the answer, so a sorted or regrouped list would still have to match c1 to c4.
    QJsonObject noType = carLeft("c3", 300);
    noType.remove("type");
    QJsonObject wordType = carLeft("c4", 300);
    wordType.insert("type", "car");
    QJsonObject emptyType = carLeft("c2", 300);
    emptyType.insert("type", "");
    open({carLeft("c1", 300), pile("p1", "1", "秦淮充电站", "2"), emptyType, noType, pile("p2", "2", "鼓楼站", "7"),
          wordType, QJsonValue("not an object")});
    EXPECT_EQ(carIds(), (QStringList{"c1", "c2", "c3", "c4"}));
    QStringList piles;
    for (const auto& r : list->appointmentStationList()->records())
        piles << r->I_D();
    EXPECT_EQ(piles, (QStringList{"p1", "p2"}));
    // Compares the list objects themselves, not their contents: both screens work on the same two
    // lists.
    EXPECT_EQ(list->appointmentCarList(), me->orderCarList()) << "the Me tab's own lists, handed over";
    EXPECT_EQ(list->appointmentStationList(), me->orderStationList());
    EXPECT_EQ(list->shownTitle(), "我的预约");
    EXPECT_EQ(headerText(0), "    预约的车辆");
    // The pile rows are below four car rows.
    table()->scrollToRow({1, 1}, TableView::ScrollPosition::Bottom);
    processEvents();
    TableViewCell* p2 = table()->cellForRow({1, 1});
    ASSERT_TRUE(p2);
    EXPECT_EQ(byName<QLabel>("stationNameLabel", p2)->text(), "鼓楼站");
    EXPECT_EQ(byName<QLabel>("pileLabel", p2)->text(), "您预约的是 7 号桩位");
    EXPECT_EQ(byName<QLabel>("pileNumLabel", p2)->text(), "7号");
    EXPECT_EQ(headerText(1), "    预约的充电桩");
}

TEST_F(AppointmentsTest, ImpossibleNumbersShowDashesBeforeTheirUnits) {
    // Texts that a number parser may well accept: NaN, infinity, and 1e999, which is beyond the
    // range of a double. None of them may reach a label, and an empty pile number is treated the
    // same way.
    QJsonObject bad = carLeft("c1", 300);
    bad.insert("electricity", "NaN");
    bad.insert("mileage", "1e999");
    open({bad, pile("p1", "1", "鼓楼站", "inf"), pile("p2", "1", "鼓楼站", "")});
    EXPECT_EQ(label(0, "socLable"), "--%");
    EXPECT_EQ(label(0, "mileageLabel"), "可续航 --km");
    for (int r = 0; r < 2; ++r) {
        SCOPED_TRACE(r);
        TableViewCell* p = pileRow(r);
        ASSERT_TRUE(p);
        EXPECT_EQ(byName<QLabel>("pileNumLabel", p)->text(), "--号");
        EXPECT_EQ(byName<QLabel>("pileLabel", p)->text(), "您预约的是 -- 号桩位");
    }
}

TEST_F(AppointmentsTest, WithoutReservationsBothHeadersSaySo) {
    open({});
    EXPECT_EQ(headerText(0), "    没有预约的车辆");
    EXPECT_EQ(headerText(1), "    没有预约的充电桩");
    // An answer without a list empties rows that were there.
    reloadWith({carLeft("c1", 300)});
    ASSERT_EQ(carIds(), QStringList{"c1"});
    // A successful answer whose "list" is a string counts as an empty list and clears the rows. A
    // failed load is different and keeps them, as the next test shows.
    fake.answerCmd("60001", Reply::ok(QJsonObject{{"list", "none"}}));
    list->_loadAppointmentData();
    ASSERT_TRUE(waitUntil([&] { return carIds().isEmpty(); }));
    EXPECT_EQ(headerText(0), "    没有预约的车辆");
}

TEST_F(AppointmentsTest, AFailedLoadKeepsTheHandedOverRowsAndEndsTheRefresh) {
    answerLoads();
    fake.answerCmd("60001", listAnswer({carLeft("c1", 300), pile("p1", "1", "秦淮充电站", "2")}));
    openMeTab();
    const auto handedCars = me->orderCarList()->records();
    // Changed between the Me tab's load and the opening of the list, so the rows come from the
    // hand-over and the list's own first load is the one that fails.
    fake.answerCmd("60001", Reply::fail("服务器繁忙"));
    ASSERT_TRUE(click(byName<QWidget>("orderButton", me)));
    list = qobject_cast<KVRAppointmentViewController*>(top());
    ASSERT_TRUE(list);
    ASSERT_TRUE(waitUntil([] { return toasts().contains("服务器繁忙"); }));
    EXPECT_EQ(list->appointmentCarList()->records(), handedCars);
    EXPECT_EQ(list->appointmentStationList()->size(), 1);
    EXPECT_EQ(remaining(0), "剩余时间：5 分钟 0 秒");
    // A pull-down that fails ends its refreshing as well.
    settle();
    ASSERT_TRUE(drag(table(), QPoint(180, 20), QPoint(180, 200), 12));
    // The toast of the first failure is still recorded, so the wait has to be for a second one.
    ASSERT_TRUE(waitUntil([&] { return toasts().count("服务器繁忙") == 2; }));
    EXPECT_FALSE(list->refreshHeader()->isRefreshing());
    EXPECT_EQ(carIds(), QStringList{"c1"});
}

TEST_F(AppointmentsTest, ALoadThatASecondLoadOvertookIsDropped) {
    open({carLeft("c1", 300)});
    fake.answerCmd("60001", listAnswer({carLeft("old", 300)}).held("first"));
    list->_loadAppointmentData();
    // The first request must have reached the service before the answer is changed, otherwise both
    // loads would get the new one and nothing would be overtaken.
    ASSERT_TRUE(waitUntil([&] { return fake.heldCount("first") == 1; }));
    reloadWith({carLeft("new", 300)});
    EXPECT_EQ(carIds(), QStringList{"new"});
    fake.release("first");
    // Time for the released old answer to arrive. It must not put "old" back over "new".
    processEvents(200);
    EXPECT_EQ(carIds(), QStringList{"new"});
}

TEST_F(AppointmentsTest, BackGoesToTheRootAndTheListReloadsWhenItShowsAgain) {
    open({carLeft("c1", 300)});
    // Another screen over the list, then back to it: a fresh load, counted
    // from the fresh currentTime.
    meNav()->pushViewController(new KVRMyBaseViewController, false);
    const int loads = int(fake.commands("60001").size());
    // The server time has moved to 10:29:00, so 60 s are left. A list that kept its old count
    // would still show about five minutes.
    fake.answerCmd("60001", listAnswer({car("c1", "苏A·D1234", "2026-12-17 10:00:00", "2026-12-17 10:30:00",
                                            "2026-12-17 10:29:00")}));
    back();
    ASSERT_EQ(top(), list.data());
    ASSERT_TRUE(waitForCommand("60001", loads + 1));
    settle();
    EXPECT_EQ(remaining(0), "剩余时间：1 分钟 0 秒");
    // Opened above another screen (as from a car page), back skips that one too.
    meNav()->pushViewController(new KVRMyBaseViewController, false);
    auto* second = new KVRAppointmentViewController;
    second->setTitleLabStr("我的预约");
    meNav()->pushViewController(second, false);
    // The Me tab, the list, a plain screen and the second list. Back from the top one must drop
    // all three at once, not just one.
    ASSERT_EQ(meNav()->viewControllers().size(), 4);
    back();
    EXPECT_EQ(meNav()->viewControllers().size(), 1) << "back to the Me tab";
}

TEST_F(AppointmentsTest, TheRowShowsItsCarAndCountsDown) {
    // Each record is loaded, read, given one tick and then two more minutes. An ended hold already
    // says so at load, but its row goes with the tick. A record whose end or server time does not
    // read shows dashes and stays, since there is nothing to count to.
    struct Case {
        const char* name;
        QJsonObject record;
        QString atLoad, afterTick;
        bool removed;
    } cases[] = {
        {"61 s", carLeft("r", 61), "剩余时间：1 分钟 1 秒", "剩余时间：1 分钟 0 秒", false},
        {"none left", carLeft("r", 0), "剩余时间：已超时", "", true},
        {"past the end", carLeft("r", -90), "剩余时间：已超时", "", true},
        {"no end", car("r", "苏A·D1234(备用)", "2026-12-17 10:00:00", "", "2026-12-17 10:10:00"), "剩余时间：--",
         "剩余时间：--", false},
        {"unreadable now", car("r", "苏A·D1234(备用)", "2026-12-17 10:00:00", "2026-12-17 10:30:00", "10:10"),
         "剩余时间：--", "剩余时间：--", false},
    };
    open({});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // All cases use the same plate, so an expiry text left over from the case before would
        // pass for this one.
        clearToasts();
        spoken->clear();
        reloadWith({c.record});
        EXPECT_EQ(remaining(0), c.atLoad);
        EXPECT_EQ(label(0, "plateLabel"), "苏A·D1234");
        EXPECT_EQ(label(0, "mileageLabel"), "可续航 80km");
        EXPECT_EQ(label(0, "socLable"), "84%");
        advance(1000);
        if (c.removed) {
            EXPECT_TRUE(carIds().isEmpty());
            EXPECT_TRUE(toasts().contains("苏A·D1234(备用)已到预约时间！")) << "the full plate";
            EXPECT_TRUE(spokenTexts().contains("苏A·D1234(备用)已到预约时间！"));
            EXPECT_EQ(headerText(0), "    没有预约的车辆");
        } else {
            EXPECT_EQ(remaining(0), c.afterTick);
            // Two minutes outlast the 60 s that the first case has left, so it goes now, while the
            // records without a readable time must still be there.
            advance(120000);
            EXPECT_EQ(carIds().size(), c.afterTick == "剩余时间：--" ? 1 : 0) << "no time, no removal";
        }
    }
}

TEST_F(AppointmentsTest, GuidanceButtonsAreWhiteWithAHalfPointGreenBorderAndTheOthersFilled) {
    open({carLeft("c1", 600), pileLeft("p1", 600, "3")});
    const QColor green(30, 170, 55), white(Qt::white);
    // The two cells are different classes, so both are cast to their common base to fit in one
    // list.
    for (KVRAppointmentRow* r :
         {static_cast<KVRAppointmentRow*>(row(0)), static_cast<KVRAppointmentRow*>(pileRow(0))}) {
        ASSERT_TRUE(r);
        SCOPED_TRACE(r->objectName().toStdString());
        Button* nav = r->navBut();
        EXPECT_EQ(nav->title(), "导    航");
        EXPECT_EQ(nav->size(), r->zucheBut()->size());
        // Drawn at two pixels to the point, so a half-point border is one pixel wide.
        const QImage image = drawnTwice(nav);
        const int midY = image.height() / 2;
        const int w = image.width(), h = image.height();
        // The middle of the left and right sides and a quarter of the way along the top and
        // bottom: on the border, but clear of the rounded corners.
        for (const QPoint edge : {QPoint(0, midY), QPoint(w - 1, midY), QPoint(w / 4, 0), QPoint(w / 4, h - 1)})
            EXPECT_EQ(image.pixelColor(edge), green) << edge.x() << "," << edge.y();
        EXPECT_EQ(image.pixelColor(2, midY), white) << "one device pixel of border, then white";
        // A point inside the border near the corner, away from the title in the middle, so text
        // cannot be mistaken for the filling.
        EXPECT_EQ(image.pixelColor(w / 8, h / 4), white);
        EXPECT_NE(image.pixelColor(0, 0), green) << "rounded corners";
        // The filled button beside it has no border of another colour.
        const QImage filled = drawnTwice(r->zucheBut());
        EXPECT_EQ(filled.pixelColor(0, filled.height() / 2), green);
        EXPECT_EQ(filled.pixelColor(4, filled.height() / 2), green);
    }
}

TEST_F(AppointmentsTest, EachTickRepaintsOnlyTheCountingLabels) {
    open({carLeft("r1", 600), pileLeft("p1", 600, "3")});
    processEvents(100);
    // Fetching the pile row may scroll the table, so the label positions are measured further
    // down, once the events after that have run.
    QList<QLabel*> counting{byName<QLabel>("remainingLabel", row(0)), byName<QLabel>("remainingLabel", pileRow(0))};
    ASSERT_TRUE(counting[0] && counting[1]);
    processEvents(100);
    QRegion labels;
    for (QLabel* l : counting)
        labels += QRect(l->mapTo(window(), QPoint()), l->size());
    PaintLog log(window());
    for (int second = 0; second < 5; ++second) {
        SCOPED_TRACE(second);
        const QStringList before{counting[0]->text(), counting[1]->text()};
        advance(1000);
        processEvents(20);
        EXPECT_NE(counting[0]->text(), before[0]);
        EXPECT_NE(counting[1]->text(), before[1]);
        for (QLabel* l : counting)
            EXPECT_TRUE(std::any_of(log.paints().cbegin(), log.paints().cend(), [&](const PaintLog::Paint& p) {
                return p.widget == l;
            })) << "each count is drawn";
        // Painted area minus the two labels must be empty. A tick that reloads the table or
        // updates a whole row would leave a rest here.
        EXPECT_EQ(log.painted() - labels, QRegion()) << "nothing else";
        log.clear();
    }
}

TEST_F(AppointmentsTest, PlatesLoseTheirNoteInEitherBrackets) {
    // ASCII brackets, full-width brackets, and a plate without a note, which must come through
    // unchanged.
    open(
        {carLeft("a", 300, "苏A·D1234(备用)"), carLeft("b", 300, "苏A·D3452（试驾）"), carLeft("c", 300, "苏A·F2437")});
    EXPECT_EQ(label(0, "plateLabel"), "苏A·D1234");
    EXPECT_EQ(label(1, "plateLabel"), "苏A·D3452");
    EXPECT_EQ(label(2, "plateLabel"), "苏A·F2437");
}

TEST_F(AppointmentsTest, OpeningTheLockStartsTheWindowThatAReloadKeeps) {
    open({carLeft("r1", 1200)});
    // Held back, so the buttons can be checked while the command is still unanswered.
    fake.answerCmd("50003", Reply::ok(QJsonObject(), "门锁已开启").held("lock"));
    // "取消" asks nothing of the server.
    ASSERT_TRUE(click(row(0)->zucheBut()));
    EXPECT_TRUE(spokenTexts().contains(kLockMessage));
    ASSERT_TRUE(pressAlertButton("取消"));
    // Long enough for a request sent by mistake to show up before its absence is checked.
    processEvents(100);
    EXPECT_TRUE(fake.commands("50003").isEmpty());

    confirmLock(0);
    ASSERT_TRUE(waitForCommand("50003"));
    const RecordedRequest r = fake.commands("50003").first();
    EXPECT_EQ(r.json["memberId"].toString(), "M100");
    EXPECT_EQ(r.json["vin"].toString(), "VIN-r1");
    EXPECT_FALSE(row(0)->zucheBut()->isEnabled()) << "while in flight";
    EXPECT_FALSE(row(0)->cancelBut()->isEnabled());
    fake.release("lock");
    ASSERT_TRUE(waitUntil([] { return toasts().contains("门锁已开启"); }));
    EXPECT_TRUE(UserDefaults::value("lock/r1").toBool());
    // 185 s after the server time of 10:10:00. The row itself counts from 180 s, so one tick later
    // it shows 2 minutes 59 seconds. The stored end is what later loads count to.
    EXPECT_EQ(UserDefaults::value("openDoor3Time/r1").toString(), "2026-12-17 10:13:05");
    EXPECT_FALSE(UserDefaults::contains("r1")) << "no bare-id flag";
    advance(1000);
    EXPECT_EQ(remaining(0), "剩余时间：2 分钟 59 秒");
    EXPECT_FALSE(row(0)->zucheBut()->isEnabled());
    EXPECT_FALSE(row(0)->cancelBut()->isEnabled());

    // The next load a minute later on the server's clock counts to the stored end.
    reloadWith({car("r1", "苏A·D1234(备用)", "2026-12-17 10:00:00", "2026-12-17 10:30:00", "2026-12-17 10:11:00")});
    // From 10:11:00 to the stored 10:13:05 is 125 s. Without the stored end the row would be back
    // at the 19 minutes of the hold, with its buttons on.
    EXPECT_EQ(remaining(0), "剩余时间：2 分钟 5 秒");
    EXPECT_FALSE(row(0)->zucheBut()->isEnabled());
    EXPECT_FALSE(row(0)->cancelBut()->isEnabled());
}

TEST_F(AppointmentsTest, TwoLocksKeepTheirOwnWindowEnds) {
    open({carLeft("r1", 1200), carLeft("r2", 600)});
    fake.answerCmd("50003", Reply::ok(QJsonObject(), "门锁已开启"));
    confirmLock(0);
    ASSERT_TRUE(waitForCommand("50003"));
    settle();
    // Puts r2's window ten seconds after r1's, so an end stored under a key shared by both would
    // show up as two equal times.
    advance(10000); // r2 now has 590 s left of its 20 minutes
    confirmLock(1);
    ASSERT_TRUE(waitForCommand("50003", 2));
    settle();
    EXPECT_EQ(UserDefaults::value("openDoor3Time/r1").toString(), "2026-12-17 10:13:05");
    // A 20-minute hold: its window too ends 185 s after the server's now (10:10:10).
    EXPECT_EQ(UserDefaults::value("openDoor3Time/r2").toString(), "2026-12-17 10:13:15");
    reloadWith({car("r1", "a", "2026-12-17 10:00:00", "2026-12-17 10:30:00", "2026-12-17 10:11:00"),
                car("r2", "b", "2026-12-17 10:00:00", "2026-12-17 10:20:00", "2026-12-17 10:11:00")});
    // At 10:11:00 the first window has 125 s left and the second 135 s, each counted to its own
    // stored end.
    EXPECT_EQ(remaining(0), "剩余时间：2 分钟 5 秒");
    EXPECT_EQ(remaining(1), "剩余时间：2 分钟 15 秒");
}

TEST_F(AppointmentsTest, FlagsUnderTheBareIdOrAWindowThatDoesNotReadAreNotALock) {
    // Two kinds of leftovers. r1 has a flag and a window end under keys without its id, which are
    // ignored. r2 has a proper flag whose end does not read, so it counts as opened: no time to
    // show, and the buttons stay off.
    UserDefaults::setValue("r1", true);
    UserDefaults::setValue("openDoor3Time", "2026-12-17 10:11:00");
    UserDefaults::setValue("lock/r2", true);
    UserDefaults::setValue("openDoor3Time/r2", "soon");
    open({carLeft("r1", 300), carLeft("r2", 300)});
    EXPECT_EQ(remaining(0), "剩余时间：5 分钟 0 秒");
    EXPECT_TRUE(row(0)->zucheBut()->isEnabled());
    EXPECT_TRUE(row(0)->cancelBut()->isEnabled());
    EXPECT_EQ(remaining(1), "剩余时间：--") << "opened, but its window's end does not read";
    EXPECT_FALSE(row(1)->zucheBut()->isEnabled());
    // Ten minutes outlast the 300 s of both holds. r1 expires, while r2 has no readable end and so
    // is not removed.
    advance(600000);
    EXPECT_EQ(carIds(), QStringList{"r2"});
}

TEST_F(AppointmentsTest, AnEmptyIdStoresNoFlags) {
    // An empty id would make the keys "lock/" and "openDoor3Time/", which every record without an
    // id would share. Nothing is stored, yet the window still runs on the record in memory, as the
    // 2 minutes 59 seconds below show.
    open({carLeft("", 1200)});
    fake.answerCmd("50003", Reply::ok(QJsonObject(), "门锁已开启"));
    confirmLock(0);
    ASSERT_TRUE(waitForCommand("50003"));
    settle();
    EXPECT_FALSE(UserDefaults::contains("lock/"));
    EXPECT_FALSE(UserDefaults::contains("openDoor3Time/"));
    advance(1000);
    EXPECT_EQ(remaining(0), "剩余时间：2 分钟 59 秒");
}

TEST_F(AppointmentsTest, AFailedLockChangesNothingButItsToast) {
    open({carLeft("r1", 1200)});
    fake.answerCmd("50003", Reply::fail("车辆离线"));
    confirmLock(0);
    ASSERT_TRUE(waitUntil([] { return toasts().contains("车辆离线"); }));
    settle();
    EXPECT_FALSE(UserDefaults::contains("lock/r1"));
    EXPECT_TRUE(row(0)->zucheBut()->isEnabled());
    EXPECT_TRUE(row(0)->cancelBut()->isEnabled());
    advance(1000);
    // 1199 s: still the hold's own count, not the three minutes of a lock window.
    EXPECT_EQ(remaining(0), "剩余时间：19 分钟 59 秒");
}

TEST_F(AppointmentsTest, TwoHoldsEndingInOneTickBothGo) {
    // The two ended holds stand on either side of b, so taking out the first shifts the others
    // while the same tick still has to find the last.
    open({carLeft("a", 0, "苏A·F1111"), carLeft("b", 100, "苏A·F2222"), carLeft("c", -5, "苏A·F3333")});
    advance(1000);
    EXPECT_EQ(carIds(), QStringList{"b"});
    EXPECT_TRUE(toasts().contains("苏A·F1111已到预约时间！"));
    EXPECT_TRUE(toasts().contains("苏A·F3333已到预约时间！"));
    EXPECT_EQ(spokenTexts().filter("已到预约时间").size(), 2);
    // The remaining row lost one second like any other, 100 to 99, although two rows were removed
    // in that tick.
    EXPECT_EQ(remaining(0), "剩余时间：1 分钟 39 秒");
}

TEST_F(AppointmentsTest, CancelRemovesTheReservationByIdEvenAfterAReload) {
    open({carLeft("r1", 600), carLeft("r2", 600)});
    // Held, so the list can be reloaded in another order while the cancel is still under way.
    fake.answerCmd("50002", Reply::ok(QJsonObject(), "取消预约成功").held("cancel"));
    ASSERT_TRUE(click(row(0)->cancelBut()));
    ASSERT_TRUE(waitForCommand("50002"));
    EXPECT_EQ(fake.commands("50002").first().json["scheduleId"].toString(), "r1");
    EXPECT_TRUE(AlertView::visibleAlerts().isEmpty()) << "no question";
    EXPECT_FALSE(row(0)->cancelBut()->isEnabled());
    EXPECT_FALSE(row(0)->zucheBut()->isEnabled());
    EXPECT_TRUE(row(1)->cancelBut()->isEnabled());
    // The list reloads before the answer: new records, r2 first now.
    fake.answerCmd("60001", listAnswer({carLeft("r2", 500), carLeft("r1", 500)}));
    const int loads = int(fake.commands("60001").size());
    list->_loadAppointmentData();
    ASSERT_TRUE(waitForCommand("60001", loads + 1));
    ASSERT_TRUE(waitUntil([&] { return carIds() == QStringList({"r2", "r1"}); }));
    // The record object is a new one after the reload, so the pending state has to follow the
    // reservation's id. A flag kept on the old record would be lost here.
    EXPECT_FALSE(row(1)->cancelBut()->isEnabled()) << "still in flight after the reload";
    fake.release("cancel");
    ASSERT_TRUE(waitUntil([] { return toasts().contains("取消预约成功"); }));
    // r1 stood in row 0 when it was cancelled and stands in row 1 now. Removing by the old
    // position would have taken r2.
    EXPECT_EQ(carIds(), QStringList{"r2"});
    EXPECT_EQ(me->orderCarList()->size(), 1) << "the Me tab's list too";

    // A failed cancel keeps the row, with its buttons back.
    settle();
    fake.answerCmd("50002", Reply::fail("预约不存在"));
    ASSERT_TRUE(click(row(0)->cancelBut()));
    ASSERT_TRUE(waitUntil([] { return toasts().contains("预约不存在"); }));
    settle();
    EXPECT_EQ(carIds(), QStringList{"r2"});
    EXPECT_TRUE(row(0)->cancelBut()->isEnabled());
}

TEST_F(AppointmentsTest, CountsFollowTheClockAcrossReloadsAndReusedRows) {
    QJsonArray items;
    // Each record has a minute more than the one before, from 1200 s for r0 to 1620 s for r7, so a
    // reused cell showing another record's count is noticed.
    for (int i = 0; i < 8; ++i)
        items.append(carLeft(QString("r%1").arg(i), 1200 + 60 * i));
    open(items);
    // Uneven steps, table reloads and rows that scroll away and come back
    // (reused for other records) neither reset nor hold a count.
    for (int step : {300, 1700, 999, 2001, 55000}) {
        // The steps add up to 60 s, but most are not whole seconds. A count that dropped the
        // fractions or started its second anew with each reload would fall behind.
        advance(step);
        table()->reloadData();
        table()->scrollToRow({0, 7}, TableView::ScrollPosition::Bottom);
        processEvents();
        table()->scrollToRow({0, 0}, TableView::ScrollPosition::Top);
        processEvents();
    }
    advance(540000); // 600 s in all
    // 600 s have passed: 1200 - 600 is 10 minutes, 1260 - 600 is 11, and r7 below has 1620 - 600 =
    // 1020 s, or 17 minutes.
    EXPECT_EQ(remaining(0), "剩余时间：10 分钟 0 秒");
    EXPECT_EQ(remaining(1), "剩余时间：11 分钟 0 秒");
    table()->scrollToRow({0, 7}, TableView::ScrollPosition::Bottom);
    processEvents();
    EXPECT_EQ(remaining(7), "剩余时间：17 分钟 0 秒");
}

TEST_F(AppointmentsTest, TheMachinesTimeZoneDoesNotChangeACount) {
    // Across that night the clocks of New York go forward: read as local
    // times, the hold would be an hour shorter there.
    open({});
    // A null value means that TZ was not set at all, which is restored further down by unsetting
    // it and not by setting it empty.
    const QByteArray saved = qgetenv("TZ");
    QStringList shown;
    for (const char* zone : {"America/New_York", "Asia/Shanghai"}) {
        qputenv("TZ", zone);
        // The C library reads TZ again only when told to, so every change of the variable is
        // followed by this call.
        tzset();
        // 01:30 to 03:32 is 122 minutes on the clock face. Read as New York time the hour from
        // 02:00 to 03:00 does not exist that night, and only 62 would remain.
        reloadWith({car("r", "苏A·D1234", "2026-03-08 01:30:00", "2026-03-08 03:32:00", "2026-03-08 01:30:00")});
        shown << remaining(0);
    }
    // The zone belongs to the whole process, so it is put back before the comparison and later
    // tests run in the zone they expect.
    if (saved.isNull())
        qunsetenv("TZ");
    else
        qputenv("TZ", saved);
    tzset();
    EXPECT_EQ(shown, (QStringList{"剩余时间：122 分钟 0 秒", "剩余时间：122 分钟 0 秒"}));
}

TEST_F(AppointmentsTest, AfterLeavingNothingCountsAndLateAnswersTouchNothing) {
    // r1 would expire within the ten seconds below if the list still counted, and r2 has a cancel
    // under way whose answer comes after the list is gone.
    open({carLeft("r1", 2), carLeft("r2", 600)});
    fake.answerCmd("50002", Reply::ok(QJsonObject(), "取消预约成功").held("cancel"));
    ASSERT_TRUE(click(row(1)->cancelBut()));
    ASSERT_TRUE(waitForCommand("50002"));
    QPointer<KVRAppointmentViewController> gone = list;
    list->backAction();
    processEvents(100);
    EXPECT_EQ(top(), me.data());
    advance(10000);
    EXPECT_TRUE(toasts().filter("已到预约时间").isEmpty());
    EXPECT_TRUE(spokenTexts().filter("已到预约时间").isEmpty());
    fake.release("cancel");
    ASSERT_TRUE(waitUntil([] { return toasts().contains("取消预约成功"); }));
    // Neither the expiry of r1 nor the successful cancel of r2 has changed the shared list. The
    // answer's toast is still shown, but the controller that would have removed the row no longer
    // exists.
    EXPECT_EQ(me->orderCarList()->size(), 2) << "the Me tab's list is as it was";
    EXPECT_FALSE(gone);
}

TEST_F(AppointmentsTest, TheTimerStopsForGoodOnceTheListIsNotOnAStackOfTwo) {
    open({carLeft("r1", 5)});
    // The list opened from the Me tab has that tab below it, so it is on a stack of two and
    // counts.
    EXPECT_TRUE(list->isCounting());
    // The list as the only screen of its stack counts no more, even when
    // pushed again later.
    KVRAppointmentViewController* alone = new KVRAppointmentViewController;
    NavigationController nav(alone);
    alone->loadViewIfNeeded();
    // One tick is enough: the lone list finds itself without a screen below and stops, while the
    // other one gets the same tick and goes on.
    advance(1000);
    EXPECT_FALSE(alone->isCounting());
    EXPECT_TRUE(list->isCounting());
}

// ---- reserved piles ------------------------------------------------------------------

TEST_F(AppointmentsTest, PileRowsCountDownAndAnExpiredPileLeavesTheCarsAlone) {
    // An end without a server time gives nothing to count from, so this pile shows dashes.
    QJsonObject noTimes = pileLeft("p3", 300, "9");
    noTimes.remove("currentTime");
    UserDefaults::setValue("lock/p1", true); // a car's flag under the same id: piles have no lock window
    open({carLeft("c1", 600), pileLeft("p1", 61, "2"), pileLeft("p2", 0, "5"), noTimes});
    EXPECT_EQ(pileRemaining(0), "剩余时间：1 分钟 1 秒");
    EXPECT_EQ(pileRemaining(1), "剩余时间：已超时");
    EXPECT_EQ(pileRemaining(2), "剩余时间：--");
    EXPECT_EQ(byName<QLabel>("stationNameLabel", pileRow(0))->text(), "澜途大道中心充电站");
    for (Button* b : {pileRow(0)->zucheBut(), pileRow(0)->cancelBut(), pileRow(0)->navBut()})
        EXPECT_TRUE(b->isEnabled());
    EXPECT_EQ(pileRow(0)->zucheBut()->title(), "打开桩门");

    advance(1000);
    EXPECT_EQ(pileIds(), (QStringList{"p1", "p3"}));
    // The announcement names the pile by its number, and the one that goes is the middle of three,
    // so its neighbours p1 and p3 must both survive.
    EXPECT_EQ(toasts().filter("已到预约时间"), QStringList{"5号桩已到预约时间！"});
    EXPECT_EQ(spokenTexts().filter("已到预约时间"), QStringList{"5号桩已到预约时间！"});
    EXPECT_EQ(carIds(), QStringList{"c1"});
    EXPECT_EQ(remaining(0), "剩余时间：9 分钟 59 秒");
    EXPECT_EQ(pileRemaining(0), "剩余时间：1 分钟 0 秒");
    EXPECT_EQ(me->orderStationList()->size(), 2) << "the Me tab's list too";

    // Without readable times a pile is never ended by the client.
    advance(120000);
    EXPECT_EQ(pileIds(), QStringList{"p3"});
    EXPECT_EQ(pileRemaining(0), "剩余时间：--");
    EXPECT_EQ(carIds(), QStringList{"c1"});
}

TEST_F(AppointmentsTest, TheDoorAsksFirstAndNoSendsNothing) {
    open({pileLeft("p1", 600, "2")});
    ASSERT_TRUE(click(pileRow(0)->zucheBut()));
    ASSERT_TRUE(topAlert());
    EXPECT_EQ(topAlert()->title(), "提示");
    EXPECT_EQ(topAlert()->message(), "桩门将开启，您是否已在桩旁？");
    EXPECT_EQ(topAlert()->buttonTitles(), (QStringList{"否", "是"}));
    EXPECT_TRUE(spokenTexts().isEmpty()) << "not spoken";
    ASSERT_TRUE(pressAlertButton("否"));
    // Leaves time for a door command to arrive, so that the empty list below means something.
    processEvents(100);
    EXPECT_TRUE(fake.commands("50008").isEmpty());
    EXPECT_EQ(pileIds(), QStringList{"p1"});
}

TEST_F(AppointmentsTest, DoorAndCancelEndThePileByIdAcrossAReloadAndFailuresKeepItCounting) {
    // Both commands go through the same steps: send, reload in another order before the answer,
    // then answer. Success removes the pile by its id, and a refusal leaves it with its buttons
    // back and its count running.
    const struct {
        const char* what;
        const char* cmd;
        bool door;
        bool ok;
    } cases[] = {
        {"door opened", "50008", true, true},
        {"door refused", "50008", true, false},
        {"cancelled", "50006", false, true},
        {"cancel refused", "50006", false, false},
    };
    open({});
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        clearToasts();
        reloadWith({pileLeft("p1", 600, "2"), pileLeft("p2", 600, "3"), carLeft("c1", 600)});
        // Each command is used by two cases, so without this first() further down could return the
        // request of the case before.
        fake.clearRequests();
        fake.answerCmd(c.cmd, (c.ok ? Reply::ok(QJsonObject(), "成功了") : Reply::fail("桩离线")).held("pile"));
        ASSERT_TRUE(click(c.door ? pileRow(1)->zucheBut() : pileRow(1)->cancelBut()));
        if (c.door)
            ASSERT_TRUE(pressAlertButton("是"));
        ASSERT_TRUE(waitForCommand(c.cmd));
        const RecordedRequest r = fake.commands(c.cmd).first();
        if (c.door) {
            EXPECT_EQ(r.json["stationId"].toString(), "101");
            EXPECT_EQ(r.json["pileId"].toString(), "Pp2");
            EXPECT_EQ(r.json["operate"].toString(), "2");
        } else {
            EXPECT_EQ(r.json["scheduleId"].toString(), "p2");
        }
        EXPECT_FALSE(pileRow(1)->zucheBut()->isEnabled()) << "while in flight";
        EXPECT_FALSE(pileRow(1)->cancelBut()->isEnabled());
        EXPECT_TRUE(pileRow(0)->zucheBut()->isEnabled()) << "the other pile's stay";
        // A reload before the answer: new records, p2 first now.
        reloadWith({pileLeft("p2", 590, "3"), pileLeft("p1", 590, "2"), carLeft("c1", 590)});
        EXPECT_FALSE(pileRow(0)->cancelBut()->isEnabled()) << "still in flight after the reload";
        fake.release("pile");
        ASSERT_TRUE(waitUntil([] { return !toasts().isEmpty(); }));
        EXPECT_EQ(toasts(), QStringList{c.ok ? "成功了" : "桩离线"});
        settle();
        // p2 was in row 1 when the button was pressed and is in row 0 now. Only a removal by id
        // leaves p1.
        EXPECT_EQ(pileIds(), c.ok ? QStringList{"p1"} : (QStringList{"p2", "p1"}));
        EXPECT_EQ(carIds(), QStringList{"c1"});
        if (!c.ok) {
            EXPECT_TRUE(pileRow(0)->zucheBut()->isEnabled());
            advance(1000);
            // The reload gave 590 s, and one tick makes it 589, which is 9 minutes 49 seconds.
            EXPECT_EQ(pileRemaining(0), "剩余时间：9 分钟 49 秒") << "keeps counting";
        }
    }
}

TEST_F(AppointmentsTest, NavigationHandsOverTheReservedPilesPosition) {
    open({pileLeft("p1", 600, "2")});
    // No fix yet, then a pile whose position does not read: nothing pushed.
    app->bmkUserLocation.reset();
    clearToasts();
    ASSERT_TRUE(click(pileRow(0)->navBut()));
    processEvents(50);
    EXPECT_EQ(toasts(), QStringList{"还没有获取到您的位置，请稍候"});
    EXPECT_EQ(top(), list.data());
    const GeoCoord here{32.0601, 118.7802};
    app->bmkUserLocation = UserLocation{here, std::nullopt, Clock::now()};
    QJsonObject nowhere = pileLeft("p1", 600, "2");
    nowhere.insert("lat", "");
    reloadWith({nowhere});
    clearToasts();
    ASSERT_TRUE(click(pileRow(0)->navBut()));
    processEvents(50);
    EXPECT_EQ(toasts(), QStringList{"目的地位置不明，无法导航"});
    EXPECT_EQ(top(), list.data());

    // On the fixture's streets the drive can be planned: the guidance
    // covers the hand-over, which covers the list.
    RoadGraph::setShared(std::make_shared<const RoadGraph>(fixtureStreets()));
    LocationService::useScriptedFixes();
    app->bmkUserLocation = UserLocation{at(200, 300), std::nullopt, Clock::now()};
    QJsonObject reachable = pileLeft("p1", 600, "2");
    // Seven decimals of a degree are about a centimetre. The default of QString::number is six
    // significant digits, which could move the point by many metres and fail the 0.1 check below.
    reachable.insert("lat", QString::number(at(200, 0).lat, 'f', 7));
    reachable.insert("lng", QString::number(at(200, 0).lng, 'f', 7));
    reloadWith({reachable});
    spoken->clear();
    ASSERT_TRUE(click(pileRow(0)->navBut()));
    // The plan is not ready right after the tap, so the stack is looked at once the guidance is on
    // top. The hand-over is then second from the top and the list third.
    ASSERT_TRUE(waitUntil([&] { return qobject_cast<DrivingGuidanceViewController*>(top()); }));
    const QList<ViewController*> stack = meNav()->viewControllers();
    ASSERT_GE(stack.size(), 3);
    auto* handOver = qobject_cast<KVRMapNavigationViewController*>(stack.at(stack.size() - 2));
    ASSERT_TRUE(handOver);
    EXPECT_EQ(handOver->shownTitle(), "充电桩导航");
    EXPECT_EQ(handOver->startPoint(), at(200, 300));
    EXPECT_LT(apart(handOver->endPoint(), at(200, 0)), 0.1) << "the reservation's lat and lng";
    EXPECT_EQ(stack.at(stack.size() - 3), list.data());
    EXPECT_TRUE(spokenTexts().filter("进入").isEmpty()) << "nothing is said on the way in";
    EXPECT_TRUE(list->isCounting()) << "the list counts on under the navigation";
    RoadGraph::setShared(nullptr);
}

TEST_F(AppointmentsTest, AFailedPlanFromTheListReturnsToTheMeTab) {
    RoadGraph::setShared(std::make_shared<const RoadGraph>(fixtureStreets()));
    LocationService::useScriptedFixes();
    app->bmkUserLocation = UserLocation{at(200, 300), std::nullopt, Clock::now()};
    QJsonObject farAway = pileLeft("p1", 600, "2");
    // Far from the fixture's streets, so the plan fails for want of a road near the destination,
    // while the start is the same one that works in the test above.
    farAway.insert("lat", QString::number(at(200, -900).lat, 'f', 7));
    farAway.insert("lng", QString::number(at(200, -900).lng, 'f', 7));
    open({farAway});
    ASSERT_TRUE(click(pileRow(0)->navBut()));
    // One screen left means that both the hand-over and the list below it are gone. A plain step
    // back would have stopped at the list, with two.
    ASSERT_TRUE(waitUntil([&] { return meNav()->viewControllers().size() == 1; }));
    EXPECT_EQ(top(), me.data()) << "the list is left too";
    EXPECT_TRUE(toasts().contains("起点或终点附近没有道路"));
    RoadGraph::setShared(nullptr);
}
