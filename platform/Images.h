#pragma once
#include <QImage>
#include <QPixmap>
#include <QString>
#include <functional>

namespace kvr {

// The application's own pictures, by name (":/images/<name>.svg" or ".png").
// SVGs are drawn at their own size in points, sharp at the screen's scale.
struct Images {
    static QPixmap named(const QString& name);
    static bool exists(const QString& name);
    // Called with every name asked of named(), found or not, so a census of
    // the screens can tell which pictures they use; empty to stop.
    static void setLookupWatcher(std::function<void(const QString& name)> watcher);

    // The picture scaled to cover the target and centred, what falls outside
    // cut off (fill, not fit); a picture of the target size is drawn as it is.
    // A null picture gives a null picture.
    static QImage fillCropped(const QImage& image, const QSize& target);
    // JPEG bytes at a quality from 0 to 100; empty when nothing could be written.
    static QByteArray jpegData(const QImage& image, int quality);
};

} // namespace kvr
