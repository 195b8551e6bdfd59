/*
 * Looks up the application's pictures by name and keeps them as pixmaps, and separately crops
 * images to a size and encodes them as JPEG.
 */
#include "platform/Images.h"

#include <QBuffer>
#include <QFile>
#include <QGuiApplication>
#include <QHash>
#include <QImageWriter>
#include <QPainter>
#include <QSvgRenderer>

namespace kvr {

namespace {
QString pathOf(const QString& name) {
    // The first match wins, so an SVG hides a PNG or JPEG of the same name.
    for (const char* ext : {".svg", ".png", ".jpg"}) {
        const QString p = QStringLiteral(":/images/") + name + QLatin1String(ext);
        if (QFile::exists(p))
            return p;
    }
    return {};
}

std::function<void(const QString&)>& lookupWatcher() {
    static std::function<void(const QString&)> watcher;
    return watcher;
}
} // namespace

void Images::setLookupWatcher(std::function<void(const QString& name)> watcher) {
    lookupWatcher() = std::move(watcher);
}

bool Images::exists(const QString& name) {
    return !pathOf(name).isEmpty();
}

QPixmap Images::named(const QString& name) {
    // Comes before the cache lookup so that repeated requests are reported too.
    if (lookupWatcher())
        lookupWatcher()(name);
    static QHash<QString, QPixmap> cache;
    if (auto it = cache.constFind(name); it != cache.constEnd())
        return *it;
    const QString path = pathOf(name);
    QPixmap pm;
    if (path.endsWith(QLatin1String(".svg"))) {
        QSvgRenderer svg(path);
        const qreal dpr = qApp ? qApp->devicePixelRatio() : 1.0;
        const QSize size = svg.defaultSize();
        // A 24 by 24 SVG on a screen of scale 2 is drawn on 48 by 48 pixels; the ratio set
        // afterwards makes it count as 24 by 24 again.
        pm = QPixmap(size * dpr);
        pm.fill(Qt::transparent);
        QPainter p(&pm);
        svg.render(&p);
        p.end();
        pm.setDevicePixelRatio(dpr);
    } else if (!path.isEmpty()) {
        pm.load(path);
    }
    // An unknown name is stored as a null pixmap, so its files are not looked for again.
    cache.insert(name, pm);
    return pm;
}

QImage Images::fillCropped(const QImage& image, const QSize& target) {
    if (image.isNull() || target.isEmpty())
        return {};
    QImage out(target, QImage::Format_RGB32);
    // The format has no alpha, so transparent parts of the picture come out white.
    out.fill(Qt::white);
    QPainter p(&out);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    if (image.size() == target) {
        p.drawImage(QPoint(0, 0), image);
        return out;
    }
    // The larger ratio covers both sides. For 400 by 200 into 100 by 100 the ratios are 0.25 and
    // 0.5; 0.5 gives 200 by 100, and 50 is cut off left and right.
    const qreal factor = std::max(qreal(target.width()) / image.width(), qreal(target.height()) / image.height());
    const QSizeF drawn(image.width() * factor, image.height() * factor);
    // The overflow is split evenly, so the picture's centre stays in the middle.
    const QPointF origin((target.width() - drawn.width()) / 2, (target.height() - drawn.height()) / 2);
    p.drawImage(QRectF(origin, drawn), image);
    return out;
}

QByteArray Images::jpegData(const QImage& image, int quality) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "jpeg");
    writer.setQuality(quality);
    // A failed write returns nothing rather than the bytes written so far.
    if (image.isNull() || !writer.write(image))
        return {};
    return bytes;
}

} // namespace kvr
