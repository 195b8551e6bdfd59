// Camera frames and pictures with QR codes, for the scanner's tests.
#pragma once
#include <QImage>
#include <QPainter>
#include <QVideoFrame>
#include <QVideoFrameFormat>
#include <QVideoSink>
#include <cstring>
#include <optional>

#include "app/core/KVRScanBaseViewController.h"
#include "platform/QrCode.h"
#include "platform/QrScanner.h"

namespace kvr::test {

// A grey picture of `size` with the code of `text` (none when empty) drawn
// `side` pixels wide, centred at `centre`.
inline QImage pictureWithCode(const QString& text, const QSize& size = QSize(640, 480),
                              const QPoint& centre = QPoint(320, 240), int side = 200) {
    QImage img(size, QImage::Format_ARGB32);
    img.fill(QColor(150, 150, 150));
    if (!text.isEmpty()) {
        QPainter p(&img);
        const QImage code = QrCode::encode(text, side);
        p.drawImage(centre - QPoint(code.width() / 2, code.height() / 2), code);
    }
    return img;
}

// The picture as a camera frame (what the camera hands the video sink).
inline QVideoFrame frameOf(const QImage& picture) {
    const QImage img = picture.convertToFormat(QImage::Format_ARGB32);
    QVideoFrame frame(QVideoFrameFormat(img.size(), QVideoFrameFormat::Format_BGRA8888));
    if (!frame.map(QVideoFrame::WriteOnly))
        return QVideoFrame();
    for (int y = 0; y < img.height(); ++y)
        std::memcpy(frame.bits(0) + y * frame.bytesPerLine(0), img.constScanLine(y), size_t(img.width()) * 4);
    frame.unmap();
    return frame;
}

// The scanner's camera sees the code of `text` at that point of its screen
// (default: the middle of the box), in a frame as large as the screen.
inline void showToCamera(KVRScanBaseViewController* scan, const QString& text, std::optional<QPoint> at = {}) {
    const QRect box = scan->boxView()->geometry();
    qobject_cast<QVideoSink*>(scan->scanner()->videoSink())
        ->setVideoFrame(frameOf(pictureWithCode(text, scan->size(), at.value_or(box.center()), box.width() * 3 / 4)));
}

} // namespace kvr::test
