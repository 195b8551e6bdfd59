#pragma once
#include <QString>
#include <optional>

namespace kvr {

// A position in decimal degrees, in the map's own coordinate system.
struct GeoCoord {
    double lat = 0;
    double lng = 0;
    friend bool operator==(const GeoCoord&, const GeoCoord&) = default;
};

// A Web-Mercator point of the whole world as the unit square: x grows east
// from 180° W, y grows south from about 85.05° N.
struct MapPoint {
    double x = 0;
    double y = 0;
    friend bool operator==(const MapPoint&, const MapPoint&) = default;
};

// How far Mercator reaches north and south; toMapPoint clamps to it.
inline constexpr double kMercatorMaxLat = 85.0511287798066;

MapPoint toMapPoint(const GeoCoord& c);
GeoCoord toGeoCoord(const MapPoint& p);

// Ground distance in metres along the great circle.
double metresBetween(const GeoCoord& a, const GeoCoord& b);
double metresBetween(const MapPoint& a, const MapPoint& b);

// A position from the server's `lat` and `lng` texts: both decimal numbers,
// finite, latitude within ±90 and longitude within ±180; anything else is none.
std::optional<GeoCoord> parseGeoCoord(const QString& lat, const QString& lng);

// Positions in the common coordinate system become map coordinates. The map
// here draws in the common system itself, so this is the identity; callers
// still go through it so that the conversion stays in one place.
GeoCoord commonToMap(const GeoCoord& common);

} // namespace kvr
