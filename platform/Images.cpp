#include "platform/Images.h"

#include <QFile>
#include <QGuiApplication>
#include <QHash>
#include <QPainter>
#include <QSvgRenderer>

namespace kvr {

namespace {
QString pathOf(const QString& name) {
    for (const char* ext : {".svg", ".png", ".jpg"}) {
        const QString p = QStringLiteral(":/images/") + name + QLatin1String(ext);
        if (QFile::exists(p))
            return p;
    }
    return {};
}
} // namespace

bool Images::exists(const QString& name) {
    return !pathOf(name).isEmpty();
}

QPixmap Images::named(const QString& name) {
    static QHash<QString, QPixmap> cache;
    if (auto it = cache.constFind(name); it != cache.constEnd())
        return *it;
    const QString path = pathOf(name);
    QPixmap pm;
    if (path.endsWith(QLatin1String(".svg"))) {
        QSvgRenderer svg(path);
        const qreal dpr = qApp ? qApp->devicePixelRatio() : 1.0;
        const QSize size = svg.defaultSize();
        pm = QPixmap(size * dpr);
        pm.fill(Qt::transparent);
        QPainter p(&pm);
        svg.render(&p);
        p.end();
        pm.setDevicePixelRatio(dpr);
    } else if (!path.isEmpty()) {
        pm.load(path);
    }
    cache.insert(name, pm);
    return pm;
}

} // namespace kvr
