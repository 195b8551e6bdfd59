/*
 * Holds the cars and stations in memory and answers the two list requests from them. A fleet comes
 * either from sample data through load() or from generatedCars(), which places cars along the
 * loaded roads from a fixed random stream. Both list methods take the same path: readWindow()
 * checks position, radius and paging, the method filters its own records into Place copies, and
 * arrange() measures, sorts and cuts the page. Values that depend on the request, such as the
 * distance, go into those copies, so the stored records stay as loaded. Positions are parsed once,
 * when a fleet is built, and not per request.
 */
#include "tools/server/Fleet.h"

#include <QJsonArray>
#include <QRandomGenerator>
#include <QSet>
#include <algorithm>
#include <cmath>

#include "platform/Roads.h"
#include "tools/server/Piles.h"

namespace kvr::server {

// Both load() and generatedCars() build car records from this list, so a sample key that is absent
// here does not reach the record.
const QStringList kCarKeys = {"areaId",   "cardNum",      "electricity",      "gprsId",          "img",
                              "mileage",  "numberPlate",  "numberPlateColor", "pileId",          "registerDate",
                              "remark",   "terminalCode", "vehicleGroupId",   "vehicleModelsId", "vin",
                              "baiduLat", "baiduLng",     "address",          "distance",        "reViewValue",
                              "state"};

namespace {

// Names two things: the radius in a request and the measured distance in an answered record.
const QString kDistance = QStringLiteral("distance");

// The elements of sample[key] (none when it is missing), which must all be objects.
std::optional<QList<QJsonObject>> objectsOf(const QJsonObject& sample, const char* key, QString* error) {
    QList<QJsonObject> out;
    // A value that is not an array also reads as an empty list. The index in the error below
    // counts from 0.
    const QJsonArray list = sample.value(QLatin1String(key)).toArray();
    for (qsizetype i = 0; i < list.size(); ++i) {
        if (!list[i].isObject()) {
            *error = QStringLiteral("%1[%2] is not an object").arg(QLatin1String(key)).arg(i);
            return std::nullopt;
        }
        out.append(list[i].toObject());
    }
    return out;
}

// The part of a list request that both lists share: where the member is, how far to look
// and which page.
struct Window {
    // Empty when no position was sent and also for 0,0; arrange() measures only when it is set.
    std::optional<GeoCoord> from;
    // In metres, the limit itself included.
    std::optional<double> radius;
    bool unknownPosition = false; // 0,0: a client without a fix; no distances, ordered by plate
    bool paged = false;
    qint64 pageIndex = 1;
    // Read only when paged is set, and then at least 1, so arrange() can divide by it.
    qint64 pageSize = 0;
};

// Surrounding blanks are allowed: " 3 " gives 3. Empty text, "0", "1.5" and numbers too large for
// 64 bits give none.
std::optional<qint64> wholeNumberFromOne(const QString& text) {
    bool ok = false;
    const qint64 n = text.trimmed().toLongLong(&ok);
    if (!ok || n < 1)
        return std::nullopt;
    return n;
}

// Keys that are sent must read; a missing one means "not asked".
std::optional<Window> readWindow(const Call& c, QString* error) {
    Window w;
    const bool hasLng = c.params.contains(QStringLiteral("lng"));
    const bool hasLat = c.params.contains(QStringLiteral("lat"));
    // One key alone is enough to enter here, so half a position is checked and not silently
    // ignored.
    if (hasLng || hasLat) {
        w.from = parseGeoCoord(c.param(QStringLiteral("lat")), c.param(QStringLiteral("lng")));
        if (!w.from) {
            *error = QStringLiteral("经纬度参数无效：lng 和 lat 须同时给出，且为有效的经度和纬度数值");
            return std::nullopt;
        }
        if (w.from->lat == 0 && w.from->lng == 0) {
            // Without a start point arrange() neither measures nor applies a radius; the flag
            // still lets a request with a radius pass the check below.
            w.from.reset();
            w.unknownPosition = true;
        }
    }
    if (c.params.contains(kDistance)) {
        bool ok = false;
        const double r = c.param(kDistance).trimmed().toDouble(&ok);
        if (!ok || !std::isfinite(r) || r < 0) {
            *error = QStringLiteral("距离参数无效：distance 须为不小于 0 的米数");
            return std::nullopt;
        }
        // Relies on the position having been read above, so this block must stay after it.
        if (!w.from && !w.unknownPosition) {
            *error = QStringLiteral("按距离筛选需要经纬度：请同时给出 lng 和 lat");
            return std::nullopt;
        }
        w.radius = r;
    }
    const QString paging = c.param(QStringLiteral("paging"));
    // With "1" both the index and the size must be sent and valid. Without paging, or with "2",
    // they are not even read.
    if (paging == QLatin1String("1")) {
        const auto index = wholeNumberFromOne(c.param(QStringLiteral("pageIndex")));
        if (!index) {
            *error = QStringLiteral("页码参数无效：pageIndex 须为从 1 开始的整数");
            return std::nullopt;
        }
        const auto size = wholeNumberFromOne(c.param(QStringLiteral("pageSize")));
        if (!size) {
            *error = QStringLiteral("每页条数参数无效：pageSize 须为不小于 1 的整数");
            return std::nullopt;
        }
        w.paged = true;
        w.pageIndex = *index;
        w.pageSize = *size;
    } else if (!paging.isEmpty() && paging != QLatin1String("2")) {
        *error = QStringLiteral("分页参数无效：paging 须为 1（分页）或 2（全部）");
        return std::nullopt;
    }
    return w;
}

// One candidate for a list, car or station alike, with its own copy of the record.
struct Place {
    QJsonObject record;
    std::optional<GeoCoord> position;
};

// Fills in the distances, keeps the places within the radius, nearest first (places without a
// position last, in their own order), and cuts out the page.
QJsonArray arrange(const QList<Place>& places, const Window& w) {
    struct Measured {
        // Points into the caller's list, which must stay unchanged until the page is built.
        const Place* place;
        std::optional<double> metres;
    };
    QList<Measured> kept;
    kept.reserve(places.size());
    for (const Place& p : places) {
        std::optional<double> m;
        if (w.from && p.position)
            m = metresBetween(*w.from, *p.position);
        // With a start point and a radius, a place without a position is dropped, since it cannot
        // be shown to lie inside. With a start point alone it is kept and sorted last.
        if (w.radius && w.from && !(m && *m <= *w.radius))
            continue;
        kept.append({&p, m});
    }
    if (w.from) {
        // Two places without a distance compare as equal, which keeps the ordering valid and, with
        // the stable sort, leaves them in their stored order.
        std::stable_sort(kept.begin(), kept.end(), [](const Measured& a, const Measured& b) {
            if (a.metres && b.metres)
                return *a.metres < *b.metres;
            return a.metres.has_value() && !b.metres.has_value();
        });
    } else if (w.unknownPosition) {
        // Records without a plate compare as empty text and so keep their order among themselves.
        std::stable_sort(kept.begin(), kept.end(), [](const Measured& a, const Measured& b) {
            return a.place->record.value(QStringLiteral("numberPlate")).toString()
                   < b.place->record.value(QStringLiteral("numberPlate")).toString();
        });
    }
    qint64 first = 0, end = kept.size();
    if (w.paged) {
        // Far pages are empty; the page index may be any size without overflowing.
        const qint64 pages = end / w.pageSize + (end % w.pageSize ? 1 : 0);
        // With 25 places and size 10 there are 3 pages: page 3 starts at 20 and ends at 25, page 4
        // starts at 25 and is empty. The index is compared before it is multiplied, so a huge one
        // cannot overflow.
        first = w.pageIndex - 1 < pages ? (w.pageIndex - 1) * w.pageSize : end;
        // The size is capped at the number of places first, so that adding a huge page size to
        // first cannot overflow either.
        end = std::min(end, first + std::min(w.pageSize, end));
    }
    QJsonArray out;
    for (qint64 i = first; i < end; ++i) {
        QJsonObject r = kept[i].place->record;
        // Whole metres as text, or empty text when nothing was measured; the key is present either
        // way.
        r.insert(kDistance, kept[i].metres ? QString::number(std::llround(*kept[i].metres)) : QString());
        out.append(r);
    }
    return out;
}

Reply listReply(const QJsonArray& list) {
    return Reply::ok(QJsonObject{{QStringLiteral("list"), list}});
}

// Empty wanted text matches every record. Otherwise any part of the value may match, and a record
// without the key does not.
bool containsText(const QJsonObject& record, const QString& key, const QString& wanted) {
    return wanted.isEmpty() || record.value(key).toString().contains(wanted, Qt::CaseInsensitive);
}

// Expects texts: toString() turns a JSON number into an empty string, so load() converts the
// values before it calls this.
std::optional<GeoCoord> positionOf(const QJsonObject& record, const char* latKey, const char* lngKey) {
    return parseGeoCoord(record.value(QLatin1String(latKey)).toString(),
                         record.value(QLatin1String(lngKey)).toString());
}

// The district's streets as one line: each segment with the length of the streets before it.
struct Street {
    struct Segment {
        // Points into roads, which must not change once the segments are built.
        const Road* road;
        GeoCoord a, b;
        double start;     // metres of all streets before this segment
        double alongRoad; // metres of its own road before it
        double length;
    };
    QList<Road> roads;
    QList<Segment> segments;
    double total = 0;

    // A road of 40 m and 60 m pieces followed by one of 50 m gives starts 0, 40, 100, distances
    // along the road 0, 40, 0, and a total of 150. A road with fewer than two points adds no
    // segment.
    Street() : roads(loadRoads(QStringLiteral(":/kvr-server/map/roads.geojson"))) {
        for (const Road& road : roads) {
            double along = 0;
            for (qsizetype i = 0; i + 1 < road.points.size(); ++i) {
                const double len = metresBetween(road.points[i], road.points[i + 1]);
                segments.append({&road, road.points[i], road.points[i + 1], total, along, len});
                total += len;
                along += len;
            }
        }
    }
};

// The roads are loaded on the first call and kept until the program ends, so later fleets reuse
// them and the segments' road pointers stay valid.
const Street& street() {
    static const Street s;
    return s;
}

} // namespace

QList<FleetCar> generatedCars(int count) {
    const Street& s = street();
    QList<FleetCar> cars;
    // The segment search below steps back one element and needs at least one segment.
    if (s.segments.isEmpty() || count <= 0)
        return cars;
    cars.reserve(count);
    // Per car a fixed number of draws from one stream: car i is the same whatever the count.
    QRandomGenerator rng(20161217u);
    static const char* const kStates[] = {"0", "1", "2", "3", "4", "5", "6"};
    // Matches kStates by position. The shares must add up to 100, or the walk that uses them could
    // run past the end.
    static const int kStateShare[] = {50, 12, 8, 6, 8, 6, 10}; // percent
    static const char* const kRatings[] = {"0", "3", "3.5", "4", "4.2", "4.5", "4.8", "5"};
    struct Model {
        const char* id;
        int rangeKm;
    };
    static const Model kModels[] = {{"1", 120}, {"2", 160}, {"3", 150}};
    for (int i = 0; i < count; ++i) {
        // Every draw is made here, in this order and whatever the values are. Adding, removing or
        // swapping one changes the generated cars.
        const double at = rng.generateDouble() * s.total;
        int roll = int(rng.bounded(100));
        const int electricity = 5 + int(rng.bounded(96));
        const char* rating = kRatings[rng.bounded(int(std::size(kRatings)))];
        const Model& model = kModels[rng.bounded(int(std::size(kModels)))];

        // Finds the last segment that starts at or before the drawn point. With starts 0, 40 and
        // 100, a draw of 70 takes the second one. The first start is 0, so stepping back stays
        // inside the list.
        const auto seg = std::upper_bound(s.segments.begin(), s.segments.end(), at,
                                          [](double v, const Street::Segment& g) { return v < g.start; })
                         - 1;
        // The share of the segment already covered: 70 in a segment from 40 to 100 gives 0.5. A
        // segment of no length would divide by zero and uses its first point.
        const double t = seg->length > 0 ? std::clamp((at - seg->start) / seg->length, 0.0, 1.0) : 0.0;
        const GeoCoord p{seg->a.lat + (seg->b.lat - seg->a.lat) * t, seg->a.lng + (seg->b.lng - seg->a.lng) * t};
        int stateIndex = 0;
        // Takes off one share after another until the roll fits: 65 becomes 15, then 3, which is
        // below 8, so the state is "2".
        while (roll >= kStateShare[stateIndex])
            roll -= kStateShare[stateIndex++];
        const QString state = QLatin1String(kStates[stateIndex]);
        // A new number every 30 m along the car's own road, odd ones only: 95 m gives 3 * 2 + 1 =
        // 7.
        const int houseNumber = int((seg->alongRoad + seg->length * t) / 30) * 2 + 1;

        FleetCar car;
        car.position = p;
        QJsonObject& r = car.record;
        // Gives the record every key first; those not set below, such as img and pileId, stay
        // empty texts.
        for (const QString& k : kCarKeys)
            r.insert(k, QString());
        r.insert(QStringLiteral("areaId"), QStringLiteral("320106"));
        r.insert(QStringLiteral("cardNum"), QStringLiteral("8986%1").arg(32000000 + i, 12, 10, QLatin1Char('0')));
        r.insert(QStringLiteral("electricity"), QString::number(electricity));
        r.insert(QStringLiteral("gprsId"), QStringLiteral("G%1").arg(i + 1, 6, 10, QLatin1Char('0')));
        // Range left at this charge, in whole kilometres rounded down: 150 at 47 percent gives 70.
        r.insert(QStringLiteral("mileage"), QString::number(model.rangeKm * electricity / 100));
        r.insert(QStringLiteral("numberPlate"), QStringLiteral("苏A·G%1").arg(i, 5, 10, QLatin1Char('0')));
        r.insert(QStringLiteral("numberPlateColor"), QStringLiteral("绿"));
        r.insert(QStringLiteral("registerDate"), QStringLiteral("2016-06-01"));
        r.insert(QStringLiteral("terminalCode"), QStringLiteral("T%1").arg(300000 + i, 7, 10, QLatin1Char('0')));
        r.insert(QStringLiteral("vehicleGroupId"), QStringLiteral("1"));
        r.insert(QStringLiteral("vehicleModelsId"), QLatin1String(model.id));
        // The index keeps the VIN unique within the fleet, and the nine padded digits make it 17
        // characters long.
        r.insert(QStringLiteral("vin"), QStringLiteral("LKVRG16E%1").arg(i, 9, 10, QLatin1Char('0')));
        r.insert(QStringLiteral("baiduLat"), QString::number(p.lat, 'f', 6));
        r.insert(QStringLiteral("baiduLng"), QString::number(p.lng, 'f', 6));
        r.insert(QStringLiteral("address"), QStringLiteral("南京市鼓楼区%1%2号").arg(seg->road->name).arg(houseNumber));
        r.insert(QStringLiteral("reViewValue"), QLatin1String(rating));
        r.insert(QStringLiteral("state"), state);
        cars.append(car);
    }
    return cars;
}

bool Fleet::load(const QJsonObject& sample, QString* error) {
    // Both lists are read before either is checked, so when both are bad the error names the cars.
    const auto stationList = objectsOf(sample, "stations", error);
    const auto carList = objectsOf(sample, "cars", error);
    if (!stationList || !carList)
        return false;

    QList<FleetStation> stations;
    QSet<QString> stationIds;
    for (const QJsonObject& src : *stationList) {
        FleetStation st;
        for (auto it = src.begin(); it != src.end(); ++it)
            st.record.insert(it.key(), valueText(it.value()));
        // The first two are worked out per request, and the piles are kept beside the record, so
        // none of them may linger here as sample text.
        st.record.remove(kDistance);
        st.record.remove(QStringLiteral("rentVehicleNum"));
        st.record.remove(QStringLiteral("piles"));
        // Takes the piles from src, because the record's copy had been turned into text and is now
        // removed.
        st.piles = stationPiles(st.record, src.value(QStringLiteral("piles")));
        if (src.value(QStringLiteral("piles")).isArray())
            countPiles(st);
        st.position = positionOf(st.record, "lat", "lng");
        // Stations must be read before the cars, whose station ids are checked against this set.
        stationIds.insert(st.id());
        stations.append(st);
    }

    QList<FleetCar> cars;
    for (qsizetype i = 0; i < carList->size(); ++i) {
        const QJsonObject& src = carList->at(i);
        FleetCar car;
        for (const QString& k : kCarKeys)
            car.record.insert(k, k == kDistance ? QString() : valueText(src.value(k)));
        // Kept beside the record, so the car list can filter by it without sending it.
        car.stationId = valueText(src.value(QStringLiteral("stationId")));
        if (!car.stationId.isEmpty() && !stationIds.contains(car.stationId)) {
            *error = QStringLiteral("cars[%1] stands at station %2, which is not listed").arg(i).arg(car.stationId);
            return false;
        }
        car.position = positionOf(car.record, "baiduLat", "baiduLng");
        cars.append(car);
    }
    // Nothing is stored until everything has been read, so a failed load leaves the previous fleet
    // in place. Pointers obtained from station() earlier must not be used after this.
    cars_ = cars;
    stations_ = stations;
    return true;
}

// Returns the stored station itself, so the caller's changes show in later lists. The first one
// wins when ids repeat; null when none matches.
FleetStation* Fleet::station(const QString& id) {
    for (FleetStation& st : stations_)
        if (st.id() == id)
            return &st;
    return nullptr;
}

// 40007: {state, numberPlate, stationId + isInStation, lng, lat, distance, paging...}
Reply Fleet::carList(const Call& c) const {
    QString error;
    const auto window = readWindow(c, &error);
    if (!window)
        return Reply::fail(error);
    const QString state = c.param(QStringLiteral("state"));
    const QString plate = c.param(QStringLiteral("numberPlate"));
    // Unless this is "1", a stationId that was sent has no effect.
    const bool inStation = c.param(QStringLiteral("isInStation")) == QLatin1String("1");
    const QString stationId = c.param(QStringLiteral("stationId"));
    if (inStation && stationId.isEmpty())
        return Reply::fail(QStringLiteral("站点参数无效：isInStation 为 1 时须给出 stationId"));

    QList<Place> places;
    for (const FleetCar& car : cars_) {
        // An empty filter lets every car through; the state must otherwise match exactly, while
        // the plate may match in part.
        if (!state.isEmpty() && car.record.value(QStringLiteral("state")).toString() != state)
            continue;
        if (!containsText(car.record, QStringLiteral("numberPlate"), plate))
            continue;
        if (inStation && car.stationId != stationId)
            continue;
        places.append({car.record, car.position});
    }
    return listReply(arrange(places, *window));
}

// 40010: {name, lng, lat, distance, paging...}
Reply Fleet::stationList(const Call& c) const {
    QString error;
    const auto window = readWindow(c, &error);
    if (!window)
        return Reply::fail(error);
    const QString name = c.param(QStringLiteral("name"));

    // Counted anew for each request, because car states can change in between, and in one pass
    // over the cars instead of one per station.
    QHash<QString, int> idleCars;
    for (const FleetCar& car : cars_) {
        if (!car.stationId.isEmpty() && car.record.value(QStringLiteral("state")).toString() == QLatin1String("0"))
            ++idleCars[car.stationId];
    }
    QList<Place> places;
    for (const FleetStation& st : stations_) {
        if (!containsText(st.record, QStringLiteral("name"), name))
            continue;
        QJsonObject r = st.record;
        // value() gives 0 for a station without idle cars, so the count is then "0" and not
        // missing.
        r.insert(QStringLiteral("rentVehicleNum"), QString::number(idleCars.value(st.id())));
        places.append({r, st.position});
    }
    return listReply(arrange(places, *window));
}

} // namespace kvr::server
