/*
 * Passes reading and making of codes on to the media module, giving a null result when there is
 * none, and maps a box on a preview back to the camera frame's pixels.
 */
#include "platform/QrCode.h"

#include "platform/Media.h"
#include "platform/media/MediaModule.h"

#include <algorithm>
#include <cmath>

namespace kvr::QrCode {

QString decode(const QImage& image) {
    return decodeIn(image, QRect());
}

QString decodeIn(const QImage& frame, const QRect& area) {
    const MediaModule* module = Media::module();
    return module ? module->readCode(frame, area) : QString();
}

QImage encode(const QString& text, int side) {
    const MediaModule* module = Media::module();
    return module ? module->makeCode(text, side) : QImage();
}

// Undoes the aspect-fill. A frame of 800x600 in a view of 600x1200 has scale 2 and dx -500, so a
// box at (100, 400) sized 300x300 becomes (300, 200) sized 150x150.
QRect frameArea(const QSize& frameSize, const QSize& viewSize, const QRect& box) {
    if (frameSize.isEmpty() || viewSize.isEmpty())
        return QRect();
    const qreal scale =
        std::max(qreal(viewSize.width()) / frameSize.width(), qreal(viewSize.height()) / frameSize.height());
    const qreal dx = (viewSize.width() - frameSize.width() * scale) / 2;
    const qreal dy = (viewSize.height() - frameSize.height() * scale) / 2;
    const QRectF r((box.x() - dx) / scale, (box.y() - dy) / scale, box.width() / scale, box.height() / scale);
    // Rounds outwards to whole pixels; the -1 is there because QRect's corner points are
    // inclusive.
    const QRect px(QPoint(int(std::floor(r.left())), int(std::floor(r.top()))),
                   QPoint(int(std::ceil(r.right())) - 1, int(std::ceil(r.bottom())) - 1));
    return px.intersected(QRect(QPoint(0, 0), frameSize));
}

} // namespace kvr::QrCode
