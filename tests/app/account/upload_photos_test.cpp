// Identity photos: choosing pictures through the photo picker, the submit
// checks, the three JPEG parts on the wire and what each variant does after.
#include <gtest/gtest.h>

#include <QBuffer>
#include <QImageReader>

#include "AccountScreens.h"
#include "app/account/KVRSetUpLoadViewController.h"
#include "app/KVRTabBarController.h"
#include "app/account/KVRUpLoadViewController.h"
#include "platform/PhotoPicker.h"

using namespace kvr;
using namespace kvr::test;
using Reply = kvr::test::Answer;

namespace {

const char* const kViews[3] = {"cardImgView1", "cardImgView2", "driversImgView"};

// Runs both photo screens through the real button and picker path, with made-up pictures in place
// of a library or camera. The helpers are templates because the registration and profile screens
// are separate types offering the same cameraVc and button names. A test chooses its pictures,
// submits, and then looks at the toasts, the recorded upload and the screen on top.
class UploadPhotosTest : public AccountScreenTest {
protected:
    // Taps the picture's button and hands the item to the picker the screen opened.
    template <class Screen>
    void choose(Screen* s, int index, const PhotoItem& item) {
        // The index counts from 0 while the button names count from 1, so index 2 taps uploadImg3.
        click(byName<Button>(QStringLiteral("uploadImg%1").arg(index + 1), s));
        // The picker is fetched after the tap, because the tap is what opens it. A null picker
        // ends this helper only, and the test goes on.
        PhotoPicker* picker = s->cameraVc();
        ASSERT_NE(picker, nullptr);
        EXPECT_EQ(picker->maximumNumberOfSelection(), 1);
        picker->deliver({item});
        processEvents(5);
    }
    template <class Screen>
    void chooseAll(Screen* s) {
        // The three pictures differ in size and colour, so a part sent in the wrong place shows
        // up. The camera shot is fitted into 750 by 1334 with its shape kept: the width allows a
        // factor of 0.625, the height about 0.83, and the smaller one turns 1200 by 1600 into 750
        // by 1000.
        choose(s, 0, PhotoItem::libraryPicture(picture(800, 500, Qt::red)));
        choose(s, 1, PhotoItem::cameraShot(picture(1200, 1600, Qt::green), QSize(750, 1334)));
        choose(s, 2, PhotoItem::libraryPicture(picture(640, 480, Qt::blue)));
    }
};

// The checks stop at the first gap: with all three pictures missing, only the front of the
// identity card is named.
TEST_F(UploadPhotosTest, MissingPicturesAreNamedInOrder) {
    const struct {
        bool front, back, licence;
        const char* toast;
    } cases[] = {
        {false, false, false, "请添加身份证正面"},
        {false, true, true, "请添加身份证正面"},
        {true, false, true, "请添加身份证反面"},
        {true, true, false, "请添加驾驶证"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.toast);
        // Each row gets a new screen, so pictures chosen for an earlier row cannot fill a gap in
        // this one.
        auto* s = pushOnLoginStack(new KVRUpLoadViewController);
        const bool chosen[3] = {c.front, c.back, c.licence};
        for (int i = 0; i < 3; ++i)
            if (chosen[i])
                choose(s, i, PhotoItem::libraryPicture(picture(100, 80, Qt::gray)));
        clearToasts();
        click(button("下一步"));
        processEvents(20);
        EXPECT_EQ(toasts(), QStringList{c.toast});
    }
    EXPECT_TRUE(fake.requestsTo("app/file/upload.json").isEmpty());
}

TEST_F(UploadPhotosTest, PickedPicturesShowTheirThumbnailsAndALaterChoiceWins) {
    auto* s = pushOnLoginStack(new KVRUpLoadViewController);
    auto* view = byName<ImageView>("cardImgView1", s);
    EXPECT_EQ(view->imageName(), "Sign_tu1");
    choose(s, 0, PhotoItem::libraryPicture(picture(300, 200, Qt::red)));
    // The second picture differs in size and colour, so both the kept image and the thumbnail show
    // which choice won.
    choose(s, 0, PhotoItem::libraryPicture(picture(400, 300, Qt::blue)));
    EXPECT_EQ(s->cardImg1().size(), QSize(400, 300));
    EXPECT_EQ(s->cardImg1().pixelColor(0, 0), QColor(Qt::blue));
    EXPECT_EQ(view->image().toImage().pixelColor(5, 5), QColor(Qt::blue));
    EXPECT_EQ(view->image().size(), QSize(150, 150)) << "the view shows the thumbnail";

    // A camera shot gives its full-screen image; a picker that hands back nothing changes nothing.
    choose(s, 1, PhotoItem::cameraShot(picture(1500, 2000, Qt::green), QSize(750, 1334)));
    EXPECT_EQ(s->cardImg2().size(), QSize(750, 1000));
    // Opens the picker again and leaves it without a choice; the shot taken before must survive.
    click(byName<Button>("uploadImg2", s));
    s->cameraVc()->cancel();
    processEvents(5);
    EXPECT_EQ(s->cardImg2().size(), QSize(750, 1000));
}

TEST_F(UploadPhotosTest, ThreeJpegPartsUnscaledWithTheSessionParts) {
    // The member id and token expected among the form fields come from this session.
    signIn();
    fake.answer("app/file/upload.json", Reply::ok(QJsonObject(), "已提交"));
    auto* s = pushOnLoginStack(new KVRUpLoadViewController);
    chooseAll(s);
    // Taken now: a success answer replaces the root, and the screen with it.
    const QImage sources[3] = {s->cardImg1(), s->cardImg2(), s->drivImg()};
    click(button("下一步"));
    ASSERT_TRUE(waitForPath("app/file/upload.json"));
    const RecordedRequest r = fake.requestsTo("app/file/upload.json").first();
    EXPECT_EQ(r.form.value("memberSysId"), "S200");
    EXPECT_EQ(r.form.value("pkCode"), "TOKEN-1");
    EXPECT_EQ(r.form.value("version"), "1.0");
    ASSERT_EQ(r.parts.size(), 3);
    const char* names[3] = {"imgIdFront", "imgIdBack", "imgDriver"};
    const QSize sizes[3] = {QSize(800, 500), QSize(750, 1000), QSize(640, 480)};
    // Name, type and content are checked apart: a part is called .png and declared image/png,
    // while its bytes are JPEG.
    for (int i = 0; i < 3; ++i) {
        const RecordedPart& p = r.parts[i];
        SCOPED_TRACE(names[i]);
        EXPECT_EQ(p.name, names[i]);
        EXPECT_EQ(p.fileName, QString(names[i]) + ".png");
        EXPECT_EQ(p.contentType, "image/png");
        // QBuffer wants a pointer it could write through, but the reader only reads here, so the
        // recorded part is not changed. The reader has no file name to go by and finds the format
        // from the bytes.
        QBuffer buf(const_cast<QByteArray*>(&p.data));
        EXPECT_EQ(QImageReader(&buf).format(), "jpeg");
        const QImage decoded = QImage::fromData(p.data, "JPG");
        EXPECT_EQ(decoded.size(), sizes[i]);
        // Quality 0.11: the bytes are what that quality gives, not those of 0.1.
        QByteArray q11, q10;
        QBuffer b11(&q11), b10(&q10);
        // The expected bytes are made here by the same encoder, so the test does not depend on how
        // a given Qt build compresses. The second encoding, at 10, proves that the two qualities
        // can be told apart for this picture.
        sources[i].save(&b11, "JPG", 11);
        sources[i].save(&b10, "JPG", 10);
        EXPECT_EQ(p.data, q11);
        EXPECT_NE(p.data, q10);
    }
}

TEST_F(UploadPhotosTest, RegistrationVariantEntersTheShellWithTwoToasts) {
    signIn();
    fake.answer("app/file/upload.json", Reply::ok(QJsonObject(), "资料已提交"));
    auto* s = pushOnLoginStack(new KVRUpLoadViewController);
    chooseAll(s);
    click(button("下一步"));
    ASSERT_TRUE(waitUntil([&] { return qobject_cast<KVRTabBarController*>(window()->rootViewController()); }));
    // The order matters: the screen's own text comes first, then the message from the server.
    EXPECT_EQ(toasts(), (QStringList{"上传成功，请等待审核！", "资料已提交"}));
}

TEST_F(UploadPhotosTest, RegistrationVariantFailureShowsTheMessageAndStays) {
    signIn();
    fake.answer("app/file/upload.json", Reply::fail("图片太大"));
    auto* s = pushOnLoginStack(new KVRUpLoadViewController);
    chooseAll(s);
    click(button("下一步"));
    EXPECT_TRUE(toasted("图片太大"));
    EXPECT_EQ(nav->topViewController(), s);
}

TEST_F(UploadPhotosTest, ProfileVariantPopsOnSuccessAndIsSilentOnFailure) {
    signIn();
    // The first submit gets the queued refusal, the second the standing success.
    fake.queue("app/file/upload.json", Reply::fail("图片太大"));
    fake.answer("app/file/upload.json", Reply::ok(QJsonObject(), "资料已提交"));
    auto* s = pushOnLoginStack(new KVRSetUpLoadViewController);
    EXPECT_TRUE(byText("提交", s));
    chooseAll(s);
    click(button("提交"));
    ASSERT_TRUE(waitForPath("app/file/upload.json"));
    // Silence can only be judged after the answer has had time to be handled, so the test waits
    // before it looks at the toasts.
    processEvents(100);
    EXPECT_TRUE(toasts().isEmpty()) << qPrintable(toasts().join(","));
    EXPECT_EQ(nav->topViewController(), s);
    EXPECT_FALSE(s->drivImg().isNull()) << "the pictures stay for another try";

    // The second try chooses nothing again; it works only because the refused upload left the
    // pictures in place.
    click(button("提交"));
    // From here on s is only compared as a pointer, never followed, as the pop may have ended the
    // screen. The toast is the screen's own, without the server's message.
    ASSERT_TRUE(waitUntil([&] { return nav->topViewController() != s; }));
    EXPECT_EQ(toasts(), QStringList{"上传成功，请等待审核"});
}

} // namespace
