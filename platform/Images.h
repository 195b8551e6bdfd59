#pragma once
#include <QPixmap>
#include <QString>

namespace kvr {

// The application's own pictures, by name (":/images/<name>.svg" or ".png").
// SVGs are drawn at their own size in points, sharp at the screen's scale.
struct Images {
    static QPixmap named(const QString& name);
    static bool exists(const QString& name);
};

} // namespace kvr
