#pragma once
#include <QList>
#include <QString>

#include "platform/Geo.h"

namespace kvr {

// A street of the road file: a GeoJSON LineString with a `name`, traffic only
// in the direction of its points when `oneway` is true, and `kind` "main" for
// the wide ones.
struct Road {
    QString name;
    bool oneway = false;
    bool main = false;
    QList<GeoCoord> points;
};

// The shipped street map of the service's district (Qt resource).
QString defaultRoadFile();

// The roads of a GeoJSON FeatureCollection. Features that are not LineStrings
// with at least two readable positions are skipped; an unreadable file gives
// none (one log line).
QList<Road> loadRoads(const QString& path);

} // namespace kvr
