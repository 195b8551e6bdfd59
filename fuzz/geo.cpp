// Coordinates from the server: a position taken is finite and on the globe,
// and survives the map's projection.
#include "Fuzz.h"
#include "platform/Geo.h"

#include <cmath>

using namespace kvr;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // Splits at the first NUL; without one the second text is empty.
    const QList<QByteArray> p = fuzz::parts(data, size, 2);
    const auto c = parseGeoCoord(QString::fromUtf8(p[0]), QString::fromUtf8(p[1]));
    if (!c)
        return 0;
    FUZZ_CHECK(std::isfinite(c->lat) && std::isfinite(c->lng));
    FUZZ_CHECK(std::abs(c->lat) <= 90 && std::abs(c->lng) <= 180);
    const MapPoint m = toMapPoint(commonToMap(*c));
    FUZZ_CHECK(std::isfinite(m.x) && std::isfinite(m.y));
    const GeoCoord back = toGeoCoord(m);
    // Compared with the parsed position, not the commonToMap result, so that step and the
    // projection together may shift it by less than 1e-6 degrees.
    FUZZ_CHECK(std::abs(back.lng - c->lng) < 1e-6);
    // Mercator stretches without limit towards the poles, so latitude need only survive below the
    // cut-off.
    if (std::abs(c->lat) < kMercatorMaxLat)
        FUZZ_CHECK(std::abs(back.lat - c->lat) < 1e-6);
    const double metres = metresBetween(*c, GeoCoord{});
    // Half the Earth's circumference is about 2.0e7 m, the furthest two points can lie apart.
    FUZZ_CHECK(std::isfinite(metres) && metres >= 0 && metres <= 2.1e7);
    return 0;
}
