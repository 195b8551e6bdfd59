// A few streets laid out in metres east and north of one corner, for route
// searches and guidance that can be reasoned about by hand:
//
//   (0,300) 北街 (200,300) 北街 (450,300)
//      |            ^               |
//     西巷        中巷 (one-way,   (unnamed)
//      |          northbound)       |
//   (0,0)   南街  (200,0)   南街  (450,0)
//
// and, apart from them, 曲街 from (0,600) east to (200,600) and on north to
// (200,800).
#pragma once
#include <QPointF>

#include "platform/Geo.h"
#include "platform/Roads.h"
#include "platform/RouteSearch.h"

#include <cmath>

namespace kvr::test {

inline GeoCoord at(double east, double north) {
    constexpr double kLat = 32.0, kLng = 118.0, kPerDegree = 111195.0;
    return {kLat + north / kPerDegree, kLng + east / (kPerDegree * std::cos(kLat * M_PI / 180))};
}

inline Road street(const QString& name, const QList<QPointF>& metres, bool oneway = false) {
    Road r;
    r.name = name;
    r.oneway = oneway;
    for (const QPointF& p : metres)
        r.points.append(at(p.x(), p.y()));
    return r;
}

inline QList<Road> fixtureStreets() {
    return {
        street(QStringLiteral("南街"), {{0, 0}, {200, 0}, {450, 0}}),
        street(QStringLiteral("北街"), {{0, 300}, {200, 300}, {450, 300}}),
        street(QStringLiteral("西巷"), {{0, 0}, {0, 300}}),
        street(QStringLiteral("中巷"), {{200, 0}, {200, 300}}, true),
        street(QString(), {{450, 0}, {450, 300}}),
        street(QStringLiteral("曲街"), {{0, 600}, {200, 600}, {200, 800}}),
    };
}

// Metres between two positions, for "about here" checks.
inline double apart(const GeoCoord& a, const GeoCoord& b) {
    return metresBetween(a, b);
}

} // namespace kvr::test
