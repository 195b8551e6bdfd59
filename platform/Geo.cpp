/*
 * Converts between degrees and the Mercator unit square, measures ground distances on a sphere
 * with the haversine formula, and parses coordinates that arrive as text.
 */
#include "platform/Geo.h"

#include <QtMath>
#include <algorithm>
#include <cmath>

namespace kvr {
namespace {
constexpr double kEarthRadius = 6371008.8; // mean radius, metres
}

MapPoint toMapPoint(const GeoCoord& c) {
    // At a pole the sine is ±1 and the logarithm below has no finite value. Latitude 0, longitude
    // 0 becomes (0.5, 0.5).
    const double lat = std::clamp(c.lat, -kMercatorMaxLat, kMercatorMaxLat);
    const double s = std::sin(qDegreesToRadians(lat));
    return {(c.lng + 180.0) / 360.0, 0.5 - std::log((1 + s) / (1 - s)) / (4 * M_PI)};
}

GeoCoord toGeoCoord(const MapPoint& p) {
    const double n = M_PI * (1 - 2 * p.y);
    return {qRadiansToDegrees(std::atan(std::sinh(n))), p.x * 360.0 - 180.0};
}

double metresBetween(const GeoCoord& a, const GeoCoord& b) {
    const double p1 = qDegreesToRadians(a.lat), p2 = qDegreesToRadians(b.lat);
    const double dp = p2 - p1, dl = qDegreesToRadians(b.lng - a.lng);
    const double h =
        std::sin(dp / 2) * std::sin(dp / 2) + std::cos(p1) * std::cos(p2) * std::sin(dl / 2) * std::sin(dl / 2);
    // For nearly opposite points rounding can lift the root just above 1, where asin() gives NaN.
    return 2 * kEarthRadius * std::asin(std::min(1.0, std::sqrt(h)));
}

double metresBetween(const MapPoint& a, const MapPoint& b) {
    return metresBetween(toGeoCoord(a), toGeoCoord(b));
}

std::optional<GeoCoord> parseGeoCoord(const QString& lat, const QString& lng) {
    bool okLat = false, okLng = false;
    const double la = lat.trimmed().toDouble(&okLat);
    const double lo = lng.trimmed().toDouble(&okLng);
    if (!okLat || !okLng || !std::isfinite(la) || !std::isfinite(lo) || std::abs(la) > 90 || std::abs(lo) > 180)
        return std::nullopt;
    return GeoCoord{la, lo};
}

GeoCoord commonToMap(const GeoCoord& common) {
    return common;
}

} // namespace kvr
