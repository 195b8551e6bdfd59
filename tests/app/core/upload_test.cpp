// Picture uploads as multipart forms on the wire, and the head photo with
// its cache in the user defaults.
#include <gtest/gtest.h>

#include <QBuffer>
#include <QImage>

#include "ServiceTest.h"
#include "app/core/DataService.h"
#include "platform/ActivityOverlay.h"
#include "platform/UserDefaults.h"

using namespace kvr;
using namespace kvr::test;
using Reply = kvr::test::Answer;

namespace {

// Makes small pictures in memory, sends them through DataService to the fake server, and checks
// both the recorded requests and what the completions receive. Uploads go through the fixture's
// upload(), whose shared Done collects the outcome while the test waits. The head photo tests
// instead seed or read the user defaults entry under headKey(), because the cache decides whether
// a request is made and the download decides whether the cache stays.
QByteArray picture(const QColor& c, const char* format = "JPG", QSize size = QSize(8, 6)) {
    QImage img(size, QImage::Format_RGB32);
    // A new QImage has uninitialised pixels, so the fill is what gives the picture defined
    // content.
    img.fill(c);
    QByteArray bytes;
    QBuffer buf(&bytes);
    buf.open(QIODevice::WriteOnly);
    // The format must be named, since a buffer has no file suffix to derive it from.
    img.save(&buf, format);
    return bytes;
}

// Counting the calls, not just noting one, lets a test catch a completion that never runs as well
// as one that runs twice.
struct Done {
    int calls = 0;
    bool ok = false;
    QVariantMap answer;
};

class UploadTest : public ServiceTest {
protected:
    // The callback keeps its own share of the result, so it can still write there after the caller
    // has let go.
    std::shared_ptr<Done> upload(const FileParts& files, const char* path = DataService::UploadPath) {
        auto d = std::make_shared<Done>();
        DataService::uploadFiles(files, DataService::urlFor(path), [d](bool ok, const QVariantMap& a) {
            d->calls++;
            d->ok = ok;
            d->answer = a;
        });
        return d;
    }
    static QString headKey() { return QString::fromLatin1(UserDefaults::HeadImage); }
};

TEST_F(UploadTest, SendsTheSessionTextPartsAndOnePngPartPerPictureInOrder) {
    signIn();
    // The answer is held until release("up"), so the overlay and its text can be checked while the
    // upload is still running.
    fake.answer("app/file/upload.json", Reply::ok(QJsonObject{{"url", "a.png"}}).held("up"));
    const QByteArray front = picture(Qt::red), back = picture(Qt::blue);
    auto done = upload({{"imgIdFront", front}, {"imgIdBack", back}});
    ASSERT_TRUE(waitForPath("app/file/upload.json"));
    EXPECT_TRUE(ActivityOverlay::isVisible());
    EXPECT_EQ(ActivityOverlay::text(), "上传中...");
    fake.release("up");
    ASSERT_TRUE(waitUntil([&] { return done->calls == 1; }));
    EXPECT_FALSE(ActivityOverlay::isVisible());
    EXPECT_TRUE(done->ok);
    EXPECT_EQ(done->answer.value("data").toMap().value("url").toString(), "a.png");

    const RecordedRequest r = fake.requestsTo("app/file/upload.json").first();
    EXPECT_TRUE(r.contentType.startsWith("multipart/form-data"));
    EXPECT_EQ(r.form.value("memberSysId"), "S200");
    EXPECT_EQ(r.form.value("pkCode"), "TOKEN-1");
    EXPECT_EQ(r.form.value("version"), "1.0");
    EXPECT_FALSE(r.form.contains("data"));
    ASSERT_EQ(r.parts.size(), 2);
    EXPECT_EQ(r.parts[0].name, "imgIdFront");
    EXPECT_EQ(r.parts[0].fileName, "imgIdFront.png");
    EXPECT_EQ(r.parts[0].contentType, "image/png");
    // The picture's bytes must arrive exactly as they were handed over.
    EXPECT_EQ(r.parts[0].data, front);
    EXPECT_EQ(r.parts[1].name, "imgIdBack");
    EXPECT_EQ(r.parts[1].fileName, "imgIdBack.png");
    EXPECT_EQ(r.parts[1].data, back);
}

TEST_F(UploadTest, TheAnswerDecidesTheCompletion) {
    signIn();
    struct Case {
        Reply reply;
        int calls;
        bool ok;
        // Compared only when calls is not 0, so the expiry case leaves it empty.
        QString msg;
    };
    // An unknown state such as 7 counts as a failure but keeps its own message. Expiry is the one
    // case that must not complete.
    const QList<Case> cases = {{Reply::ok({}, "上传成功"), 1, true, "上传成功"},
                               {Reply::fail("文件太大"), 1, false, "文件太大"},
                               {Reply::json(QJsonObject{{"state", 7}, {"msg", "怪"}}), 1, false, "怪"},
                               {Reply::status(500), 1, false, "网络错误"},
                               {Reply::expired(), 0, false, ""}};
    for (int i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(i);
        fake.answer("app/file/upload_photo.json", cases[i].reply);
        auto done = upload({{"imgPhoto", picture(Qt::green)}}, DataService::UploadPhotoPath);
        // The fake server keeps the requests of earlier rounds, so round i has to wait for i + 1
        // of them.
        ASSERT_TRUE(waitForPath("app/file/upload_photo.json", i + 1));
        // This wait suits every case, because the expiry answer brings no completion to wait for.
        ASSERT_TRUE(waitUntil([] { return !ActivityOverlay::isVisible(); }));
        processEvents(50);
        EXPECT_EQ(done->calls, cases[i].calls);
        if (cases[i].calls) {
            EXPECT_EQ(done->ok, cases[i].ok);
            EXPECT_EQ(done->answer.value("msg").toString(), cases[i].msg);
        }
    }
    EXPECT_TRUE(app->userSession().has_value()) << "an upload's expiry answer leaves the session alone";
    EXPECT_TRUE(AlertView::visibleAlerts().isEmpty());
}

TEST_F(UploadTest, ACachedHeadPhotoIsGivenAtOnceWithoutARequest) {
    signIn();
    UserDefaults::setValue(headKey(), picture(Qt::red, "PNG"));
    QImage got;
    bool called = false;
    // With false as the last argument a cached photo is used; the tests below pass true to
    // download even though one is cached.
    DataService::getUserHeadImage(
        [&](const QImage& img) {
            called = true;
            got = img;
        },
        false);
    EXPECT_TRUE(called) << "before the call returns";
    EXPECT_EQ(got.size(), QSize(8, 6));
    processEvents(100);
    // Serving from the cache must not start a refresh in the background either.
    EXPECT_EQ(fake.count(), 0);
}

TEST_F(UploadTest, ADownloadedPhotoIsCachedAndGiven) {
    signIn();
    // The cache starts with a red picture, so finding the blue bytes afterwards proves that it was
    // replaced.
    UserDefaults::setValue(headKey(), picture(Qt::red));
    const QByteArray photo = picture(Qt::blue);
    fake.answer("app/file/download", Reply::raw(photo, "image/jpeg"));
    QImage got;
    DataService::getUserHeadImage([&](const QImage& img) { got = img; }, true);
    ASSERT_TRUE(waitUntil([&] { return !got.isNull(); }));
    // The bytes are stored as downloaded, not encoded again from the decoded image.
    EXPECT_EQ(UserDefaults::value(headKey()).toByteArray(), photo);
    EXPECT_FALSE(ActivityOverlay::isVisible());

    const RecordedRequest r = fake.requestsTo("app/file/download").first();
    EXPECT_EQ(r.form.value("memberSysId"), "S200");
    EXPECT_EQ(r.pkCode, "TOKEN-1");
    EXPECT_EQ(r.version, "1.0");
    EXPECT_EQ(r.json.value("memberId").toString(), "S200") << "the system id, not the member id";
    EXPECT_EQ(r.json.value("type").toString(), "photo");
}

TEST_F(UploadTest, DownloadsThatAreNotASmallPictureDropTheCache) {
    signIn();
    struct Case {
        const char* name;
        Reply reply;
        bool completes;
        QSize given; // the picture the completion gets; empty = a null image
    };
    // A small picture followed by padding still decodes, but is not kept.
    const QByteArray padded = picture(Qt::blue, "JPG", QSize(64, 64)) + QByteArray(3 * 1024 * 1024, '\0');
    // The last two pictures decode and are given, but break a limit for caching: 3 * 1024 * 1024
    // is 3145728 bytes of padding alone, over 2 MB, and 2049 is one pixel past 2048. The first
    // three cases never complete, while the json error completes with a null image.
    const QList<Case> cases = {
        {"offline", Reply::status(503), false, {}},
        {"empty body", Reply::raw("", "image/jpeg"), false, {}},
        {"refused type", Reply::raw(picture(Qt::blue), "application/octet-stream"), false, {}},
        {"json error", Reply::fail("无头像"), true, {}},
        {"padded past 2 MB", Reply::raw(padded, "image/jpeg"), true, QSize(64, 64)},
        {"wider than 2048", Reply::raw(picture(Qt::blue, "PNG", QSize(2049, 4)), "image/jpeg"), true, QSize(2049, 4)}};
    for (int i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(cases[i].name);
        // The cache is filled again each round; otherwise the wait for its removal would be over
        // before the download had an answer.
        UserDefaults::setValue(headKey(), picture(Qt::red));
        fake.answer("app/file/download", cases[i].reply);
        int calls = 0;
        // Starting from a 1 x 1 picture shows whether a null image was really given or got was
        // never touched.
        QImage got(1, 1, QImage::Format_RGB32);
        DataService::getUserHeadImage(
            [&](const QImage& img) {
                calls++;
                got = img;
            },
            true);
        ASSERT_TRUE(waitUntil([&] { return !UserDefaults::contains(headKey()); }));
        processEvents(50);
        EXPECT_EQ(calls, cases[i].completes ? 1 : 0);
        // A null QImage reports its size as 0 x 0, while the {} in the table is a default QSize of
        // -1 x -1, so null is mapped to QSize() before comparing.
        if (cases[i].completes)
            EXPECT_EQ(got.isNull() ? QSize() : got.size(), cases[i].given);
    }
    // Without a cache the next call downloads again.
    fake.answer("app/file/download", Reply::raw(picture(Qt::blue), "image/jpeg"));
    // The rounds above already left requests on this path, so only one beyond their number proves
    // a new download.
    const int before = fake.requestsTo("app/file/download").size();
    DataService::getUserHeadImage({}, false);
    ASSERT_TRUE(waitForPath("app/file/download", before + 1));
}

} // namespace
