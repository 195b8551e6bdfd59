// The QR reader: codes read back, only inside the scan area, one delivery per
// scanner however many frames carry a code, and the camera-less machine.
#include <gtest/gtest.h>

#include <QSignalSpy>
#include <QVideoSink>

#include "QrFrames.h"
#include "Ui.h"
#include "platform/QrCode.h"
#include "platform/QrScanner.h"

using namespace kvr;
using namespace kvr::test;

TEST(QrCodeTest, TextsReadBackAsWritten) {
    // The samples cover plain letters, punctuation, a percent escape, Chinese and outer blanks.
    // The last one fails if the reader trims what it finds.
    for (const QString& text : {QStringLiteral("LVKVR2016A0000002"), QStringLiteral("101,P10103"),
                                QStringLiteral("https://example.com/a?b=c&d=%E4"), QStringLiteral("澜途达 欢迎您"),
                                QStringLiteral(" leading and trailing blanks ")}) {
        SCOPED_TRACE(text.toStdString());
        EXPECT_EQ(QrCode::decode(pictureWithCode(text)), text);
    }
}

TEST(QrCodeTest, PicturesWithoutAReadableCodeGiveNoText) {
    QImage half = pictureWithCode("LVKVR2016A0000002");
    half = half.copy(0, 0, 320, 480); // the code's left half only
    const struct {
        const char* what;
        QImage picture;
    } cases[] = {
        {"plain grey", pictureWithCode(QString())},
        {"null", QImage()},
        {"a few pixels", QImage(5, 5, QImage::Format_RGB32)},
        {"half a code", half},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // isNull is stricter than isEmpty: "no code found" must be a null string, and an empty but
        // non-null one would fail.
        EXPECT_TRUE(QrCode::decode(c.picture).isNull());
    }
}

TEST(QrCodeTest, OnlyTheAreaIsRead) {
    const QImage frame = pictureWithCode("LVKVR2016A0000002", QSize(640, 480), QPoint(120, 240), 180);
    EXPECT_EQ(QrCode::decodeIn(frame, QRect(0, 100, 260, 280)), "LVKVR2016A0000002");
    EXPECT_TRUE(QrCode::decodeIn(frame, QRect(300, 100, 320, 320)).isNull()) << "the code lies left of the area";
    // The area starts at x 700 while the frame ends at 640, so nothing is left to read. The result
    // is a null string, as for a picture without a code.
    EXPECT_TRUE(QrCode::decodeIn(frame, QRect(700, 0, 100, 100)).isNull()) << "an area off the frame";
}

// The frame is scaled to cover the view, centred, and the box is mapped back. In the tall view the
// scale is about 1.39, so the left edge is (56 + 257) / 1.39 = 225, the top 133 / 1.39 = 96 and
// the side 262 / 1.39 = 189. Boxes are cut at the frame: 600 + 100 ends at 640, leaving a width of
// 40.
TEST(QrCodeTest, TheBoxMapsOntoTheFilledFrame) {
    const struct {
        const char* what;
        QSize frame, view;
        QRect box, expected;
    } cases[] = {
        // 640x480 fills 375x667 at 667/480: 889 wide, 257 cut off at each side.
        {"tall view", {640, 480}, {375, 667}, {56, 133, 262, 262}, {225, 96, 189, 189}},
        {"same size", {375, 667}, {375, 667}, {56, 133, 262, 262}, {56, 133, 262, 262}},
        {"twice the view", {750, 1334}, {375, 667}, {10, 20, 30, 40}, {20, 40, 60, 80}},
        {"box partly off the frame", {640, 480}, {640, 480}, {600, 400, 100, 100}, {600, 400, 40, 80}},
        {"box wholly off the frame", {640, 480}, {640, 480}, {700, 0, 10, 10}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const QRect area = QrCode::frameArea(c.frame, c.view, c.box);
        // For a box off the frame only emptiness matters. Where the empty rectangle lies is not
        // part of the promise, so its edges are not compared.
        if (c.expected.isEmpty()) {
            EXPECT_TRUE(area.isEmpty());
            continue;
        }
        // Rounding outwards may add a pixel at an edge.
        EXPECT_LE(std::abs(area.left() - c.expected.left()), 1);
        EXPECT_LE(std::abs(area.top() - c.expected.top()), 1);
        EXPECT_LE(std::abs(area.right() - c.expected.right()), 1);
        EXPECT_LE(std::abs(area.bottom() - c.expected.bottom()), 1);
    }
}

namespace {

class QrScannerTest : public testing::Test {
protected:
    void SetUp() override { window(); }
    // Pictures enter through the scanner's video sink, so the tests take the path of video frames
    // without needing a camera.
    void feed(const QImage& picture) {
        qobject_cast<QVideoSink*>(scanner.videoSink())->setVideoFrame(frameOf(picture));
    }
    // Lets the worker finish what it was given.
    void settle() { processEvents(300); }
    // Each test gets its own scanner, which matters because a delivery stops it for good in these
    // tests.
    QrScanner scanner;
};

} // namespace

TEST_F(QrScannerTest, ACodeInsideTheBoxIsDeliveredOnceOutsideItNever) {
    // A 640x480 picture in a view of the same size; the box is its right half.
    scanner.setScanArea(QSize(640, 480), QRect(320, 0, 320, 480));
    QSignalSpy decoded(&scanner, &QrScanner::decoded);
    // The code is readable but lies in the left half, outside the box. The frame counts as read,
    // yet the scanner stays open, which the next frame relies on.
    feed(pictureWithCode("LKVRS16E000001018", QSize(640, 480), QPoint(160, 240)));
    settle();
    EXPECT_EQ(decoded.count(), 0) << "left of the box";
    EXPECT_EQ(scanner.framesRead(), 1);
    feed(pictureWithCode("LKVRS16E000001018", QSize(640, 480), QPoint(480, 240)));
    ASSERT_TRUE(waitUntil([&] { return decoded.count() == 1; }));
    EXPECT_EQ(decoded.first().first().toString(), "LKVRS16E000001018");
    EXPECT_TRUE(scanner.isStopped());
}

TEST_F(QrScannerTest, FramesWhileOneIsReadAreDroppedAndOnlyTheFirstTextCounts) {
    QSignalSpy decoded(&scanner, &QrScanner::decoded);
    // Both come before the worker can answer: the second is dropped.
    feed(pictureWithCode("LVKVR2016A0000002"));
    feed(pictureWithCode("LKVRS16E000001018"));
    // No events run between the two feeds, so the worker's answer can't have come back yet and the
    // second frame finds the scanner busy. The count covers frames accepted, not frames offered.
    EXPECT_EQ(scanner.framesRead(), 1);
    ASSERT_TRUE(waitUntil([&] { return decoded.count() == 1; }));
    // This code differs from the delivered one, so a second delivery would show both in the count
    // and in the text.
    feed(pictureWithCode("LKVRS16E000001018"));
    settle();
    EXPECT_EQ(decoded.count(), 1);
    EXPECT_EQ(decoded.first().first().toString(), "LVKVR2016A0000002");
    EXPECT_EQ(scanner.framesRead(), 1) << "nothing is read after the delivery";
}

TEST_F(QrScannerTest, AStoppedScannerDeliversNothingEvenForAFrameInFlight) {
    QSignalSpy decoded(&scanner, &QrScanner::decoded);
    feed(pictureWithCode("LVKVR2016A0000002"));
    // The frame has already been handed over when stop is called. Its result may still arrive
    // while events are processed and has to be thrown away then.
    scanner.stop();
    settle();
    EXPECT_EQ(decoded.count(), 0);
}

TEST_F(QrScannerTest, WithoutACameraItSaysSoAndTheTorchSetsNothing) {
    if (QrScanner::hasCamera())
        GTEST_SKIP() << "this machine has a camera";
    // The spy is in place before start, and the count is still zero right after it. Callers may
    // therefore connect and start in one go and hear about the missing camera on a later turn.
    QSignalSpy unavailable(&scanner, &QrScanner::unavailable);
    scanner.start();
    EXPECT_EQ(unavailable.count(), 0) << "never inside start()";
    ASSERT_TRUE(waitUntil([&] { return unavailable.count() == 1; }));
    EXPECT_FALSE(scanner.hasTorch());
    EXPECT_FALSE(scanner.setTorch(true));
    EXPECT_FALSE(scanner.isCameraActive());
}
