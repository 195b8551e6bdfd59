// The profile against the fake service: the rows a record gives, the identity
// row's status and tap, the rental PIN, the two name editors, the head photo's
// fill-crop, its upload and the Me tab's avatar that follows it.
#include <gtest/gtest.h>

#include <QBuffer>
#include <QDir>
#include <QLineEdit>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QImageReader>
#include <QPushButton>
#include <QTemporaryDir>

#include "AccountScreens.h"
#include "app/account/KVRMyInfoViewController.h"
#include "app/account/KVRNameEditorViewController.h"
#include "app/account/KVRNicknameViewController.h"
#include "app/account/KVRSetUpLoadViewController.h"
#include "app/account/KVRUserNameViewController.h"
#include "member/KVRMySettingViewController.h"
#include "platform/ActivityOverlay.h"
#include "platform/Settings.h"
#include "platform/UserDefaults.h"

using namespace kvr;
using namespace kvr::test;
using Reply = kvr::test::Answer;

namespace {

// The buffer writes straight into bytes, so the encoded file is complete once save returns.
// Quality is on Qt's scale of 0 to 100; the upload test passes 50 and 75 to compare with what was
// sent.
QByteArray jpeg(const QImage& img, int quality = 90) {
    QByteArray bytes;
    QBuffer buf(&bytes);
    buf.open(QIODevice::WriteOnly);
    img.save(&buf, "JPG", quality);
    return bytes;
}

// Close enough for a JPEG round trip of a flat colour.
bool near(QColor a, QColor b) {
    // Each channel may differ by at most 23, and alpha is ignored. The colours the tests tell
    // apart differ by far more: dark cyan (0, 128, 128) against dark magenta (128, 0, 128) fails
    // on red and green.
    return std::abs(a.red() - b.red()) < 24 && std::abs(a.green() - b.green()) < 24
           && std::abs(a.blue() - b.blue()) < 24;
}

// One pixel from the middle of the button is enough, because the photos the fake service hands out
// are flat colours.
QColor avatarColour(QAbstractButton* b) {
    return pixelAt(b, b->rect().center());
}

// The baseline record. Tests copy it and change or remove single keys, and the row table below
// repeats its values, so both must change together. Its card ID makes the identity row verified
// whatever the licence, and handleState 4 stands for a finished review.
QJsonObject sampleMember() {
    return QJsonObject{{"nickName", "小澜"},
                       {"userName", "lantu01"},
                       {"memberCardNum", "LT2016000101"},
                       {"memberCardId", "101"},
                       {"imgDriver", "/upload/d.png"},
                       {"handleState", "4"},
                       {"memberLevel", "金卡会员"},
                       {"integral", "120"},
                       {"areaName", "南京市鼓楼区"}};
}

// Each openProfile call builds a new stack and overwrites nav and meTab, so tests that loop over
// cases must use the pointers of the current pass.
class ProfileTest : public AccountScreenTest {
protected:
    // The answers have to be in place before openProfile, because the screens send their requests
    // on appearing. A test that needs another answer sets it again for the same command or path
    // before the request goes out.
    void SetUp() override {
        AccountScreenTest::SetUp();
        signIn();
        fake.answerCmd("20009", Reply::ok(QJsonObject{{"pin", "352817"}}));
        // The Me tab under the profile loads on appearing; quiet answers keep its toasts out.
        for (const char* cmd : {"10005", "70001", "60001", "60004"})
            fake.answerCmd(cmd, Reply::ok(QJsonObject{{"list", QJsonArray()}}));
        // Dark cyan marks the old head photo. Tests that replace it answer with dark magenta and
        // pick dark yellow pictures, so a colour alone tells which image a view shows.
        fake.answer("app/file/download", Reply::raw(jpeg(picture(190, 190, Qt::darkCyan)), "image/jpeg"));
    }
    // The Me tab as the stack's first screen, the profile pushed on it.
    // Waits for the PIN's answer (its spinner covers the rows) unless told not to.
    KVRMyInfoViewController* openProfile(const QJsonObject& member = sampleMember(), bool settle = true) {
        // The Me tab has to be the root, since it owns the avatar that the photo tests watch and
        // it is what remains when the profile is popped.
        meTab = new KVRMySettingViewController;
        nav = new NavigationController(meTab);
        window()->setRootViewController(nav);
        auto* profile = new KVRMyInfoViewController;
        profile->setTitleLabStr(QStringLiteral("个人信息"));
        profile->setMyInfo(std::make_shared<KVRUserModel>(member.toVariantMap()));
        // Counted before the push, so the wait below is for this profile's own request. In a loop
        // that doesn't clear the requests, the second pass starts with one recorded and waits for
        // two.
        const int pins = int(fake.commands("20009").size());
        nav->pushViewController(profile, false);
        processEvents(10);
        // Pass false when the PIN's answer is held back: its spinner would stay up and the second
        // wait would run out.
        if (settle) {
            EXPECT_TRUE(waitForCommand("20009", pins + 1));
            EXPECT_TRUE(waitUntil([] { return !ActivityOverlay::isVisible(); }));
        }
        return profile;
    }
    // Rows are found by object name, so tag 102 is the button "row102".
    static bool tapRow(KVRMyInfoViewController* s, int tag) {
        return click(byName<Button>(QStringLiteral("row%1").arg(tag), s));
    }
    // Taps the name row and returns the editor it pushed.
    KVRNameEditorViewController* openEditor(KVRMyInfoViewController* s, int tag) {
        // The result is null when the tap left anything but a name editor on top, which is why
        // callers assert on it before use.
        tapRow(s, tag);
        processEvents(10);
        return qobject_cast<KVRNameEditorViewController*>(nav->topViewController());
    }
    // Hands the picture to the picker the head-photo row opened.
    static void choosePhoto(KVRMyInfoViewController* s, const PhotoItem& item) {
        // An ASSERT here leaves only this helper, not the calling test, and it compiles only
        // because the helper returns void. The item is delivered to the picker directly, without
        // going through its user interface.
        tapRow(s, 101);
        ASSERT_NE(s->cameraVc(), nullptr);
        EXPECT_EQ(s->cameraVc()->maximumNumberOfSelection(), 1);
        s->cameraVc()->deliver({item});
        processEvents(5);
    }

    // Turns null by itself once the screen is deleted, for instance after a later openProfile has
    // replaced the stack.
    QPointer<KVRMySettingViewController> meTab;
};

// ---- rows -------------------------------------------------------------------

TEST_F(ProfileTest, RowsShowTheRecordAndThePinArrivesLater) {
    // The same PIN as in SetUp, but held back under a name, so the rows can be checked before it
    // arrives.
    fake.answerCmd("20009", Reply::ok(QJsonObject{{"pin", "352817"}}).held("pin"));
    auto* s = openProfile(sampleMember(), false);
    EXPECT_EQ(s->shownTitle(), "个人信息");
    const struct {
        int tag;
        const char* title;
        const char* value;
    } rows[] = {
        {102, "昵称", "小澜"},    {103, "账号", "lantu01"},          {104, "卡号", "LT2016000101"},
        {105, "租车密码", ""},    {106, "完善身份认证", "已认证"},   {107, "会员等级", "金卡会员"},
        {108, "会员积分", "120"}, {109, "所属区域", "南京市鼓楼区"},
    };
    // Row 105 is expected empty here because the PIN is still held; the last line of the test sees
    // it filled.
    for (const auto& r : rows) {
        SCOPED_TRACE(r.tag);
        auto* row = byName<Button>(QStringLiteral("row%1").arg(r.tag), s);
        ASSERT_NE(row, nullptr);
        // Trimmed, so that padding around a title doesn't matter.
        EXPECT_EQ(row->findChild<QLabel*>("rowTitle")->text().trimmed(), r.title);
        EXPECT_EQ(s->rowText(r.tag), r.value);
    }
    ASSERT_TRUE(waitForCommand("20009"));
    const RecordedRequest pin = fake.commands("20009").first();
    // The exact key list also shows that pkCode doesn't travel inside the JSON; it is checked on
    // its own below.
    EXPECT_EQ(keysOf(pin.json), (QStringList{"cmd", "memberId"}));
    EXPECT_EQ(pin.json.value("memberId").toString(), "M100");
    EXPECT_EQ(pin.pkCode, "TOKEN-1");
    fake.release("pin");
    EXPECT_TRUE(waitUntil([&] { return s->rowText(105) == "352817"; }));
}

TEST_F(ProfileTest, AFailedPinLeavesItsRowEmpty) {
    // Three ways to get no PIN: a refusal by the service, an HTTP error, and a success whose body
    // lacks the key.
    const Reply failures[] = {Reply::fail("尚未设置租车密码"), Reply::status(500), Reply::ok(QJsonObject{})};
    for (const Reply& failure : failures) {
        fake.clearRequests();
        fake.answerCmd("20009", failure);
        auto* s = openProfile();
        ASSERT_TRUE(waitForCommand("20009"));
        // Gives a late row change or toast time to show up before the check.
        processEvents(50);
        EXPECT_EQ(s->rowText(105), "");
    }
    // Toasts aren't cleared between the passes, so this one check covers all three failures.
    EXPECT_TRUE(toasts().isEmpty()) << qPrintable(toasts().join(","));
}

TEST_F(ProfileTest, AMemberWithoutACardNumberSeesNoCard) {
    // An empty value and a missing key must read the same. The list type is spelled out because a
    // string literal and nullptr don't deduce to one element type.
    for (const char* value : std::initializer_list<const char*>{"", nullptr}) {
        QJsonObject m = sampleMember();
        if (value)
            m["memberCardNum"] = value;
        else
            m.remove("memberCardNum");
        EXPECT_EQ(openProfile(m)->rowText(104), "未办卡");
    }
}

// ---- identity ---------------------------------------------------------------

struct IdentityCase {
    const char* cardId; // nullptr = key missing
    const char* driver; // nullptr = key missing
    // The expected text of row 106. The test also derives the expected result of the tap from it.
    const char* status;
};

// The row reads verified when either the card ID or the licence picture is non-empty; an empty
// string counts like a missing key. The review state doesn't change the text, only what a tap
// does, so the nine combinations run with both states, eighteen profiles in all.
TEST_F(ProfileTest, IdentityStatusAndTapByCardLicenceAndReview) {
    const IdentityCase cases[] = {
        {"101", "", "已认证"},   {"101", "/upload/d.png", "已认证"},   {"101", nullptr, "已认证"},
        {"", "", "未认证"},      {"", "/upload/d.png", "已认证"},      {"", nullptr, "未认证"},
        {nullptr, "", "未认证"}, {nullptr, "/upload/d.png", "已认证"}, {nullptr, nullptr, "未认证"},
    };
    for (const IdentityCase& c : cases) {
        for (const char* handleState : {"4", "1"}) {
            SCOPED_TRACE(QStringLiteral("card %1, licence %2, handleState %3")
                             .arg(c.cardId ? c.cardId : "missing", c.driver ? c.driver : "missing", handleState)
                             .toStdString());
            QJsonObject m = sampleMember();
            // Both keys go first, so that a nullptr case really has no key instead of the sample's
            // value.
            m.remove("memberCardId");
            m.remove("imgDriver");
            if (c.cardId)
                m["memberCardId"] = c.cardId;
            if (c.driver)
                m["imgDriver"] = c.driver;
            m["handleState"] = handleState;
            auto* s = openProfile(m);
            EXPECT_EQ(s->rowText(106), c.status);
            // The toast lists below are compared whole, so a toast from the previous pass would
            // fail this one.
            clearToasts();
            tapRow(s, 106);
            processEvents(10);
            const bool unverified = QString(c.status) == "未认证";
            if (QString(handleState) == "4") {
                // A finished review wins over an upload still to do.
                EXPECT_EQ(toasts(), QStringList{"已审核通过"});
                EXPECT_EQ(nav->topViewController(), s);
            } else if (unverified) {
                // Only a member with neither card nor licence, and no finished review, is taken on
                // to the upload screen.
                EXPECT_TRUE(qobject_cast<KVRSetUpLoadViewController*>(nav->topViewController()));
                EXPECT_TRUE(toasts().isEmpty());
            } else {
                EXPECT_EQ(toasts(), QStringList{"已上传身份认证，请等待审核"});
                EXPECT_EQ(nav->topViewController(), s);
            }
        }
    }
}

// ---- name editors -----------------------------------------------------------

struct EditorCase {
    int tag;
    // Used twice: as the key in the member record and as the key the change request must carry.
    const char* key;
    const char* title;
    const char* emptyAlert;
    // The toast after success, which differs from the message the service itself returns.
    const char* done;
};

// Both editors send command 10006; only the key tells which name is being changed.
const EditorCase kEditors[] = {
    {102, "nickName", "修改昵称", "不能为空，请输入昵称！", "昵称修改成功"},
    {103, "userName", "修改用户名", "不能为空，请输入用户名！", "账号修改成功"},
};

TEST_F(ProfileTest, AnEmptyNameIsRefusedByAnAlert) {
    for (const EditorCase& e : kEditors) {
        SCOPED_TRACE(e.key);
        auto* s = openProfile();
        auto* editor = openEditor(s, e.tag);
        ASSERT_NE(editor, nullptr);
        EXPECT_EQ(editor->shownTitle(), e.title);
        // The field is still empty here. The current name is merely its placeholder and must not
        // count as input.
        click(byName<Button>("submitBut", editor));
        ASSERT_NE(topAlert(), nullptr);
        EXPECT_EQ(topAlert()->title(), "提示");
        EXPECT_EQ(topAlert()->buttonTitles(), QStringList{"确定"});
        EXPECT_EQ(takeAlert(), e.emptyAlert);
    }
    processEvents(50);
    // The requests aren't cleared between the passes, so this covers both editors.
    EXPECT_TRUE(fake.commands("10006").isEmpty());
}

TEST_F(ProfileTest, AnAcceptedNameReachesTheRowAndTheNextEditorsPlaceholder) {
    fake.answerCmd("10006", Reply::ok(QJsonObject{}, "修改成功"));
    for (const EditorCase& e : kEditors) {
        SCOPED_TRACE(e.key);
        // Makes first() below the request of this pass. Without it the second editor would be
        // checked against the nickname's request.
        fake.clearRequests();
        clearToasts();
        auto* s = openProfile();
        const QString before = s->rowText(e.tag);
        auto* editor = openEditor(s, e.tag);
        ASSERT_NE(editor, nullptr);
        EXPECT_EQ(editor->nicknameTF()->placeholderText(), before);
        type(editor->nicknameTF(), "lanxin88");
        click(byName<Button>("submitBut", editor));
        ASSERT_TRUE(waitUntil([&] { return nav->topViewController() == s; }));
        const RecordedRequest r = fake.commands("10006").first();
        // Comparing the whole object means an extra field fails too: the request may carry only
        // the changed name and the member's system ID.
        EXPECT_EQ(r.json.value("member").toObject(), (QJsonObject{{e.key, "lanxin88"}, {"memberSysId", "S200"}}));
        EXPECT_EQ(s->rowText(e.tag), "lanxin88");
        // The service answered "修改成功", so this also shows that the editor's own text is toasted,
        // and just once.
        EXPECT_EQ(toasts(), QStringList{e.done});
        // The record keeps the old name; the next editor starts from the row.
        auto* again = openEditor(s, e.tag);
        ASSERT_NE(again, nullptr);
        EXPECT_EQ(again->nicknameTF()->placeholderText(), "lanxin88");
    }
}

TEST_F(ProfileTest, ARefusedNameIsToastedAndTheEditorKeepsTheText) {
    fake.answerCmd("10006", Reply::fail("该账号已存在"));
    for (const EditorCase& e : kEditors) {
        SCOPED_TRACE(e.key);
        // Otherwise the first pass's identical message would satisfy the check in the second.
        clearToasts();
        auto* s = openProfile();
        auto* editor = openEditor(s, e.tag);
        type(editor->nicknameTF(), "lantu02");
        click(byName<Button>("submitBut", editor));
        EXPECT_TRUE(toasted("该账号已存在"));
        EXPECT_EQ(nav->topViewController(), editor);
        EXPECT_EQ(editor->nicknameTF()->text(), "lantu02");
        EXPECT_TRUE(byName<Button>("submitBut", editor)->isEnabled()) << "another try is possible";
        // The row still has the record's name, since a refused change must not reach the profile.
        EXPECT_EQ(s->rowText(e.tag), sampleMember().value(e.key).toString());
    }
}

TEST_F(ProfileTest, SubmitIsDisabledWhileTheChangeIsOnItsWay) {
    // Holding the answer keeps the request pending for as long as the checks below need.
    fake.answerCmd("10006", Reply::ok(QJsonObject{}).held("name"));
    auto* s = openProfile();
    auto* editor = openEditor(s, 102);
    type(editor->nicknameTF(), "newnick");
    auto* submit = byName<Button>("submitBut", editor);
    click(submit);
    ASSERT_TRUE(waitForCommand("10006"));
    EXPECT_FALSE(submit->isEnabled());
    // A second tap lands on the spinner's cover; the button itself is off too.
    EXPECT_NE(widgetHitAt(submit), submit);
    // A second request would have time to be recorded here, which gives the count of one its
    // meaning.
    processEvents(50);
    EXPECT_EQ(fake.commands("10006").size(), 1);
    fake.release("name");
    EXPECT_TRUE(waitUntil([&] { return nav->topViewController() == s; }));
}

TEST_F(ProfileTest, AnAnswerAfterTheEditorWasLeftStillUpdatesTheRowAndPopsNothing) {
    fake.answerCmd("10006", Reply::ok(QJsonObject{}).held("name"));
    auto* s = openProfile();
    // A QPointer, so the test can prove that the editor is gone before the answer is released.
    QPointer<KVRNameEditorViewController> editor = openEditor(s, 103);
    type(editor->nicknameTF(), "lantu99");
    click(byName<Button>("submitBut", editor));
    ASSERT_TRUE(waitForCommand("10006"));
    // The spinner covers the screen meanwhile; the stack is left anyway (a
    // session ending, say) and the screen is deleted.
    nav->popViewController(false);
    processEvents(20);
    ASSERT_TRUE(editor.isNull());
    fake.release("name");
    EXPECT_TRUE(toasted("账号修改成功"));
    // The row changes although the editor no longer exists, so the update can't depend on the
    // editor being alive.
    EXPECT_EQ(s->rowText(103), "lantu99");
    processEvents(50);
    EXPECT_EQ(nav->topViewController(), s) << "the profile itself is not popped";
    // The Me tab and the profile. A pop triggered by the late answer would leave one.
    EXPECT_EQ(nav->viewControllers().size(), 2);
}

// ---- head photo -------------------------------------------------------------

TEST_F(ProfileTest, FillCropKeepsTheCentreAndCutsTheOverflow) {
    // Marked columns or rows just inside what must stay, and colours outside it.
    QImage wide = picture(400, 200, Qt::red);
    // Scaling 400x200 to cover 190x190 uses the factor 0.95 and gives 380x190, so 95 columns are
    // cut on each side. That keeps source columns 100 to 299: yellow up to 109, magenta from 290,
    // blue between. Any red in the result means the crop is off.
    for (int y = 0; y < 200; ++y)
        for (int x = 100; x < 300; ++x)
            wide.setPixelColor(x, y, x < 110 ? QColor(Qt::yellow) : x >= 290 ? QColor(Qt::magenta) : QColor(Qt::blue));
    // The same picture turned: here rows 100 to 299 must stay.
    QImage tall = picture(200, 400, Qt::red);
    for (int y = 100; y < 300; ++y)
        for (int x = 0; x < 200; ++x)
            tall.setPixelColor(x, y, y < 110 ? QColor(Qt::yellow) : y >= 290 ? QColor(Qt::magenta) : QColor(Qt::blue));
    // Neighbouring pixels differ, so even a slight shift or smoothing would break the comparison.
    QImage exact(190, 190, QImage::Format_RGB32);
    for (int y = 0; y < 190; ++y)
        for (int x = 0; x < 190; ++x)
            exact.setPixelColor(x, y, QColor((x * 7) % 256, (y * 13) % 256, (x + y) % 256));

    const QSize target(190, 190);
    const QImage w = KVRMyInfoViewController::imageCompressForSize(wide, target);
    ASSERT_EQ(w.size(), target);
    // Column 2 of the result comes from about (2 + 95) / 0.95 = 102 in the source, inside the
    // yellow band. Column 187 comes from about 297, inside the magenta one.
    EXPECT_EQ(w.pixelColor(2, 95), QColor(Qt::yellow));
    EXPECT_EQ(w.pixelColor(95, 0), QColor(Qt::blue));
    EXPECT_EQ(w.pixelColor(187, 95), QColor(Qt::magenta));
    const QImage t = KVRMyInfoViewController::imageCompressForSize(tall, target);
    ASSERT_EQ(t.size(), target);
    EXPECT_EQ(t.pixelColor(95, 2), QColor(Qt::yellow));
    EXPECT_EQ(t.pixelColor(0, 95), QColor(Qt::blue));
    EXPECT_EQ(t.pixelColor(95, 187), QColor(Qt::magenta));
    const QImage e = KVRMyInfoViewController::imageCompressForSize(exact, target);
    // Converted first, because images in different pixel formats don't compare as equal reliably.
    EXPECT_EQ(e.convertToFormat(QImage::Format_RGB32), exact) << "a picture of the target size is not resampled";
    // A small picture grows to cover the target.
    EXPECT_EQ(KVRMyInfoViewController::imageCompressForSize(picture(19, 38, Qt::green), target).pixelColor(0, 0),
              QColor(Qt::green));
    // A null picture stays null instead of becoming a blank square.
    EXPECT_TRUE(KVRMyInfoViewController::imageCompressForSize(QImage(), target).isNull());
}

TEST_F(ProfileTest, TheUploadSendsA190SquareJpegThenTheAvatarFollowsTheNewDownload) {
    fake.answer("app/file/upload_photo.json", Reply::ok(QJsonObject{}, "上传成功"));
    auto* s = openProfile();
    QAbstractButton* avatar = meTab->topBut();
    ASSERT_NE(avatar, nullptr);
    // The Me tab's avatar and the profile's photo.
    ASSERT_TRUE(waitForPath("app/file/download", 2)) << "the profile shows the cached head photo";
    // Both old downloads have arrived by now, so a download seen later can only be the one that
    // follows the upload.
    fake.clearRequests();
    // The next download is the new photo.
    fake.answer("app/file/download", Reply::raw(jpeg(picture(190, 190, Qt::darkMagenta)), "image/jpeg"));

    // Twice as wide as high, so the square size checked below can't come from plain proportional
    // scaling.
    const QImage picked = picture(800, 400, Qt::darkYellow);
    choosePhoto(s, PhotoItem::libraryPicture(picked));
    ASSERT_TRUE(waitForPath("app/file/upload_photo.json"));
    const RecordedRequest up = fake.requestsTo("app/file/upload_photo.json").first();
    EXPECT_EQ(up.form.value("memberSysId"), "S200");
    EXPECT_EQ(up.form.value("pkCode"), "TOKEN-1");
    ASSERT_EQ(up.parts.size(), 1);
    EXPECT_EQ(up.parts[0].name, "imgPhoto");
    // QBuffer takes a non-const pointer, but the reader opens it for reading only, so the recorded
    // bytes stay as they were.
    QBuffer buf(const_cast<QByteArray*>(&up.parts[0].data));
    EXPECT_EQ(QImageReader(&buf).format(), "jpeg");
    const QImage sent = QImage::fromData(up.parts[0].data);
    EXPECT_EQ(sent.size(), QSize(190, 190));
    EXPECT_TRUE(near(sent.pixelColor(95, 95), QColor(Qt::darkYellow)));
    // Quality 0.5: the bytes are what that quality gives for the cropped picture.
    const QImage cropped = KVRMyInfoViewController::imageCompressForSize(picked, QSize(190, 190));
    EXPECT_EQ(up.parts[0].data, jpeg(cropped, 50));
    // Shows that the match above depends on the quality and isn't one that a flat picture would
    // give at any setting.
    EXPECT_NE(up.parts[0].data, jpeg(cropped, 75));

    ASSERT_TRUE(waitForPath("app/file/download"));
    EXPECT_TRUE(waitUntil([&] { return near(avatarColour(avatar), QColor(Qt::darkMagenta)); }));
    // The three places differ on purpose: the profile keeps the picked picture in dark yellow,
    // while the avatar and the cache take the dark magenta one the service returns.
    EXPECT_TRUE(near(s->headImageView()->image().toImage().pixelColor(10, 10), QColor(Qt::darkYellow)))
        << "the profile shows the picked picture's thumbnail";
    EXPECT_TRUE(near(
        QImage::fromData(UserDefaults::value(QLatin1String(UserDefaults::HeadImage)).toByteArray()).pixelColor(5, 5),
        QColor(Qt::darkMagenta)))
        << "the cache holds the new photo";
}

TEST_F(ProfileTest, ACameraShotIsCroppedFromItsFullScreenImage) {
    fake.answer("app/file/upload_photo.json", Reply::ok());
    auto* s = openProfile();
    choosePhoto(s, PhotoItem::cameraShot(picture(1500, 2000, Qt::darkGreen), QSize(750, 1334)));
    ASSERT_TRUE(waitForPath("app/file/upload_photo.json"));
    const QImage sent = QImage::fromData(fake.requestsTo("app/file/upload_photo.json").first().parts[0].data);
    // Neither the 3:4 shot nor the 750x1334 size given with it is square, so the crop must have
    // run on this path too.
    EXPECT_EQ(sent.size(), QSize(190, 190));
    EXPECT_TRUE(near(sent.pixelColor(95, 95), QColor(Qt::darkGreen)));
}

TEST_F(ProfileTest, AFailedUploadOrANonPictureDownloadKeepsTheAvatar) {
    const struct {
        const char* name;
        Reply upload;
        Reply download;
        // Whether a new download must follow. Only the refused upload expects none; its download
        // answer is a valid dark magenta picture, so an unwanted refresh would show in the avatar.
        bool downloads;
    } cases[] = {
        {"upload refused", Reply::fail("上传失败"), Reply::raw(jpeg(picture(190, 190, Qt::darkMagenta)), "image/jpeg"),
         false},
        {"download no picture", Reply::ok(), Reply::raw("<html>not found</html>", "text/html"), true},
        {"download fails", Reply::ok(), Reply::status(500), true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        clearToasts();
        auto* s = openProfile();
        QAbstractButton* avatar = meTab->topBut();
        // Lets the first downloads finish, so the colour read next is the settled one.
        processEvents(50);
        // Read from the screen, not assumed: the download answer set in one pass is still in force
        // when the next pass opens its profile.
        const QColor before = avatarColour(avatar);
        fake.clearRequests();
        fake.answer("app/file/upload_photo.json", c.upload);
        fake.answer("app/file/download", c.download);
        choosePhoto(s, PhotoItem::libraryPicture(picture(300, 300, Qt::darkYellow)));
        ASSERT_TRUE(waitForPath("app/file/upload_photo.json"));
        if (c.downloads)
            ASSERT_TRUE(waitForPath("app/file/download"));
        processEvents(100);
        // Compares both ways: no request after a refused upload, at least one after an accepted
        // one.
        EXPECT_EQ(fake.requestsTo("app/file/download").isEmpty(), !c.downloads);
        EXPECT_EQ(avatarColour(avatar), before);
        EXPECT_TRUE(toasts().isEmpty()) << qPrintable(toasts().join(","));
    }
}

TEST_F(ProfileTest, ALateUploadAnswerStillRefreshesTheAvatarAfterTheProfileWasLeft) {
    fake.answer("app/file/upload_photo.json", Reply::ok().held("upload"));
    QPointer<KVRMyInfoViewController> s = openProfile();
    QAbstractButton* avatar = meTab->topBut();
    // Waiting for both old downloads before clearing keeps a late one from passing for the
    // refresh.
    ASSERT_TRUE(waitForPath("app/file/download", 2));
    fake.clearRequests();
    fake.answer("app/file/download", Reply::raw(jpeg(picture(190, 190, Qt::darkMagenta)), "image/jpeg"));
    choosePhoto(s, PhotoItem::libraryPicture(picture(300, 300, Qt::darkYellow)));
    ASSERT_TRUE(waitForPath("app/file/upload_photo.json"));
    // The upload is still held, so the profile goes away with its request pending. The Me tab
    // stays in the stack, which keeps the avatar pointer valid.
    nav->popViewController(false);
    processEvents(20);
    ASSERT_TRUE(s.isNull());
    fake.release("upload");
    ASSERT_TRUE(waitForPath("app/file/download"));
    EXPECT_TRUE(waitUntil([&] { return near(avatarColour(avatar), QColor(Qt::darkMagenta)); }));
}

TEST_F(ProfileTest, AChosenFileThatIsNoPictureSendsNothing) {
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    // The name looks like a picture and the content isn't one, so the file can be chosen and fails
    // only when it is read.
    QFile f(folder.filePath("photo.jpg"));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("this is text, not a picture");
    f.close();
    // Has to be set before the row is tapped, since the dialog is expected to open in this folder.
    Settings::setOverride(QString::fromLatin1(Settings::PhotosFolder), folder.path());
    auto* s = openProfile();
    // Without this wait, the colour kept for comparison might be the one from before the photo was
    // loaded.
    ASSERT_TRUE(waitUntil([&] { return near(pixelAt(s->headImageView(), QPoint(30, 30)), QColor(Qt::darkCyan)); }))
        << "the profile shows the cached head photo";
    const QColor before = pixelAt(s->headImageView(), QPoint(30, 30));
    tapRow(s, 101);
    processEvents(20);
    QFileDialog* dialog = s->cameraVc() ? s->cameraVc()->libraryDialog() : nullptr;
    ASSERT_NE(dialog, nullptr) << "no camera here: straight to the library";
    // Canonical paths, because a temporary folder may be reached through a symbolic link.
    EXPECT_EQ(QDir(dialog->directory()).canonicalPath(), QDir(folder.path()).canonicalPath());
    // The object name Qt gives the file name field in its own, non-native dialog.
    setText(dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit")), "photo.jpg");
    auto* buttons = dialog->findChild<QDialogButtonBox*>();
    // Open is enabled only once the dialog accepts the typed name, and a click before that would
    // do nothing.
    ASSERT_TRUE(waitUntil([&] { return buttons->button(QDialogButtonBox::Open)->isEnabled(); }));
    click(buttons->button(QDialogButtonBox::Open));
    EXPECT_TRUE(toasted("无法读取该图片"));
    // Time for an upload to be sent by mistake, so that the empty list below means something.
    processEvents(100);
    EXPECT_TRUE(fake.requestsTo("app/file/upload_photo.json").isEmpty());
    EXPECT_EQ(pixelAt(s->headImageView(), QPoint(30, 30)), before);
}

} // namespace
