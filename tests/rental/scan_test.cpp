// The scanner screen: a code shown to the camera inside the box decides once
// what is sent and whether the scanner pops; the commands run on after the
// pop; links leave the client only as web addresses; the torch; and the
// picture path on a machine without a camera.
#include <gtest/gtest.h>

#include <QJsonArray>
#include <QSignalSpy>
#include <QVideoSink>

#include "LinkTaker.h"
#include "QrFrames.h"
#include "ServiceTest.h"
#include "platform/Application.h"
#include "platform/NavigationController.h"
#include "platform/PhotoPicker.h"
#include "platform/QrScanner.h"
#include "platform/Speech.h"
#include "platform/UserDefaults.h"
#include "platform/Widgets.h"
#include "rental/KVRScanViewController.h"

using namespace kvr;
using namespace kvr::test;
using Reply = kvr::test::Answer;

namespace {

// It has 17 characters, the length by which the scanner takes a text for a car.
const QString kVin = QStringLiteral("LVKVR2016A0000002");
// The alert and the speech must both carry exactly this text.
const QString kRentedText = QStringLiteral("门锁已开启，请3分钟内在车机上输入租车密码，3分钟后将取消此次预约！");

QJsonObject rental(const QString& rentNum, const QString& vin) {
    return QJsonObject{{"rentNum", rentNum}, {"vin", vin}, {"numberPlate", "苏A·D2345"}};
}
Reply rentals(const QJsonArray& list) {
    return Reply::ok(QJsonObject{{"list", list}});
}

// A plain root screen lies below the scanner, so a pop shows as the root being on top again, and
// alerts and toasts that come later appear over it.
class ScanTest : public ServiceTest {
protected:
    // The base sets up the service before signing in, and the toasts are cleared last, so a test
    // counts none that came before it.
    void SetUp() override {
        ServiceTest::SetUp();
        signIn();
        root = new ViewController;
        nav = new NavigationController(root);
        window()->setRootViewController(nav);
        clearToasts();
    }
    // Pushed without animation and given a turn of the event loop, so that the screen is in place
    // before a test reads its geometry or shows it a code.
    KVRScanViewController* open() {
        scan = new KVRScanViewController;
        scan->setTitleLabStr(QStringLiteral("二维码/条码"));
        nav->pushViewController(scan, false);
        processEvents();
        return scan;
    }
    // The camera sees the code at that point of the screen (default: the
    // middle of the box), a frame as large as the screen.
    void show(const QString& text, std::optional<QPoint> at = {}) { showToCamera(scan, text, at); }
    // Shows the text and waits until the scanner acted on it.
    void scanText(const QString& text) {
        // Each call opens a new scanner, so the root has to be on top before it.
        open();
        show(text);
        // Either the scanner has popped and been destroyed, or it has stored the text. The null
        // check comes first because the second test needs the object. A failed ASSERT ends this
        // helper only, not the test that called it.
        ASSERT_TRUE(waitUntil([&] { return !scan || scan->pileStrValue() == text; })) << text.toStdString();
        processEvents(100);
    }
    // Compares the screens on the stack and does not touch scan, so it can be asked after the
    // scanner is destroyed.
    bool popped() { return nav->topViewController() == root; }

    ViewController* root = nullptr;
    NavigationController* nav = nullptr;
    // A popped scanner is destroyed while its commands may still be running; this then turns null
    // instead of dangling.
    QPointer<KVRScanViewController> scan;
    // Web links go to the test, never to a browser.
    LinkTaker links{{"http", "https"}};
};

} // namespace

// 17 characters decide for a car before the comma is looked at. Otherwise a station and a pile of
// exactly 6 characters with one comma between them decide for a pile. The remaining texts are
// either links or lead nowhere.
TEST_F(ScanTest, ACodeDecidesTheRequestsAndWhetherTheScannerPops) {
    const struct {
        const char* what;
        QString text;
        // Left empty where no command is expected; the loop checks for that before calling it.
        std::function<void(FakeService&)> script;
        QStringList sent; // commands in order
        bool pops;
        // The only toast expected; empty means none at all.
        QString toast;
    } cases[] = {
        {"rented VIN, no flag: close",
         kVin,
         [](FakeService& f) { f.answerCmd("60004", rentals({rental("R1", kVin)})); },
         {"60004", "50004"},
         true,
         ""},
        {"two rentals of that VIN: two door commands",
         kVin,
         [](FakeService& f) {
             // R9 is another car, so two of the three rentals match and two door commands follow.
             f.answerCmd("60004", rentals({rental("R1", kVin), rental("R9", "LKVRS16E000001018"), rental("R2", kVin)}));
         },
         {"60004", "50004", "50004"},
         true,
         ""},
        {"unrented VIN: rent",
         kVin,
         [](FakeService& f) { f.answerCmd("60004", rentals({rental("R9", "LKVRS16E000001018")})); },
         {"60004", "50003"},
         true,
         ""},
        {"60004 failure answer: rent",
         kVin,
         [](FakeService& f) { f.answerCmd("60004", Reply::fail("查询失败")); },
         {"60004", "50003"},
         true,
         ""},
        {"60004 transfer failure: nothing rented",
         kVin,
         [](FakeService& f) { f.answerCmd("60004", Reply::status(500)); },
         {"60004"},
         true,
         "网络错误"},
        {"17 units with a comma is a car",
         "LVKVR2016A000,002",
         [](FakeService& f) { f.answerCmd("60004", rentals({})); },
         {"60004", "50003"},
         true,
         ""},
        {"station and pile",
         "101,P10103",
         [](FakeService& f) {
             // Both steps succeed with a text of their own, and the expected toast is that of the
             // door alone.
             f.answerCmd("50005", Reply::ok(QJsonObject(), "预约成功"));
             f.answerCmd("50008", Reply::ok(QJsonObject(), "桩门已打开"));
         },
         {"50005", "50008"},
         true,
         "桩门已打开"},
        {"pile of 5 units", "101,P1010", {}, {}, false, ""},
        {"pile of 7 units", "101,P101033", {}, {}, false, ""},
        {"two commas", "101,P10103,x", {}, {}, false, ""},
        {"https link", "https://example.com/app?id=1", {}, {}, true, ""},
        {"capital HTTP only", "HTTP://EXAMPLE.COM/", {}, {}, false, ""},
        {"file link", "file:///etc/http.conf", {}, {}, false, "无法打开该链接"},
        {"script", "javascript:alert('http')", {}, {}, false, "无法打开该链接"},
        {"our own call-back", "tarvelion://safepay/?resultStatus=9000&from=http", {}, {}, false, "无法打开该链接"},
        {"http without a host", "http:///path", {}, {}, false, "无法打开该链接"},
        {"other text", "澜途达 欢迎您", {}, {}, false, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Scripts stay until they are cleared, so the 60004 answer of one case would otherwise
        // serve the next.
        fake.clearScripts();
        fake.clearRequests();
        fake.answerCmd("50004", Reply::ok());
        fake.answerCmd("50003", Reply::ok());
        // Runs after the two common answers, so a case can replace them.
        if (c.script)
            c.script(fake);
        clearToasts();
        links.clear();
        QSignalSpy opened(Application::shared(), &Application::urlOpened);
        scanText(c.text);
        // The cases without commands have nothing to wait for; the pause after this is what shows
        // that they send none.
        if (!c.sent.isEmpty())
            ASSERT_TRUE(fake.waitForCount(int(c.sent.size())));
        // waitForCount is content with the expected number, so a command too many needs this time
        // to arrive and be seen.
        processEvents(200);
        ASSERT_TRUE(LinkTaker::settle());
        QStringList sent;
        // The fake lists requests as they came, so this also checks that 60004 precedes the
        // command that depends on it.
        for (const RecordedRequest& r : fake.requests())
            sent << r.cmd;
        EXPECT_EQ(sent, c.sent);
        EXPECT_EQ(popped(), c.pops);
        EXPECT_EQ(toasts(), c.toast.isEmpty() ? QStringList() : QStringList{c.toast});
        // The case is known as an opened link by its name ending in "link" and by the pop. "file
        // link" has the same ending but stays, so both parts are needed, and a new link case has
        // to be named to match.
        const bool isLink = QString(c.what).endsWith("link") && c.pops;
        EXPECT_EQ(opened.count(), isLink ? 1 : 0);
        // value(0) gives an empty address when nothing was taken, so the check fails instead of
        // reading past the end.
        if (isLink)
            EXPECT_EQ(links.taken().value(0), QUrl(c.text));
        if (!c.pops)
            EXPECT_TRUE(scan->scanner()->isStopped()) << "the camera stays stopped";
        // An alert left open would lie over the next case. If a button cannot be pressed, the
        // ASSERT ends the test rather than looping for ever.
        while (AlertView* a = topAlert())
            ASSERT_TRUE(pressAlertButton(a->buttonTitles().value(0)));
        // A scanner that stayed is taken off by hand, so each case starts from the root.
        if (!popped())
            nav->popViewController(false);
        processEvents(50);
    }
}

// Unlike a link the scanner itself refuses, this one counts as acted on: the scanner is gone and
// the toast shows over the screen below.
TEST_F(ScanTest, AWebLinkTheDesktopRefusesIsToasted) {
    links.answerWith(4);
    scanText("https://example.com/app?id=1");
    ASSERT_TRUE(LinkTaker::settle());
    EXPECT_TRUE(popped());
    EXPECT_EQ(toasts(), QStringList{"无法打开该链接"});
}

// The flag is kept per rental under door/ and the rentNum: true after a close, false after an
// open. Each scan does the opposite of the last command, and without a flag it closes.
TEST_F(ScanTest, TheDoorCommandFollowsTheFlagAndWritesIt) {
    const struct {
        const char* what;
        // None means that the key is absent, which must act like false.
        std::optional<bool> flag;
        // The value runs against its name: "1" goes out when the doors are to close and "0" when
        // they are to open.
        const char* isOpenDoor;
        const char* alert;
        bool flagAfter;
    } cases[] = {
        {"no flag: close", {}, "1", "车门已关闭！", true},
        {"doors last opened: close", false, "1", "车门已关闭！", true},
        {"doors last closed: open", true, "0", "车门已打开！", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The case before has written the flag, so it is removed before the case sets its own.
        UserDefaults::remove("door/R1");
        if (c.flag)
            UserDefaults::setValue("door/R1", *c.flag);
        fake.clearRequests();
        fake.answerCmd("60004", rentals({rental("R1", kVin)}));
        fake.answerCmd("50004", Reply::ok());
        scanText(kVin);
        ASSERT_TRUE(waitForCommand("50004"));
        const RecordedRequest r = fake.commands("50004").first();
        EXPECT_EQ(r.json["isOpenDoor"].toString(), c.isOpenDoor);
        EXPECT_EQ(r.json["rentNum"].toString(), "R1");
        EXPECT_EQ(r.json["memberId"].toString(), "M100");
        // The flag is read after the alert has come, because both follow from the answer and not
        // from the sending.
        ASSERT_TRUE(waitUntil([] { return topAlert(); }));
        EXPECT_EQ(topAlert()->message(), c.alert);
        EXPECT_EQ(UserDefaults::value("door/R1").toBool(), c.flagAfter);
        // Otherwise the next case would find this alert and take it for its own.
        ASSERT_TRUE(pressAlertButton("确定"));
    }
    // A failed command names the action and leaves the flag.
    UserDefaults::setValue("door/R1", true);
    // 60004 keeps its answer from the last case, so the rental is found again and just the door
    // command fails.
    fake.answerCmd("50004", Reply::fail("车辆离线，请稍后再试"));
    scanText(kVin);
    ASSERT_TRUE(waitUntil([] { return topAlert(); }));
    // The flag was true, so the command was an open one. The alert has the client's own words and
    // not the text of the server.
    EXPECT_EQ(topAlert()->message(), "车门打开失败！");
    EXPECT_TRUE(UserDefaults::value("door/R1").toBool());
}

TEST_F(ScanTest, TheChainRunsOnAfterThePopAndShowsOverTheScreenBelow) {
    // Holding the first answer stops the chain in the middle, which gives the scanner time to pop
    // and be destroyed.
    fake.answerCmd("60004", rentals({}).held("rentals"));
    fake.answerCmd("50003", Reply::ok());
    // The spy must exist before the scan, since it does not see speech that started earlier.
    QSignalSpy spoken(Speech::instance(), &Speech::started);
    scanText(kVin);
    ASSERT_TRUE(waitForCommand("60004"));
    EXPECT_TRUE(popped());
    ASSERT_TRUE(waitUntil([&] { return scan.isNull(); })) << "the popped scanner is gone";
    // The chain goes on with the scanner already destroyed, so its later steps cannot rest on that
    // object.
    fake.release("rentals");
    ASSERT_TRUE(waitForCommand("50003"));
    const RecordedRequest r = fake.commands("50003").first();
    EXPECT_EQ(r.json["vin"].toString(), kVin);
    EXPECT_EQ(r.json["memberId"].toString(), "M100");
    ASSERT_TRUE(waitUntil([] { return topAlert(); }));
    EXPECT_EQ(topAlert()->message(), kRentedText);
    // last() needs at least one entry, so an empty spy has to end the test here.
    ASSERT_GE(spoken.count(), 1);
    EXPECT_EQ(spoken.last().first().toString(), kRentedText);

    // A refused rent is a toast of the server's text.
    fake.answerCmd("60004", rentals({}));
    // The second round is not held, so the whole chain runs through to the refusal.
    fake.answerCmd("50003", Reply::fail("该车辆已被预约"));
    ASSERT_TRUE(pressAlertButton("确定"));
    clearToasts();
    scanText(kVin);
    // The requests were not cleared, so the second 50003 is the one to wait for.
    ASSERT_TRUE(waitForCommand("50003", 2));
    ASSERT_TRUE(waitUntil([] { return !toasts().isEmpty(); }));
    EXPECT_EQ(toasts(), QStringList{"该车辆已被预约"});
}

// The door command depends on the reservation: it follows a success and is left out after a
// refusal or a failed transfer. One toast tells how the last step ended.
TEST_F(ScanTest, APileCodeReservesThenOpensThePileAfterThePop) {
    const struct {
        const char* what;
        Reply reserve;
        std::optional<Reply> door; // none: no door command follows
        QString toast;
    } cases[] = {
        {"reserved and opened", Reply::ok(QJsonObject(), "预约成功"), Reply::ok(QJsonObject(), "桩门已打开"),
         "桩门已打开"},
        {"door refused", Reply::ok(QJsonObject(), "预约成功"), Reply::fail("桩门打开失败"), "桩门打开失败"},
        {"reservation refused", Reply::fail("该桩已被占用，请选择其他桩"), std::nullopt, "该桩已被占用，请选择其他桩"},
        {"reservation not sent through", Reply::status(500), std::nullopt, "网络错误"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        fake.clearRequests();
        clearToasts();
        // held changes the answer it is called on, and the cases are const, so a copy is tagged.
        fake.answerCmd("50005", Reply(c.reserve).held("reserve"));
        // Also scripted where no door command may follow, so a stray one gets a normal answer and
        // is caught by the count below.
        fake.answerCmd("50008", c.door.value_or(Reply::ok()));
        scanText("101,P10103");
        ASSERT_TRUE(waitForCommand("50005"));
        EXPECT_TRUE(popped());
        ASSERT_TRUE(waitUntil([&] { return scan.isNull(); })) << "the popped scanner is gone";
        // Let go after the scanner is destroyed, so the second command is sent without it.
        fake.release("reserve");
        ASSERT_TRUE(waitUntil([] { return !toasts().isEmpty(); }));
        // Gives a second toast or an unwanted door command time to come before both are counted.
        processEvents(200);
        const RecordedRequest r = fake.commands("50005").first();
        // "101,P10103" is split at the comma into station 101 and pile P10103, and the door
        // command must carry the same two.
        EXPECT_EQ(r.json["stationId"].toString(), "101");
        EXPECT_EQ(r.json["pileId"].toString(), "P10103");
        EXPECT_EQ(r.json["memberId"].toString(), "M100");
        // An ASSERT, because first() below needs the request to be there.
        ASSERT_EQ(fake.commands("50008").size(), c.door ? 1 : 0);
        if (c.door) {
            const RecordedRequest d = fake.commands("50008").first();
            EXPECT_EQ(d.json["stationId"].toString(), "101");
            EXPECT_EQ(d.json["pileId"].toString(), "P10103");
            EXPECT_EQ(d.json["operate"].toString(), "2");
        }
        EXPECT_EQ(toasts(), QStringList{c.toast});
    }
}

TEST_F(ScanTest, OnlyACodeInsideTheBoxIsReadAndTwoReadableFramesActOnce) {
    // The first chain is held open, so a second code that was acted on would start its own 60004
    // meanwhile.
    fake.answerCmd("60004", rentals({}).held("rentals"));
    fake.answerCmd("50003", Reply::ok());
    open();
    const QRect box = scan->boxView()->geometry();
    // Below the box, where the torch button is: not read.
    show(kVin, QPoint(box.center().x(), box.bottom() + 120));
    // Nothing should happen, so there is nothing to wait for but time.
    processEvents(300);
    EXPECT_TRUE(scan->pileStrValue().isEmpty());
    EXPECT_EQ(fake.count(), 0);
    // Two frames with codes in the box before the first is read.
    show(kVin);
    // Another VIN, so that the request shows which of the two codes was used.
    show("LKVRS16E000001018");
    ASSERT_TRUE(waitForCommand("60004"));
    processEvents(300);
    fake.release("rentals");
    ASSERT_TRUE(waitForCommand("50003"));
    processEvents(200);
    // One lookup and one rent command, with the VIN of the first code: the second frame neither
    // adds a chain nor replaces the text.
    EXPECT_EQ(fake.commands("60004").size(), 1);
    EXPECT_EQ(fake.commands("50003").size(), 1);
    EXPECT_EQ(fake.commands("50003").first().json["vin"].toString(), kVin);
}

TEST_F(ScanTest, ThePreviewShowsTheCamerasLatestFrameInsideTheBox) {
    open();
    const QRect box = scan->boxView()->geometry();
    const QPoint at(box.left() + box.width() / 4, box.top() + box.height() / 4);
    // Wide limits around the fill of 210, 40, 40, because the colours may shift a little on the
    // way through a video frame.
    auto reddish = [](const QColor& c) { return c.red() > 150 && c.green() < 90 && c.blue() < 90; };
    // Shows that the spot is not red by itself, so the later match can come from the frame alone.
    EXPECT_FALSE(reddish(pixelAt(scan, at))) << "no frame yet";
    QImage red(scan->size(), QImage::Format_ARGB32);
    red.fill(QColor(210, 40, 40));
    // The frame goes straight into the scanner's sink, so the test needs no camera.
    qobject_cast<QVideoSink*>(scan->scanner()->videoSink())->setVideoFrame(frameOf(red));
    EXPECT_TRUE(waitUntil([&] { return reddish(pixelAt(scan, at)); })) << "the frame is not painted";
}

TEST_F(ScanTest, TheTorchButtonAlternatesWithoutATorch) {
    open();
    // The test is about a device without a torch, where the button has nothing to switch and still
    // changes with each tap.
    ASSERT_FALSE(scan->scanner()->hasTorch());
    Button* torch = scan->torchButton();
    // The title names what the next tap would do, so the first tap turns it to the words for
    // switching off. The third step shows that the cycle begins again.
    const struct {
        const char* title;
        QColor colour;
    } steps[] = {
        {"关闭闪光灯", QColor(Qt::darkGray)}, {"打开闪光灯", Colors::green()}, {"关闭闪光灯", QColor(Qt::darkGray)}};
    EXPECT_EQ(torch->title(), "打开闪光灯");
    for (const auto& s : steps) {
        ASSERT_TRUE(click(torch));
        EXPECT_EQ(torch->title(), s.title);
        EXPECT_EQ(torch->backgroundColor(), s.colour);
    }
}

TEST_F(ScanTest, WithoutACameraAPictureIsReadInstead) {
    // With a camera the notice and the picture button this test looks for need not appear.
    if (QrScanner::hasCamera())
        GTEST_SKIP() << "this machine has a camera";
    fake.answerCmd("60004", rentals({}));
    fake.answerCmd("50003", Reply::ok());
    open();
    ASSERT_TRUE(waitUntil([&] { return byText("未找到可用的摄像头", scan) != nullptr; }));
    QWidget* pictureBut = byText("从图片识别", scan);
    ASSERT_TRUE(pictureBut);
    // Without a camera there is nothing to sweep over, so the moving line is hidden.
    EXPECT_FALSE(scan->findChild<QWidget*>("sweepLine")->isVisible());

    // A picture without a code: said so, and another may be chosen.
    ASSERT_TRUE(click(pictureBut));
    ASSERT_TRUE(scan->picker());
    EXPECT_TRUE(scan->picker()->isLibraryShown()) << "the file dialog is open and the screen runs on";
    // deliver takes the place of a choice in the dialog; an empty text gives a picture without a
    // code.
    scan->picker()->deliver({PhotoItem::libraryPicture(pictureWithCode(QString()))});
    ASSERT_TRUE(waitUntil([] { return !toasts().isEmpty(); }));
    EXPECT_EQ(toasts(), QStringList{"未识别到二维码"});
    EXPECT_FALSE(popped());
    EXPECT_TRUE(pictureBut->isEnabled()) << "nothing was read: another picture may be chosen";
    EXPECT_EQ(pixelAt(pictureBut, QPoint(8, 8)), Colors::green());
    processEvents(50);

    // A code anywhere in the picture is read, through the same decisions.
    ASSERT_TRUE(click(pictureBut));
    ASSERT_TRUE(waitUntil([&] { return scan->picker() != nullptr; }));
    // The code lies low and to the left in a picture of 1200 by 900, so the rule that it must be
    // inside the box holds for the camera but not for pictures.
    scan->picker()->deliver(
        {PhotoItem::libraryPicture(pictureWithCode(kVin, QSize(1200, 900), QPoint(200, 700), 300))});
    ASSERT_TRUE(waitForCommand("50003"));
    EXPECT_TRUE(popped());
}

// A text that was read uses up the scanner even if nothing follows from it. This differs from a
// picture without a code, after which another may be chosen.
TEST_F(ScanTest, AfterATextItDoesNotActThePictureButtonIsGreyAndTakesNoTap) {
    if (QrScanner::hasCamera())
        GTEST_SKIP() << "this machine has a camera";
    const struct {
        const char* what;
        QString text;
        // Both ways in must end in the same state.
        bool fromPicture;
        QString toast;
    } cases[] = {
        {"other text by the camera", "澜途达 欢迎您", false, ""},
        {"pile of 5 units by the camera", "101,P1010", false, ""},
        {"refused link by the camera", "file:///etc/http.conf", false, "无法打开该链接"},
        {"other text from a picture", "澜途达 欢迎您", true, ""},
        {"refused link from a picture", "javascript:alert('http')", true, "无法打开该链接"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        fake.clearRequests();
        clearToasts();
        open();
        ASSERT_TRUE(waitUntil([&] { return byText("从图片识别", scan) != nullptr; }));
        // byText gives a plain widget, and the test needs the button's own enabled state.
        auto* pictureBut = qobject_cast<Button*>(byText("从图片识别", scan));
        ASSERT_TRUE(pictureBut);
        const QPoint inside(8, 8); // clear of the corners and the title
        // The starting colour is checked too, so the grey further down is a change and not how the
        // button always looks.
        EXPECT_EQ(pixelAt(pictureBut, inside), Colors::green());
        if (c.fromPicture) {
            ASSERT_TRUE(click(pictureBut));
            ASSERT_TRUE(scan->picker());
            scan->picker()->deliver({PhotoItem::libraryPicture(pictureWithCode(c.text))});
        } else {
            show(c.text);
        }
        // The text is stored whether or not it leads anywhere, so this is the sign that the
        // reading is over.
        ASSERT_TRUE(waitUntil([&] { return scan->pileStrValue() == c.text; }));
        processEvents(100);
        // An ASSERT, because the checks after it use the scanner, which a pop would destroy.
        ASSERT_FALSE(popped());
        EXPECT_TRUE(scan->scanner()->isStopped());
        EXPECT_FALSE(pictureBut->isEnabled());
        EXPECT_EQ(pixelAt(pictureBut, inside), Button::disabledColor()) << "drawn grey, not green";

        // A tap reaches it and opens nothing.
        ASSERT_TRUE(click(pictureBut));
        processEvents(100);
        // No picker means that the tap opened no dialog.
        EXPECT_FALSE(scan->picker());
        EXPECT_EQ(fake.count(), 0);
        EXPECT_EQ(toasts(), c.toast.isEmpty() ? QStringList() : QStringList{c.toast});
        // The scanner never pops by itself in these cases, so it is removed before the next one
        // opens.
        nav->popViewController(false);
        processEvents(50);
    }
}

#include "scan_test.moc"
