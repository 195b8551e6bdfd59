/*
 * Turns a GeoJSON file into a flat list of polylines. A file that cannot be read or parsed is
 * logged and gives an empty list, while an unsuitable feature is dropped silently, so the rest of
 * the file still counts.
 */
#include "platform/Roads.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include "platform/Log.h"

namespace kvr {

QString defaultRoadFile() {
    return QStringLiteral(":/map/roads.geojson");
}

QList<Road> loadRoads(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) {
        qCWarning(lcApp).noquote() << "road file" << path << "cannot be read - plain map";
        return {};
    }
    QJsonParseError err;
    const QJsonDocument doc = QJsonDocument::fromJson(f.readAll(), &err);
    if (err.error != QJsonParseError::NoError || !doc.isObject()) {
        qCWarning(lcApp).noquote() << "road file" << path << "is not GeoJSON:" << err.errorString();
        return {};
    }
    QList<Road> roads;
    for (const QJsonValue& v : doc.object().value(QLatin1String("features")).toArray()) {
        const QJsonObject feature = v.toObject();
        const QJsonObject geometry = feature.value(QLatin1String("geometry")).toObject();
        // A missing geometry or type reads as an empty string and is skipped here too.
        if (geometry.value(QLatin1String("type")).toString() != QLatin1String("LineString"))
            continue;
        const QJsonObject props = feature.value(QLatin1String("properties")).toObject();
        Road road;
        road.name = props.value(QLatin1String("name")).toString();
        // Anything but a JSON boolean, such as the text "yes", reads as false.
        road.oneway = props.value(QLatin1String("oneway")).toBool();
        road.main = props.value(QLatin1String("kind")).toString() == QLatin1String("main");
        for (const QJsonValue& p : geometry.value(QLatin1String("coordinates")).toArray()) {
            const QJsonArray xy = p.toArray(); // GeoJSON order: longitude, latitude
            // Latitude goes first in GeoCoord, so the pair is swapped. A bad position is left out
            // alone, which joins its neighbours directly.
            if (xy.size() >= 2 && xy[0].isDouble() && xy[1].isDouble())
                road.points.append({xy[1].toDouble(), xy[0].toDouble()});
        }
        if (road.points.size() >= 2)
            roads.append(road);
    }
    return roads;
}

} // namespace kvr
