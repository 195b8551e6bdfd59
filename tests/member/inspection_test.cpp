// Vehicle inspection against the fake service: the scanner takes only a
// 17-unit code (read inside its box) and pushes that car's checklist; the
// checklist's rows follow the last item of each id; an item page's choice,
// remark and submit; the refresh of the checklist after a submit, also when
// the page or the checklist has gone; back and swipe-back from the
// checklist; the scanner's layouts.
#include <gtest/gtest.h>

#include <QJsonArray>
#include <QLabel>
#include <QVideoSink>

#include "QrFrames.h"
#include "ServiceTest.h"
#include "app/core/AppDelegate.h"
#include "member/KVRValidateDetailsViewController.h"
#include "member/KVRValidateListViewController.h"
#include "member/KVRValidateViewController.h"
#include "platform/AlertView.h"
#include "platform/NavigationController.h"
#include "platform/PhotoPicker.h"
#include "platform/QrScanner.h"
#include "platform/Settings.h"
#include "platform/TextView.h"
#include "platform/Widgets.h"

using namespace kvr;
using namespace kvr::test;
using Reply = kvr::test::Answer;

namespace {

// Drives the inspection screens through the fake service, from a camera frame to the refreshed
// checklist. openChecklist() walks the real path: it queues the 90002 answer, shows kVin to the
// scanner and waits for the checklist; openItem() then taps one of its rows. openPage() skips that
// path and pushes an item page with a given record. A submit goes out as 90001, and an accepted
// one makes the checklist ask 90002 again, so tests that follow it queue a new list first. The
// stack grows as root, scanner, checklist, item page.
const QString kVin = QStringLiteral("LKVRS16E000001014");

// The id is a QJsonValue so that tests can send it as text, as a number or as something that is no
// id. Name, time and mark are empty texts unless given; their keys are present either way.
QJsonObject item(const QJsonValue& id, const QString& status, const QString& name = QString(),
                 const QString& time = QString(), const QString& mark = QString()) {
    return QJsonObject{{"itemId", id},
                       {"itemStatus", status},
                       {"itemMark", mark},
                       {"itemSubmitMemberName", name},
                       {"itemSubmitTime", time}};
}
Reply items(const QJsonArray& list) {
    return Reply::ok(QJsonObject{{"list", list}});
}

class InspectionTest : public ServiceTest {
protected:
    // Toasts are cleared last, since tests compare the whole toast list and must start from an
    // empty one. The plain root controller gives them a known bottom of the stack to return to.
    void SetUp() override {
        ServiceTest::SetUp();
        signIn();
        root = new ViewController;
        nav = new NavigationController(root);
        window()->setRootViewController(nav);
        clearToasts();
    }
    // Overrides are dropped here and not at the end of a test, because a failed ASSERT leaves the
    // test body early and a machine name would stay set for the next test.
    void TearDown() override {
        Settings::clearOverrides();
        ServiceTest::TearDown();
    }
    KVRValidateViewController* openScanner() {
        scanner = new KVRValidateViewController;
        scanner->setTitleLabStr(QStringLiteral("扫一扫验车"));
        nav->pushViewController(scanner, false);
        processEvents();
        return scanner;
    }
    void show(const QString& text, std::optional<QPoint> at = {}) { showToCamera(scanner, text, at); }
    // Scans the VIN with 90002 answering `list`; the checklist on top.
    KVRValidateListViewController* openChecklist(const QJsonArray& list) {
        // The answer must be queued before the code is shown, as reading the code sends the
        // request.
        fake.answerCmd("90002", items(list));
        openScanner();
        show(kVin);
        // The scan runs through the event loop, so the checklist is awaited by its type on top of
        // the stack. If it never comes, the cast below gives null.
        EXPECT_TRUE(waitUntil([&] { return qobject_cast<KVRValidateListViewController*>(nav->topViewController()); }));
        checklist = qobject_cast<KVRValidateListViewController*>(nav->topViewController());
        processEvents(50);
        return checklist;
    }
    // Needs a checklist opened before, because it taps that list's row. Returns null when the tap
    // did not bring an item page to the top.
    KVRValidateDetailsViewController* openItem(int id) {
        EXPECT_TRUE(click(checklist->row(id)));
        processEvents(50);
        return qobject_cast<KVRValidateDetailsViewController*>(nav->topViewController());
    }
    // An item page pushed straight onto the stack with that record.
    KVRValidateDetailsViewController* openPage(int id, const KVRValidateModelPtr& model) {
        auto* page = new KVRValidateDetailsViewController;
        page->setTitleLabStr(Inspection::pageTitle(id));
        // This number also becomes the itemId of the submit: pages opened for 3 without any record
        // still send 3.
        page->setItemCount(id);
        page->setModel(model);
        page->setVinStr(kVin);
        nav->pushViewController(page, false);
        processEvents();
        return page;
    }
    // In spite of its object name this label holds the submitter and the time; the item's own
    // title is in itemTitle.
    QString rowTitle(int id) { return checklist->row(id)->findChild<QLabel*>("rowTitle")->text(); }
    TextView* remark(QWidget* page) { return byName<TextView>("textView", page); }
    Button* submit(QWidget* page) { return byName<Button>("submitButton", page); }

    ViewController* root = nullptr;
    NavigationController* nav = nullptr;
    QPointer<KVRValidateViewController> scanner;
    QPointer<KVRValidateListViewController> checklist;
};

} // namespace

// Length is the only rule: the code with a comma has 17 units and is looked up, while 16 and 18
// units close the scanner with a toast and without a request. The answer is queued for the bad
// codes too, so a request sent by mistake would open a checklist and be noticed.
TEST_F(InspectionTest, OnlyASeventeenUnitCodeInsideTheBoxOpensItsChecklist) {
    const struct {
        const char* what;
        QString text;
        bool checklist;
    } cases[] = {
        {"VIN", kVin, true},
        {"16 units", kVin.left(16), false},
        {"18 units", kVin + "0", false},
        {"other text", "澜途达 欢迎您", false},
        {"17 units with a comma", "LKVRS16E00000,014", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        fake.clearRequests();
        clearToasts();
        fake.answerCmd("90002", items({item("1", "1", "张运维", "2026-12-11 09:07:00")}));
        openScanner();
        show(c.text);
        // Both outcomes change the top of the stack, by a push for a good code and by a pop for a
        // bad one, so one wait serves all cases.
        ASSERT_TRUE(waitUntil([&] { return nav->topViewController() != scanner; }));
        processEvents(100);
        if (c.checklist) {
            auto* list = qobject_cast<KVRValidateListViewController*>(nav->topViewController());
            ASSERT_TRUE(list);
            EXPECT_EQ(list->shownTitle(), c.text);
            EXPECT_EQ(list->vinStr(), c.text);
            // Exactly one lookup per scan; the scanner is expected to be stopped once it has its
            // code.
            ASSERT_EQ(fake.commands("90002").size(), 1);
            EXPECT_EQ(fake.commands("90002").first().json["vin"].toString(), c.text);
            EXPECT_TRUE(toasts().isEmpty());
            EXPECT_TRUE(scanner->scanner()->isStopped());
            nav->popToRootViewController(false);
        } else {
            EXPECT_EQ(nav->topViewController(), root) << "the scanner closed";
            EXPECT_EQ(toasts(), QStringList{"扫码失败"});
            // Counts requests of every kind, so no other command may go out for a bad code either.
            EXPECT_EQ(fake.count(), 0);
        }
        processEvents(50);
    }

    // A VIN beside the box, where the torch button is, is not read.
    openScanner();
    // The code is centred below the box, 120 pixels under its last row, so the camera sees it but
    // it lies outside the part that is read.
    const QRect box = scanner->boxView()->geometry();
    show(kVin, QPoint(box.center().x(), box.bottom() + 120));
    processEvents(300);
    // The code must not even be stored, which is a stronger check than the unchanged top screen.
    EXPECT_TRUE(scanner->pileStrValue().isEmpty());
    EXPECT_EQ(nav->topViewController(), scanner);
}

// In all four cases the code itself was good, so the scanner stays open where a bad code would
// close it, but its camera does not start again. A refusal shows the server's message, a transfer
// failure the general network text, and a success without data shows nothing.
TEST_F(InspectionTest, AChecklistAnswerThatIsNoListOrFailsLeavesTheScanner) {
    const struct {
        const char* what;
        Reply answer;
        QString toast;
    } cases[] = {
        {"refused", Reply::fail("无验车权限"), "无验车权限"},
        {"unknown car", Reply::fail("未找到该车辆"), "未找到该车辆"},
        {"transfer failure", Reply::status(500), "网络错误"},
        {"success without data", Reply::json(QJsonObject{{"state", 1}, {"msg", "操作成功"}}), ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        clearToasts();
        fake.answerCmd("90002", c.answer);
        openScanner();
        show(kVin);
        ASSERT_TRUE(waitForCommand("90002"));
        processEvents(200);
        EXPECT_EQ(nav->topViewController(), scanner) << "the scanner stays";
        EXPECT_TRUE(scanner->scanner()->isStopped()) << "with its camera stopped";
        // The button for reading a picture is looked for only on machines without a camera. It
        // must be off like the camera, and also look off.
        if (!QrScanner::hasCamera()) {
            auto* pictureBut = qobject_cast<Button*>(byText("从图片识别", scanner));
            ASSERT_TRUE(pictureBut);
            EXPECT_FALSE(pictureBut->isEnabled());
            // A point near the corner hits the button's ground and not its caption, so the colour
            // is that of the fill.
            EXPECT_EQ(pixelAt(pictureBut, QPoint(8, 8)), Button::disabledColor()) << "no live picture button";
        }
        // An empty expectation means no toast at all, not a toast with an empty text.
        EXPECT_EQ(toasts(), c.toast.isEmpty() ? QStringList() : QStringList{c.toast});
        // Nothing else closes the scanner in these cases, so the round removes it before the next
        // one pushes its own.
        nav->popViewController(false);
        fake.clearRequests();
        processEvents(50);
    }

    // The member left before the answer: no checklist appears anywhere.
    fake.answerCmd("90002", items({}).held("late"));
    openScanner();
    show(kVin);
    ASSERT_TRUE(waitForCommand("90002"));
    // The activity overlay takes taps meanwhile; the screen leaves by another way.
    nav->popViewController(false);
    processEvents(50);
    // The answer arrives when its scanner is off the stack. Pushing the checklist now would put it
    // over a screen that never asked for it.
    fake.release("late");
    processEvents(200);
    EXPECT_EQ(nav->viewControllers(), QList<ViewController*>{root});
}

// For id 2 the second entry wins over the first. The number 3 fills its row just like a text
// would, while 8, "x" and the entries that are no objects are passed over without disturbing the
// rest.
TEST_F(InspectionTest, RowsShowTheLastItemOfEachIdWithPlaceholdersForNoName) {
    openChecklist({item("2", "1", "张运维", "2026-12-10 10:00:00"), item("2", "2", "李检修", "2026-12-11 14:30:00"),
                   item("5", "1", "", "2026-12-12 08:15:00"), item(3, "1", "王检测", "2026-12-13 09:00:00"),
                   item("8", "1", "越界", "2026-12-14 09:00:00"), item("x", "1", "无号", "2026-12-14 09:00:00"),
                   QJsonValue(42), QJsonValue("text")});
    const struct {
        int id;
        const char* title;
        const char* who;
    } rows[] = {
        {1, "车机系统升级项", "姓名  时间"},                // missing
        {2, "车机APP项", "李检修  2026-12-11 14:30:00"},    // the later of two
        {3, "车机3G网络项", "王检测  2026-12-13 09:00:00"}, // a numeric id
        {4, "终端升级项", "姓名  时间"},
        {5, "终端GPS定位项", "姓名  时间"}, // a time without a name
        {6, "黑名单同步项", "姓名  时间"},
        {7, "出厂确认项", "姓名  时间"}, // "8" and "x" fill no row
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.id);
        Button* row = checklist->row(r.id);
        ASSERT_TRUE(row);
        // Rows are 44 high and start at 64, so row 3 lies at 64 + 44 * 2 = 152.
        EXPECT_EQ(row->geometry(), QRect(10, 64 + 44 * (r.id - 1), checklist->width() - 20, 44));
        EXPECT_EQ(row->findChild<QLabel*>("itemTitle")->text(), r.title);
        // Without a name the whole placeholder shows and the time is dropped too: row 5 has a time
        // in its record but does not display it.
        EXPECT_EQ(rowTitle(r.id), r.who);
    }
}

// Row and page titles are separate texts and differ in more than the ending, as items 2, 6 and 7
// show. A page takes the same record as its row, so item 2 opens with the remark and status of the
// second entry, and an item without a record opens empty.
TEST_F(InspectionTest, EachItemPageIsTitledAfterItsRowAndStartsFromItsRecord) {
    openChecklist({item("2", "1", "张运维", "2026-12-10 10:00:00", "APP已升级至2.3"),
                   item("2", "2", "李检修", "2026-12-11 14:30:00", "APP升级失败"),
                   item("4", "1", "张运维", "2026-12-12 10:00:00", "终端已升级")});
    const struct {
        int id;
        const char* title;
        const char* mark;
        const char* status;
    } pages[] = {
        {1, "车机系统升级项详情", "", ""}, {2, "车机APP升级项详情", "APP升级失败", "2"},
        {3, "车机3G网络项详情", "", ""},   {4, "终端升级项详情", "终端已升级", "1"},
        {5, "终端GPS定位项详情", "", ""},  {6, "黑名单同步详情", "", ""},
        {7, "出厂项详情", "", ""},
    };
    for (const auto& p : pages) {
        SCOPED_TRACE(p.id);
        auto* page = openItem(p.id);
        ASSERT_TRUE(page);
        EXPECT_EQ(page->shownTitle(), p.title);
        EXPECT_EQ(page->itemCount(), p.id);
        EXPECT_EQ(byName<QLabel>("vinLabel", page)->text(), kVin);
        EXPECT_EQ(remark(page)->toPlainText(), p.mark);
        EXPECT_EQ(page->itemStatusStr(), p.status);
        ASSERT_TRUE(click(page->naviBackButton()));
        processEvents(50);
        // An ASSERT, since the next round taps a row of this checklist and can do so only when it
        // is on top again.
        ASSERT_EQ(nav->topViewController(), checklist);
    }
}

// A tap beats the record's status, and the last tap beats the earlier ones. Only the exact texts
// "1" and "2" preset a choice: "01" shows none, so the status is not read as a number. With no
// choice the submit ends in an alert and nothing is sent.
TEST_F(InspectionTest, TheChoiceFollowsTheLastTapOrThePresetAndIsSent) {
    const struct {
        const char* preset; // nullptr: no record at all
        QList<const char*> taps;
        const char* shown; // the button with "radio_checked" after the taps: "yes", "no" or ""
        const char* sent;  // nullptr: the alert, nothing sent
    } cases[] = {
        {nullptr, {}, "", nullptr},
        {"", {}, "", nullptr},
        {nullptr, {"butYes"}, "yes", "1"},
        {nullptr, {"butNo"}, "no", "2"},
        {"1", {}, "yes", "1"},
        {"1", {"butYes"}, "yes", "1"},
        {"1", {"butYes", "butYes"}, "yes", "1"},
        {"1", {"butNo"}, "no", "2"},
        {"2", {}, "no", "2"},
        {"2", {"butYes"}, "yes", "1"},
        {"2", {"butNo", "butNo"}, "no", "2"},
        // A new car's items come as "0": no choice shows and none is sent.
        {"0", {}, "", nullptr},
        {"3", {}, "", nullptr},
        {"01", {}, "", nullptr},
        {"0", {"butNo"}, "no", "2"},
        {"0", {"butNo", "butYes"}, "yes", "1"},
    };
    // A "0" in the data is a refusal, so the page neither pops nor refreshes anything while its
    // request is examined.
    fake.answerCmd("90001", Reply::ok(QStringLiteral("0")));
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.preset ? c.preset : "none") + " " + std::to_string(c.taps.size()));
        fake.clearRequests();
        clearToasts();
        KVRValidateModelPtr model;
        // An empty preset still makes a record with an empty status, while nullptr leaves the page
        // without a record; both must end in the alert.
        if (c.preset)
            model = std::make_shared<KVRValidateModel>(QVariantMap{{"itemId", "3"}, {"itemStatus", c.preset}});
        auto* page = openPage(3, model);
        for (const char* tap : c.taps)
            ASSERT_TRUE(click(byName<Button>(tap, page)));
        const QString shown = QString::fromLatin1(c.shown);
        EXPECT_EQ(byName<Button>("butYes", page)->imageName(), shown == "yes" ? "radio_checked" : "radio_unchecked");
        EXPECT_EQ(byName<Button>("butNo", page)->imageName(), shown == "no" ? "radio_checked" : "radio_unchecked");
        // These flags tell what was tapped, not what is shown: with preset "1" and no tap the yes
        // button is checked, yet both flags are false.
        EXPECT_EQ(page->butYesIsEnabled(), !c.taps.isEmpty() && QString(c.taps.last()) == "butYes");
        EXPECT_EQ(page->butNoIsEnabled(), !c.taps.isEmpty() && QString(c.taps.last()) == "butNo");
        ASSERT_TRUE(click(submit(page)));
        if (!c.sent) {
            ASSERT_TRUE(topAlert());
            EXPECT_EQ(topAlert()->message(), "请选择完成状态");
            // Gives a request sent behind the alert time to arrive before the count is taken.
            processEvents(100);
            EXPECT_EQ(fake.count(), 0);
            ASSERT_TRUE(pressAlertButton("确定"));
        } else {
            ASSERT_TRUE(waitForCommand("90001"));
            const RecordedRequest r = fake.commands("90001").first();
            EXPECT_EQ(r.json["itemStatus"].toString(), c.sent);
            EXPECT_EQ(r.json["vin"].toString(), kVin);
            // The id travels as a JSON number, although the record holds it as the text "3".
            EXPECT_TRUE(r.json["itemId"].isDouble()) << r.data.toStdString();
            EXPECT_EQ(r.json["itemId"].toInt(), 3);
            // Waits until the answer has been handled, so that its toast cannot fall into the next
            // round.
            ASSERT_TRUE(waitUntil([] { return !toasts().isEmpty(); }));
        }
        nav->popToRootViewController(false);
        processEvents(50);
    }
}

TEST_F(InspectionTest, TheRemarkTravelsByteExactAndARefusalKeepsTheInput) {
    // Quotes, the backslash, &, = and + have a meaning in JSON or form encoding, and their
    // full-width twins must not be folded into them. The emoji and the line break complete the set
    // of characters that an encoding step could change.
    const QString text = QStringLiteral("引号\"'&=+\\ 全角＆＝＋ 😀\n第二行");
    const struct {
        const char* what;
        // The request succeeds here, but the data says "0", which counts as refused. The object in
        // the next case holds a "1" and is refused as well, because the data itself must be the
        // text.
        Reply answer;
        QString toast;
    } cases[] = {
        {"refused", Reply::ok(QStringLiteral("0")), "失败"},
        {"data not a text", Reply::ok(QJsonObject{{"result", "1"}}), "失败"},
        {"failure", Reply::fail("参数错误"), "参数错误"},
        {"transfer failure", Reply::status(500), "网络错误"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        fake.clearRequests();
        clearToasts();
        fake.answerCmd("90001", c.answer);
        // Without a record the remark starts empty, so the inserted text is all that can be sent.
        auto* page = openPage(6, nullptr);
        ASSERT_TRUE(click(remark(page)));
        remark(page)->insertPlainText(text);
        ASSERT_TRUE(click(byName<Button>("butNo", page)));
        ASSERT_TRUE(click(submit(page)));
        ASSERT_TRUE(waitForCommand("90001"));
        EXPECT_EQ(fake.commands("90001").first().json["itemMark"].toString(), text);
        ASSERT_TRUE(waitUntil([] { return !toasts().isEmpty(); }));
        EXPECT_EQ(toasts(), QStringList{c.toast});
        processEvents(50);
        EXPECT_EQ(nav->topViewController(), page) << "the page stays";
        EXPECT_EQ(remark(page)->toPlainText(), text);
        EXPECT_EQ(page->itemStatusStr(), "2");
        EXPECT_EQ(byName<Button>("butNo", page)->imageName(), "radio_checked");
        // The button is off while a submit is in flight, so every kind of failure has to switch it
        // on again.
        EXPECT_TRUE(submit(page)->isEnabled()) << "another try is possible";
        nav->popToRootViewController(false);
        processEvents(50);
    }
}

TEST_F(InspectionTest, AnAcceptedSubmitPopsAndTheChecklistShowsTheNewSubmitter) {
    openChecklist({item("3", "2", "张运维", "2026-12-13 09:21:00", "3G信号弱")});
    auto* page = openItem(3);
    ASSERT_TRUE(page);
    // Queued after the checklist has loaded its first list, so the new time can reach the row only
    // through a second request.
    fake.answerCmd("90002", items({item("3", "1", "张运维", "2026-12-17 10:00:00", "已复查")}));
    fake.answerCmd("90001", Reply::ok(QStringLiteral("1")).held("submit"));
    // Drops the request that opened the checklist; the 90002 seen below is then surely the
    // refresh.
    fake.clearRequests();
    ASSERT_TRUE(click(byName<Button>("butYes", page)));
    ASSERT_TRUE(click(submit(page)));
    ASSERT_TRUE(waitForCommand("90001"));
    EXPECT_FALSE(submit(page)->isEnabled()) << "no second submit in flight";

    fake.release("submit");
    ASSERT_TRUE(waitForCommand("90002"));
    // The request alone does not prove the refresh, so this waits until the row shows the new
    // record.
    ASSERT_TRUE(waitUntil([&] { return rowTitle(3) == "张运维  2026-12-17 10:00:00"; }));
    EXPECT_EQ(toasts(), QStringList{"提交成功"});
    EXPECT_EQ(nav->topViewController(), checklist);
    EXPECT_EQ(fake.commands("90001").size(), 1);
    EXPECT_EQ(fake.commands("90002").first().json["vin"].toString(), kVin);
    // The page opened again starts from the refreshed record.
    page = openItem(3);
    EXPECT_EQ(remark(page)->toPlainText(), "已复查");
    EXPECT_EQ(page->itemStatusStr(), "1");
}

TEST_F(InspectionTest, AnAnswerAfterThePageLeftStillRefreshesAndPopsNothing) {
    openChecklist({item("1", "1", "李检修", "2026-12-11 09:07:00")});
    auto* page = openItem(1);
    ASSERT_TRUE(page);
    fake.answerCmd("90002", items({item("1", "2", "张运维", "2026-12-17 10:00:00")}));
    fake.answerCmd("90001", Reply::ok(QStringLiteral("1")).held("submit"));
    fake.clearRequests();
    ASSERT_TRUE(click(byName<Button>("butNo", page)));
    ASSERT_TRUE(click(submit(page)));
    ASSERT_TRUE(waitForCommand("90001"));
    // Takes the page away while its submit is held. The checklist is on top when the answer comes,
    // so a pop meant for the page would hit it instead.
    nav->popViewController(false);
    processEvents(50);
    ASSERT_EQ(nav->topViewController(), checklist);

    fake.release("submit");
    ASSERT_TRUE(waitUntil([&] { return rowTitle(1) == "张运维  2026-12-17 10:00:00"; }));
    EXPECT_EQ(toasts(), QStringList{"提交成功"});
    // The row is already up to date here; the extra time lets a late pop happen before the stack
    // is checked.
    processEvents(100);
    EXPECT_EQ(nav->topViewController(), checklist) << "the checklist is not popped in the page's place";
    // Root, scanner and checklist.
    EXPECT_EQ(nav->viewControllers().size(), 3);
}

TEST_F(InspectionTest, TheChecklistGoesBackToTheRootAndNothingRefreshesAfterIt) {
    // An empty list is still a list, so the checklist opens with placeholders in its rows.
    openChecklist({});
    EXPECT_EQ(rowTitle(1), "姓名  时间");
    ASSERT_TRUE(click(checklist->naviBackButton()));
    processEvents(100);
    EXPECT_EQ(nav->viewControllers(), QList<ViewController*>{root}) << "past the scanner";
    // Waits for both screens to be deleted, not just popped, because an object that is still alive
    // could answer the signal sent next.
    ASSERT_TRUE(waitUntil([&] { return scanner.isNull() && checklist.isNull(); }));
    fake.clearRequests();
    // Sends the refresh signal by hand, without a submit, to find out whether anything still
    // listens.
    Q_EMIT AppDelegate::shared()->reloadValidateData();
    processEvents(200);
    EXPECT_EQ(fake.count(), 0);

    // The checklist gone by another way, the scanner still there: no request for a list nobody shows.
    openChecklist({});
    // A plain pop removes only the checklist and leaves the scanner, unlike the back button, which
    // goes to the root.
    nav->popViewController(false);
    processEvents(50);
    ASSERT_EQ(nav->topViewController(), scanner);
    fake.clearRequests();
    Q_EMIT AppDelegate::shared()->reloadValidateData();
    processEvents(200);
    EXPECT_EQ(fake.count(), 0);
}

// Coming back to the scanner would show a camera that has stopped, so the swipe must skip it just
// as the back button does.
TEST_F(InspectionTest, AnEdgeSwipeLeavesTheChecklistWhereItsBackButtonGoes) {
    const struct {
        const char* what;
        bool swipe;
    } ways[] = {{"back button", false}, {"edge swipe", true}};
    for (const auto& w : ways) {
        SCOPED_TRACE(w.what);
        openChecklist({});
        ASSERT_EQ(nav->viewControllers().size(), 3);
        if (w.swipe)
            ASSERT_TRUE(drag(checklist, QPoint(2, 400), QPoint(200, 400)));
        else
            ASSERT_TRUE(click(checklist->naviBackButton()));
        // Both pointers clear themselves on deletion, which tells that the animation or pop is
        // over before the next round opens new screens.
        ASSERT_TRUE(waitUntil([&] { return scanner.isNull() && checklist.isNull(); }));
        EXPECT_EQ(nav->viewControllers(), QList<ViewController*>{root}) << "never the stopped scanner";
    }

    // From an item page the swipe goes back one screen, to its checklist.
    openChecklist({});
    // Held in a QPointer so that the end of the swipe can be seen by the page's deletion.
    QPointer<KVRValidateDetailsViewController> page = openItem(2);
    ASSERT_TRUE(page);
    ASSERT_TRUE(drag(page, QPoint(2, 400), QPoint(200, 400)));
    ASSERT_TRUE(waitUntil([&] { return page.isNull(); }));
    EXPECT_EQ(nav->topViewController(), checklist);
    EXPECT_EQ(nav->viewControllers().size(), 3);
}

// The small layout belongs to the exact names iPhone3,3 and iPhone4,1. iPhone3,1 keeps the normal
// one, so a comparison by prefix would fail here.
TEST_F(InspectionTest, TheScannerLaysOutAtTheWindowWithTheSmallPhoneVariants) {
    const struct {
        const char* machine;
        bool small;
    } cases[] = {{"x86_64", false}, {"iPhone3,3", true}, {"iPhone4,1", true}, {"iPhone3,1", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.machine);
        // Set before the scanner is opened, so that each round's new scanner is laid out for that
        // machine.
        Settings::setOverride(QString::fromLatin1(Settings::Machine), QString::fromLatin1(c.machine));
        openScanner();
        const int w = window()->width(), h = window()->height();
        // Cut to whole pixels and not rounded: a width of 375 gives 262 from 262.5, and the box's
        // left edge falls on 56 from 56.25.
        const int side = int(0.7 * w);
        EXPECT_EQ(scanner->boxView()->geometry(), QRect(int(0.15 * w), int(0.2 * h), side, side));
        EXPECT_EQ(scanner->findChild<QWidget*>("sweepBg")->geometry(), QRect(0, 64, w, c.small ? h : h - 64));
        EXPECT_EQ(scanner->findChild<QWidget*>("sweepLine")->y(), c.small ? 15 : 0);
        auto* hint = byName<QLabel>("hintLabel", scanner);
        EXPECT_EQ(hint->text(), "扫码验车");
        // As bottom() is the box's last row, + 6 leaves five free pixels above the hint; in the
        // same way the + 31 below leaves thirty above the torch button.
        EXPECT_EQ(hint->geometry(), QRect(int(0.15 * w), scanner->boxView()->geometry().bottom() + 6, side, 22));
        EXPECT_EQ(scanner->torchButton()->geometry(), QRect((w - 80) / 2, hint->geometry().bottom() + 31, 80, 35));
        EXPECT_EQ(scanner->shownTitle(), "扫一扫验车");
        nav->popViewController(false);
        processEvents(50);
    }
}

// Three pictures have three outcomes: one with no code found keeps the scanner open for another
// try, a good code opens the checklist, and one of 16 units closes the scanner as it does for the
// camera.
TEST_F(InspectionTest, WithoutACameraAPictureIsReadThroughTheSameRule) {
    if (QrScanner::hasCamera())
        GTEST_SKIP() << "this machine has a camera";
    fake.answerCmd("90002", items({}));
    openScanner();
    ASSERT_TRUE(waitUntil([&] { return byText("从图片识别", scanner) != nullptr; }));
    ASSERT_TRUE(click(byText("从图片识别", scanner)));
    ASSERT_TRUE(scanner->picker());
    scanner->picker()->deliver({PhotoItem::libraryPicture(pictureWithCode(QString()))});
    ASSERT_TRUE(waitUntil([] { return !toasts().isEmpty(); }));
    EXPECT_EQ(toasts(), QStringList{"未识别到二维码"});
    // Finding no code is not the same as reading a bad one, so the scanner stays and the next
    // picture is chosen from it.
    EXPECT_EQ(nav->topViewController(), scanner);

    // A code anywhere in the picture counts.
    clearToasts();
    ASSERT_TRUE(click(byText("从图片识别", scanner)));
    // The picker of the first try has been used, so this waits until the second tap has brought
    // one up.
    ASSERT_TRUE(waitUntil([&] { return scanner->picker() != nullptr; }));
    scanner->picker()->deliver(
        {PhotoItem::libraryPicture(pictureWithCode(kVin, QSize(1200, 900), QPoint(200, 700), 300))});
    ASSERT_TRUE(waitUntil([&] { return qobject_cast<KVRValidateListViewController*>(nav->topViewController()); }));
    // Clears the checklist and the scanner under it, since the last picture needs a scanner that
    // has not read a code yet.
    nav->popToRootViewController(false);
    processEvents(50);

    openScanner();
    ASSERT_TRUE(waitUntil([&] { return byText("从图片识别", scanner) != nullptr; }));
    ASSERT_TRUE(click(byText("从图片识别", scanner)));
    scanner->picker()->deliver({PhotoItem::libraryPicture(pictureWithCode(kVin.left(16)))});
    ASSERT_TRUE(waitUntil([] { return !toasts().isEmpty(); }));
    EXPECT_EQ(toasts(), QStringList{"扫码失败"});
    EXPECT_EQ(nav->topViewController(), root);
}
