// My cars, opened from the Me tab with its own list: the rows, the door
// buttons from the flags, door commands and their answers, and the return
// with its confirmation, speech and removal by rental number.
#include <gtest/gtest.h>

#include <QSignalSpy>

#include "tests/member/MeTab.h"
#include "platform/Speech.h"
#include "platform/UserDefaults.h"
#include "rental/KVRMyCarCell.h"
#include "rental/KVRMyCarViewController.h"

using namespace kvr;
using namespace kvr::test;
using Reply = kvr::test::Answer;

namespace {

const QString kPrompt = QStringLiteral("请拉起手刹，关闭车窗、钥匙，才能还车成功！");
// This text differs from the shown prompt in one character, 环 for 还. 还 can be read huán or hái,
// while 环 has only the reading huán. The two constants are checked separately, one against the
// alert and one against the speech, so they must not be merged.
const QString kSpokenPrompt = QStringLiteral("请拉起手刹，关闭车窗、钥匙，才能环车成功！");

// Builds one record of the "60004" list. The numbers are strings, as in the answer: "123.6" is
// what a row shows as 123km and "84" as 84%.
QJsonObject car(const QString& rentNum, const QString& plate = QStringLiteral("苏A·D2345")) {
    QJsonObject o{{"currentLat", "32.05"},
                  {"currentLng", "118.79"},
                  {"currentMileage", "123.6"},
                  {"currentSOC", "84"},
                  {"numberPlate", plate},
                  {"startStation", "鼓楼站"},
                  {"startTime", "2026-12-17 08:15:00"},
                  {"vin", "LVKVR2016A0000002"}};
    // A null QString leaves the key out altogether, while an empty but non-null one would still
    // insert "rentNum" with an empty value.
    if (!rentNum.isNull())
        o.insert("rentNum", rentNum);
    return o;
}

// Every test goes in through the Me tab: open() answers the list command, clicks the tab's button
// and keeps the pushed screen. Door flags live in UserDefaults under "door/" plus the rental
// number, so a test that changes one reloads the table before it reads the buttons.
class MyCarsTest : public MeTabTest {
protected:
    // The list answer is set before the Me tab opens, because the screen shows the list that the
    // tab already holds. Toasts are cleared at the end so that a test sees only those it causes
    // itself.
    KVRMyCarViewController* open(const QJsonArray& rentals = {car("R1"), car("R2", "苏A·D3456")}) {
        answerLoads();
        fake.answerCmd("60004", listAnswer(rentals));
        openMeTab();
        // EXPECT is used here because the ASSERT macros return without a value and do not compile
        // in a function that returns a pointer.
        EXPECT_TRUE(click(byName<QWidget>("myCarButton", me)));
        screen = qobject_cast<KVRMyCarViewController*>(top());
        EXPECT_TRUE(screen);
        clearToasts();
        return screen;
    }
    // The cell is looked up on each call, so a check made after reloadData() or a removal does not
    // use a pointer from before it.
    KVRMyCarCell* row(int r) { return static_cast<KVRMyCarCell*>(screen->tabView()->cellForRow({0, r})); }
    int rows() { return screen->tabView()->numberOfRows(0); }
    QString rentNumAt(int r) { return screen->myCarList()->at(r)->rentNum(); }
    // Which door buttons are offered: "close", "open" or "" for neither.
    QString offered(int r) {
        // "both" is an answer no test expects, so a row that enables the two buttons at once fails
        // the comparison instead of passing as "close" or "open".
        if (row(r)->closeButton()->isEnabled())
            return row(r)->openButton()->isEnabled() ? "both" : "close";
        return row(r)->openButton()->isEnabled() ? "open" : "";
    }
    // Presses the first button of the alert on top and does nothing when there is none. A failed
    // ASSERT leaves only this helper, not the test that called it.
    void dismissAlert() {
        if (topAlert())
            ASSERT_TRUE(pressAlertButton(topAlert()->buttonTitles().value(0)));
    }

    // Turns null by itself when the controller is destroyed, so tests can ask whether the screen
    // still exists after leaving it.
    QPointer<KVRMyCarViewController> screen;
};

} // namespace

TEST_F(MyCarsTest, TheMeTabHandsOverItsOwnListAndRowsShowTheRental) {
    // The colour after the plate is cut off at an ASCII bracket and at a full-width one, and a
    // plate without a bracket stays whole.
    open({car("R1", "苏A·D2345(蓝色)"), car("R2", "苏A·D3456（银色）"), car("R3", "苏A·D4567")});
    EXPECT_EQ(screen->shownTitle(), "我的车辆");
    // Compares pointers, not contents. Sharing one list is what makes a rental removed on this
    // screen disappear from the Me tab too.
    EXPECT_EQ(screen->myCarList(), me->myCarList()) << "the very same object";
    EXPECT_TRUE(screen->hidesBottomBarWhenPushed());
    ASSERT_EQ(rows(), 3);
    EXPECT_FALSE(screen->emptyLabel()->isVisible());
    const char* plates[] = {"苏A·D2345", "苏A·D3456", "苏A·D4567"};
    for (int r = 0; r < 3; ++r) {
        SCOPED_TRACE(r);
        EXPECT_EQ(byName<QLabel>("plateLabel", row(r))->text(), plates[r]);
        EXPECT_EQ(byName<QLabel>("batteryLabel", row(r))->text(), "84%");
        EXPECT_EQ(byName<QLabel>("rangeLabel", row(r))->text(), "可续航：123km");
        EXPECT_EQ(byName<QLabel>("startLabel", row(r))->text(), "开始时间：2026-12-17 08:15:00");
        EXPECT_EQ(row(r)->height(), 145);
    }
    // The range is cut to its whole part, not rounded: "123.6" gives 123 and "0.9" gives 0. Empty
    // input gives "--" and not 0, so an unknown range differs from an empty battery.
    const struct {
        const char* in;
        const char* out;
    } ranges[] = {{"123.6", "123"}, {"98", "98"}, {"0.9", "0"}, {"", "--"}};
    for (const auto& c : ranges)
        EXPECT_EQ(KVRMyCarCell::rangeText(c.in), c.out) << c.in;
}

TEST_F(MyCarsTest, DoorButtonsFollowTheStoredFlag) {
    const struct {
        const char* what;
        // True means the doors were last closed, so opening is offered. An empty optional stands
        // for a key that was never stored, which gives the same offer as false.
        std::optional<bool> flag;
        const char* offered;
    } cases[] = {{"no flag", {}, "close"}, {"doors last closed", true, "open"}, {"doors last opened", false, "close"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The key is removed first so that a case without a flag does not inherit one from the
        // case before it.
        UserDefaults::remove("door/R1");
        if (c.flag)
            UserDefaults::setValue("door/R1", *c.flag);
        // The flag is already stored when the screen first opens, and later passes reload the rows
        // so that they pick up the new value.
        if (!screen)
            open();
        else
            screen->tabView()->reloadData();
        EXPECT_EQ(offered(0), c.offered);
        EXPECT_EQ(offered(1), "close") << "another rental's flag is its own";
    }
}

// Success flips the flag and swaps the offered button; a refusal or a failed transfer leaves both
// as they were. For "close, failure" the flag starts false with "close" offered, and it ends the
// same way.
TEST_F(MyCarsTest, DoorCommandsSendTheRentalAndChangeFlagAndButtonsOnlyOnSuccess) {
    const struct {
        const char* what;
        bool close;
        Reply answer;
        const char* alert;
        const char* offeredAfter;
    } cases[] = {
        {"close, success", true, Reply::ok(), "车门已关闭！", "open"},
        {"open, success", false, Reply::ok(), "车门已打开！", "close"},
        {"close, failure", true, Reply::fail("车辆离线，请稍后再试"), "车门关闭失败！", "close"},
        {"open, failure", false, Reply::fail("车辆离线，请稍后再试"), "车门打开失败！", "open"},
        {"close, failed transfer", true, Reply::status(500), "车门关闭失败！", "close"},
        {"open, failed transfer", false, Reply::status(500), "车门打开失败！", "open"},
    };
    open();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case starts from doors that can take its command.
        UserDefaults::setValue("door/R1", !c.close);
        screen->tabView()->reloadData();
        fake.answerCmd("50004", c.answer);
        // The recorded commands pile up over the cases, so each case waits for one more than were
        // there before its click.
        const int sent = int(fake.commands("50004").size());
        ASSERT_TRUE(click(c.close ? row(0)->closeButton() : row(0)->openButton()));
        ASSERT_TRUE(waitForCommand("50004", sent + 1));
        const RecordedRequest r = fake.commands("50004").last();
        // isOpenDoor carries "1" for closing and "0" for opening. Go by these values and not by
        // the key's name when changing the command.
        EXPECT_EQ(r.json["isOpenDoor"].toString(), c.close ? "1" : "0");
        EXPECT_EQ(r.json["memberId"].toString(), "M100");
        EXPECT_EQ(r.json["rentNum"].toString(), "R1");
        ASSERT_TRUE(waitUntil([] { return topAlert(); }));
        EXPECT_EQ(topAlert()->title(), "提示");
        // A failed door command shows a fixed text; the server's own "车辆离线，请稍后再试" does not appear
        // in the alert.
        EXPECT_EQ(topAlert()->message(), c.alert);
        dismissAlert();
        EXPECT_EQ(offered(0), c.offeredAfter);
        // The stored flag must agree with the button: true exactly when opening is offered next.
        EXPECT_EQ(UserDefaults::value("door/R1").toBool(), QString(c.offeredAfter) == "open");
    }
    EXPECT_FALSE(UserDefaults::contains("door/R2"));
}

TEST_F(MyCarsTest, ButtonsAreOffInFlightSoADoubleTapSendsOnce) {
    open();
    // The answer is held back under a name until release(), which keeps the command in flight
    // while the buttons are checked.
    fake.answerCmd("50004", Reply::ok().held("door"));
    ASSERT_TRUE(click(row(0)->closeButton()));
    ASSERT_TRUE(waitForCommand("50004"));
    EXPECT_EQ(offered(0), "");
    EXPECT_FALSE(row(0)->repayButton()->isEnabled());
    EXPECT_EQ(offered(1), "close") << "the other rental is free";
    // With the overlay lifted by a heartbeat's answer, nothing but the disabled button stands
    // between the second tap and a second command.
    heartbeatAnswers();
    click(row(0)->closeButton());
    // Gives a second command time to show up, since a count taken at once could miss it.
    processEvents(200);
    EXPECT_EQ(fake.commands("50004").size(), 1);
    fake.release("door");
    ASSERT_TRUE(waitUntil([] { return topAlert(); }));
    dismissAlert();
    EXPECT_EQ(offered(0), "open");
    EXPECT_TRUE(row(0)->repayButton()->isEnabled());
}

TEST_F(MyCarsTest, ARentalWithoutANumberOffersNoButton) {
    // The first record has no "rentNum" key at all. Door commands and returns are both sent by
    // that number, so its row offers neither, while the row beside it works as usual.
    open({car(QString()), car("R2")});
    EXPECT_EQ(offered(0), "");
    EXPECT_FALSE(row(0)->repayButton()->isEnabled());
    EXPECT_EQ(offered(1), "close");
}

TEST_F(MyCarsTest, ReturnAsksAndSpeaksCancelSendsNothingConfirmRemovesThatRental) {
    open();
    QSignalSpy spoken(Speech::instance(), &Speech::started);
    // The second row is returned on purpose: a removal that took the first row would leave R2 and
    // fail the check below.
    ASSERT_TRUE(click(row(1)->repayButton()));
    // Checked without waiting, so the prompt has to be up by the time the click returns.
    ASSERT_TRUE(topAlert());
    EXPECT_EQ(topAlert()->message(), kPrompt);
    EXPECT_EQ(topAlert()->buttonTitles(), (QStringList{"取消", "确定"}));
    ASSERT_EQ(spoken.count(), 1) << "spoken as the alert shows";
    EXPECT_EQ(spoken.first().first().toString(), kSpokenPrompt);
    ASSERT_TRUE(pressAlertButton("取消"));
    processEvents(200);
    EXPECT_TRUE(fake.commands("50007").isEmpty());

    // R1 gets a flag that differs from the default offer, so the check after the removal can tell
    // whether the row that remains still shows its own state.
    UserDefaults::setValue("door/R1", true);
    screen->tabView()->reloadData();
    fake.answerCmd("50007", Reply::ok());
    ASSERT_TRUE(click(row(1)->repayButton()));
    ASSERT_TRUE(pressAlertButton("确定"));
    ASSERT_TRUE(waitForCommand("50007"));
    EXPECT_EQ(fake.commands("50007").first().json["rentNum"].toString(), "R2");
    EXPECT_EQ(fake.commands("50007").first().json["memberId"].toString(), "M100");
    // The row goes only after the answer, so the test waits for the count instead of reading it
    // right after the command.
    ASSERT_TRUE(waitUntil([&] { return rows() == 1; }));
    EXPECT_EQ(rentNumAt(0), "R1");
    EXPECT_EQ(me->myCarList()->size(), 1) << "the Me tab's list";
    EXPECT_EQ(offered(0), "open") << "the remaining row keeps its doors";
    ASSERT_TRUE(waitUntil([] { return !toasts().isEmpty(); }));
    EXPECT_EQ(toasts(), QStringList{"还车成功"});
    EXPECT_FALSE(screen->emptyLabel()->isVisible());

    // The answer set above still serves this second return. Removing the last rental is what
    // brings up the empty label.
    ASSERT_TRUE(click(row(0)->repayButton()));
    ASSERT_TRUE(pressAlertButton("确定"));
    ASSERT_TRUE(waitUntil([&] { return rows() == 0; }));
    EXPECT_TRUE(screen->emptyLabel()->isVisible());
    EXPECT_EQ(screen->emptyLabel()->text(), "没有租用中的车辆");
    EXPECT_TRUE(UserDefaults::value("door/R1").toBool()) << "a returned rental keeps its flag";
}

// Unlike a door command, a refused return shows the server's own words. A failed transfer has none
// to show and falls back to "网络错误".
TEST_F(MyCarsTest, ARefusedReturnAlertsTheServersTextSpeaksAndKeepsTheList) {
    const struct {
        const char* what;
        Reply answer;
        const char* alert;
    } cases[] = {{"refused", Reply::fail("余额不足，请先充值"), "余额不足，请先充值"},
                 {"failed transfer", Reply::status(500), "网络错误"}};
    open();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        QSignalSpy spoken(Speech::instance(), &Speech::started);
        fake.answerCmd("50007", c.answer);
        ASSERT_TRUE(click(row(0)->repayButton()));
        ASSERT_TRUE(pressAlertButton("确定"));
        ASSERT_TRUE(waitUntil([] { return topAlert(); }));
        EXPECT_EQ(topAlert()->message(), c.alert);
        // The prompt is spoken first and lands in the same spy, so the failure is the last entry,
        // not the first.
        EXPECT_EQ(spoken.last().first().toString(), "环车失败");
        dismissAlert();
        EXPECT_EQ(rows(), 2);
        EXPECT_TRUE(row(0)->repayButton()->isEnabled()) << "free again after the answer";
    }
}

// The answer must remove by rental number, not by row or by the old record. In the first case R1
// moves from row 0 to row 1 in the refilled list, so removing row 0 would take R2; in the second
// R1 is gone and nothing may be removed.
TEST_F(MyCarsTest, AReturnAnsweredAfterARefillRemovesOnlyItsOwnRental) {
    const struct {
        const char* what;
        QJsonArray refill;
        QStringList after;
    } cases[] = {
        {"the rental is still there, as a new record", {car("R2"), car("R1")}, {"R2"}},
        {"the rental already left", {car("R2"), car("R3")}, {"R2", "R3"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The first pass opens everything; later ones reuse the running shell.
        if (!shell)
            open();
        else {
            // The pass before left a changed list in the tab, so it is loaded again to put R1 back
            // in row 0, the row this test returns.
            fake.answerCmd("60004", listAnswer({car("R1"), car("R2")}));
            reappear();
            ASSERT_TRUE(click(byName<QWidget>("myCarButton", me)));
            screen = qobject_cast<KVRMyCarViewController*>(top());
            ASSERT_TRUE(screen);
        }
        fake.answerCmd("50007", Reply::ok().held("return"));
        const int sent = int(fake.commands("50007").size());
        ASSERT_TRUE(click(row(0)->repayButton()));
        ASSERT_TRUE(pressAlertButton("确定"));
        ASSERT_TRUE(waitForCommand("50007", sent + 1));
        // Back on the Me tab, which reloads the list before the answer.
        heartbeatAnswers();
        back();
        // Set before the tab reappears, because that is when it asks for the list again.
        fake.answerCmd("60004", listAnswer(c.refill));
        // The held return keeps the activity overlay up; a heartbeat answer lifts it, as
        // the shell's heartbeat does for the member.
        heartbeatAnswers();
        reappear([this] { heartbeatAnswers(); });
        // Leaving may destroy the controller or only hide it; either is accepted, as long as it is
        // no longer on view.
        EXPECT_TRUE(screen.isNull() || !screen->isVisible());
        // Clears the earlier toasts, so the one waited for below can only come from the released
        // answer.
        clearToasts();
        fake.release("return");
        ASSERT_TRUE(waitUntil([] { return toasts().contains("还车成功"); }));
        QStringList left;
        for (const auto& r : me->myCarList()->records())
            left << r->rentNum();
        EXPECT_EQ(left, c.after);
        clearToasts();
    }
}
