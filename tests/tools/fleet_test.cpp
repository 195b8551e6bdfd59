// kvr-server's cars (40007) and stations (40010): the sample fleet on the district's streets,
// filters, distances, pages, bad parameters, the members' card types and generated fleets.
#include <gtest/gtest.h>

#include <QJsonArray>
#include <QProcess>
#include <QRegularExpression>
#include <QSet>
#include <algorithm>
#include <cmath>
#include <functional>

#include "ProtocolServerFixture.h"
#include "platform/Roads.h"
#include "tools/server/Fleet.h"

using namespace kvr;
using namespace kvr::testtools;
using server::FleetCar;

namespace {

// Metres from p to the nearest street of the client's own road file.
double metresToStreet(const GeoCoord& p) {
    // Static, so the road file is read on the first call only. The tests call this function for
    // hundreds of positions.
    static const QList<Road> roads = loadRoads(defaultRoadFile());
    // Metres per degree at p, measured over a step of 0.001 degrees. Latitude and longitude need
    // their own scale because a degree of longitude gets shorter away from the equator. The flat
    // picture this gives holds near p, which is enough to find streets within a metre.
    const double perLat = metresBetween(p, {p.lat + 0.001, p.lng}) / 0.001;
    const double perLng = metresBetween(p, {p.lat, p.lng + 0.001}) / 0.001;
    // With no roads loaded the result stays infinite, so the callers' check for less than one
    // metre fails instead of passing unnoticed.
    double best = INFINITY;
    for (const Road& road : roads) {
        // Walks the pairs of neighbouring points. A road with no point or just one has no pair and
        // adds nothing.
        for (qsizetype i = 0; i + 1 < road.points.size(); ++i) {
            // From here on p is the origin and the unit is the metre: (ax, ay) is the start of the
            // segment and (dx, dy) the way to its end.
            const double ax = (road.points[i].lng - p.lng) * perLng, ay = (road.points[i].lat - p.lat) * perLat;
            const double dx = (road.points[i + 1].lng - p.lng) * perLng - ax;
            const double dy = (road.points[i + 1].lat - p.lat) * perLat - ay;
            const double len2 = dx * dx + dy * dy;
            // t is the place along the segment that is nearest to p, from 0 at its start to 1 at
            // its end. For a = (-3, 4) and d = (10, 0) it is 30 / 100 = 0.3, so the nearest point
            // is (0, 4), 4 metres away. The clamp keeps the point on the segment, and two equal
            // points give t = 0 instead of a division by zero.
            const double t = len2 > 0 ? std::clamp(-(ax * dx + ay * dy) / len2, 0.0, 1.0) : 0.0;
            best = std::min(best, std::hypot(ax + t * dx, ay + t * dy));
        }
    }
    return best;
}

// Checks the text, not the value: "32.066000" passes while "32.066" does not, although both are
// the same number.
bool hasSixDecimals(const QString& degrees) {
    static const QRegularExpression re(QStringLiteral("^-?\\d{1,3}\\.\\d{6}$"));
    return re.match(degrees).hasMatch();
}

// Keeps the order of the list, which the paging and filter tests compare. A record without the key
// gives an empty text, so the result has as many entries as the list.
QStringList column(const QJsonArray& list, const char* key) {
    QStringList out;
    for (const QJsonValue& v : list)
        out << v.toObject().value(QLatin1String(key)).toString();
    return out;
}

// As a set, so that a comparison finds missing and extra keys whatever their order.
QSet<QString> keySet(const QJsonObject& o) {
    const QStringList keys = o.keys();
    return QSet<QString>(keys.begin(), keys.end());
}

// On a key in both objects the value of b wins. a is taken by value, so the caller's object does
// not change.
QJsonObject merged(QJsonObject a, const QJsonObject& b) {
    for (auto it = b.begin(); it != b.end(); ++it)
        a.insert(it.key(), it.value());
    return a;
}

// lng and lat as the client sends them: "%f".
QJsonObject at(const GeoCoord& c) {
    return {{"lng", QString::asprintf("%f", c.lng)}, {"lat", QString::asprintf("%f", c.lat)}};
}

// The usual place to measure from. The tests expect cars and stations within 5 km of it.
const GeoCoord kCentre{32.066, 118.784};
// More than 100 km from kCentre, so a radius of 5 km around it reaches none of the streets near
// the centre.
const GeoCoord kFarAway{31.2, 117.0};

// Empty when the two texts are no position; the tests use that to recognise the one sample car
// without a readable place. Cars carry their position under other keys than stations, hence the
// two functions.
std::optional<GeoCoord> carPosition(const QJsonObject& car) {
    return parseGeoCoord(car["baiduLat"].toString(), car["baiduLng"].toString());
}

std::optional<GeoCoord> stationPosition(const QJsonObject& station) {
    return parseGeoCoord(station["lat"].toString(), station["lng"].toString());
}

// The member logged in here is the one MembersCardTypes knows as staff. The helpers all send this
// token, so a test that loads other members has to log in again and call cmd itself.
class FleetTest : public ProtocolServerTest {
protected:
    void SetUp() override {
        ProtocolServerTest::SetUp();
        token = loginToken("13612345678", "123456");
    }
    // data.list of an answer that must succeed.
    QJsonArray list(const QString& code, const QJsonObject& params) {
        const QJsonObject a = cmd(code, params, token);
        // EXPECT and not ASSERT, because a fatal gtest assertion cannot be used in a function that
        // returns a value. After a failure the caller gets an empty list in most cases and goes
        // on.
        EXPECT_EQ(state(a), 1) << msg(a).toStdString();
        return a["data"].toObject()["list"].toArray();
    }
    // Paging "2" asks for the whole list in one answer, while "1" asks for a single page and needs
    // pageIndex and pageSize.
    QJsonArray allCars() { return list("40007", {{"paging", "2"}}); }
    QJsonArray allStations() { return list("40010", {{"paging", "2"}}); }

    QString token;
};

} // namespace

TEST_F(FleetTest, SampleCarsStandOnTheStreetsWithEveryKey) {
    const QJsonArray cars = allCars();
    EXPECT_GE(cars.size(), 50);
    EXPECT_LE(cars.size(), 80);
    const QSet<QString> keys(server::kCarKeys.begin(), server::kCarKeys.end());
    // The set drops duplicates, so this also fails when kCarKeys names a key twice.
    EXPECT_EQ(keys.size(), 21);
    // A QMap returns its keys sorted, which the comparison with "0" to "6" below relies on.
    QMap<QString, int> perState;
    QSet<QString> plates, vins;
    int unreadable = 0;
    for (const QJsonValue& v : cars) {
        const QJsonObject car = v.toObject();
        SCOPED_TRACE(car["numberPlate"].toString().toStdString());
        EXPECT_EQ(keySet(car), keys);
        for (const QJsonValue& value : car)
            EXPECT_TRUE(value.isString());
        // The pattern has no end anchor because some plates go on with a note in brackets after
        // the four digits.
        EXPECT_TRUE(car["numberPlate"].toString().contains(QRegularExpression(QStringLiteral("^苏A·[A-Z]\\d{4}"))));
        EXPECT_EQ(car["vin"].toString().size(), 17);
        EXPECT_FALSE(car["address"].toString().isEmpty());
        const QString rating = car["reViewValue"].toString();
        EXPECT_TRUE(rating.isEmpty() || (rating.toDouble() >= 0 && rating.toDouble() <= 5)) << rating.toStdString();
        ++perState[car["state"].toString()];
        plates << car["numberPlate"].toString();
        vins << car["vin"].toString();
        const auto p = carPosition(car);
        // A car without a readable position cannot be measured against the streets, so it is
        // counted and skipped. The count must come to exactly one after the loop.
        if (!p) {
            ++unreadable;
            continue;
        }
        EXPECT_TRUE(hasSixDecimals(car["baiduLat"].toString()) && hasSixDecimals(car["baiduLng"].toString()));
        EXPECT_LT(metresToStreet(*p), 1.0);
    }
    // A duplicate would make the set smaller than the list, so equal sizes prove that plates and,
    // below, vins are unique.
    EXPECT_EQ(plates.size(), cars.size());
    EXPECT_EQ(vins.size(), cars.size());
    EXPECT_EQ(unreadable, 1);
    EXPECT_EQ(perState.keys(), (QStringList{"0", "1", "2", "3", "4", "5", "6"}));
    EXPECT_GE(perState["0"], 25);
    // Counted in the server's own fleet, where stationId is a field of FleetCar beside the record
    // that clients receive.
    const auto atStations = std::count_if(server.fleet().cars().begin(), server.fleet().cars().end(),
                                          [](const FleetCar& c) { return !c.stationId.isEmpty(); });
    EXPECT_GE(atStations, 5);
}

TEST_F(FleetTest, SampleStationsStandOnTheStreetsAndCountTheirIdleCars) {
    const QJsonArray stations = allStations();
    EXPECT_GE(stations.size(), 8);
    EXPECT_LE(stations.size(), 12);
    // The full set of a station's keys. Only idleNum may be absent, which the loop allows for;
    // OddRecordsAreInTheSample pins that to exactly one station.
    const QSet<QString> keys = {"address",   "appointmentNum", "areaId",         "distance", "faultNum", "id",
                                "idleNum",   "isUse",          "lasDt",          "lat",      "lng",      "name",
                                "pileTotal", "remark",         "rentVehicleNum", "useNum"};
    int withRentableCars = 0;
    for (const QJsonValue& v : stations) {
        const QJsonObject st = v.toObject();
        SCOPED_TRACE(st["name"].toString().toStdString());
        QSet<QString> expected = keys;
        if (!st.contains("idleNum"))
            expected.remove("idleNum");
        EXPECT_EQ(keySet(st), expected);
        EXPECT_FALSE(st["id"].toString().isEmpty());
        EXPECT_FALSE(st["name"].toString().isEmpty());
        const auto p = stationPosition(st);
        // Fatal, because p is dereferenced below. Unlike the cars, no station may lack a readable
        // position.
        ASSERT_TRUE(p);
        EXPECT_TRUE(hasSixDecimals(st["lat"].toString()) && hasSixDecimals(st["lng"].toString()));
        EXPECT_LT(metresToStreet(*p), 1.0);
        // The cars a member can rent there: what the station page lists.
        const QJsonArray idleThere =
            list("40007", {{"state", "0"}, {"paging", "2"}, {"stationId", st["id"]}, {"isInStation", "1"}});
        // Two commands have to agree here: the number in the 40010 record and the length of the
        // 40007 list filtered by that station and state "0".
        EXPECT_EQ(st["rentVehicleNum"].toString(), QString::number(idleThere.size()));
        withRentableCars += idleThere.isEmpty() ? 0 : 1;
    }
    // Together with the next check this makes sure the sample has stations with rentable cars and
    // at least one without, so the comparison above is tried with zero as well.
    EXPECT_GE(withRentableCars, 3);
    EXPECT_LT(withRentableCars, stations.size());
}

TEST_F(FleetTest, OddRecordsAreInTheSample) {
    // One kind of unusual record: odd picks it out of the answers to command, and count says how
    // many the sample must hold. The sample keeps such records so that clients meet them.
    struct Case {
        const char* what;
        const char* command;
        std::function<bool(const QJsonObject&)> odd;
        int count; // -1: at least one
    };
    const QList<Case> cases = {
        {"a car without a readable position", "40007", [](const QJsonObject& c) { return !carPosition(c); }, 1},
        {"a car with an empty electricity", "40007",
         [](const QJsonObject& c) { return c["electricity"].toString().isEmpty(); }, 1},
        {"a plate with a bracketed note", "40007",
         [](const QJsonObject& c) { return c["numberPlate"].toString().contains('('); }, -1},
        {"a plate with a full-width bracketed note", "40007",
         [](const QJsonObject& c) { return c["numberPlate"].toString().contains(QStringLiteral("（")); }, -1},
        {"a car rated with a decimal", "40007",
         [](const QJsonObject& c) { return c["reViewValue"].toString().contains('.'); }, -1},
        {"a station without idleNum", "40010", [](const QJsonObject& s) { return !s.contains("idleNum"); }, 1},
        {"a station without idle piles", "40010", [](const QJsonObject& s) { return s["idleNum"].toString() == "0"; },
         -1},
    };
    // Both lists are fetched once and serve all the rows.
    const QJsonArray cars = allCars(), stations = allStations();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Both operands are const arrays of the same type, so this binds to one of the two lists
        // above and copies nothing.
        const QJsonArray& records = QLatin1String(c.command) == QLatin1String("40007") ? cars : stations;
        const auto n =
            std::count_if(records.begin(), records.end(), [&](const QJsonValue& v) { return c.odd(v.toObject()); });
        // Kinds marked -1 may grow in number with the sample; the others are fixed, since other
        // tests count on them, such as the single unreadable position.
        if (c.count < 0) {
            EXPECT_GE(n, 1);
        } else {
            EXPECT_EQ(n, c.count);
        }
    }
}

TEST_F(FleetTest, CarFiltersReturnExactlyTheMatchingCars) {
    // wanted restates the filter in C++ and is run over the server's own fleet, while params go
    // through the service. The two results must name the same vins in the same order.
    struct Case {
        const char* what;
        QJsonObject params;
        std::function<bool(const FleetCar&)> wanted;
        // Set only where an empty result is intended, so that a filter which by accident matches
        // nothing in the sample cannot pass as a success.
        bool findsNone = false;
    };
    const auto text = [](const FleetCar& c, const char* key) { return c.record.value(QLatin1String(key)).toString(); };
    // Rules shown by the rows: several filters must all hold, a plate is matched by any part of it
    // and without regard to case, and stationId counts only together with isInStation "1".
    const QList<Case> cases = {
        {"idle", {{"state", "0"}}, [&](const FleetCar& c) { return text(c, "state") == "0"; }},
        {"offline", {{"state", "6"}}, [&](const FleetCar& c) { return text(c, "state") == "6"; }},
        {"plate note",
         {{"numberPlate", "备用"}},
         [&](const FleetCar& c) { return text(c, "numberPlate").contains("备用"); }},
        {"plate in other case",
         {{"numberPlate", "a·d"}},
         [&](const FleetCar& c) { return text(c, "numberPlate").contains(QStringLiteral("A·D")); }},
        {"at a station",
         {{"stationId", "101"}, {"isInStation", "1"}},
         [](const FleetCar& c) { return c.stationId == "101"; }},
        {"idle at a station",
         {{"state", "0"}, {"stationId", "101"}, {"isInStation", "1"}},
         [&](const FleetCar& c) { return c.stationId == "101" && text(c, "state") == "0"; }},
        {"a station id alone filters nothing", {{"stationId", "101"}}, [](const FleetCar&) { return true; }},
        {"no such plate", {{"numberPlate", "无此车牌"}}, [](const FleetCar&) { return false; }, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QStringList expected;
        for (const FleetCar& car : server.fleet().cars()) {
            if (c.wanted(car))
                expected << text(car, "vin");
        }
        // Checks the sample rather than the server: a row that should find cars must have some to
        // find.
        EXPECT_EQ(expected.isEmpty(), c.findsNone);
        const QStringList got = column(list("40007", merged(c.params, {{"paging", "2"}})), "vin");
        EXPECT_EQ(got, expected) << got.join(' ').toStdString(); // the server's own order without a position
    }
}

TEST_F(FleetTest, StationNameFilter) {
    struct Case {
        QString name;
        int minimum;
    };
    // An empty name is contained in every name, so that row must return all the stations, of which
    // the sample has at least eight.
    const QList<Case> cases = {{"大道", 2}, {"", 8}, {"无此站点", 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name.toStdString());
        const QStringList names = column(list("40010", {{"paging", "2"}, {"name", c.name}}), "name");
        EXPECT_GE(names.size(), c.minimum);
        // For a name that does not occur, at least 0 would say nothing, so the list must be empty.
        if (c.minimum == 0)
            EXPECT_TRUE(names.isEmpty());
        for (const QString& n : names)
            EXPECT_TRUE(n.contains(c.name));
        // The expected number comes from the server's own stations, each match adding 1. With the
        // check of each name above, this shows that no match was left out.
        int all = 0;
        for (const auto& st : server.fleet().stations())
            all += st.record.value("name").toString().contains(c.name);
        EXPECT_EQ(names.size(), all);
    }
}

TEST_F(FleetTest, DistancesAreWholeMetresNearestFirstWithinTheRadius) {
    // The first station of the fleet, which must have a position since it is dereferenced here.
    // Measuring from a station makes sure that a small radius holds at least that station.
    const GeoCoord station101 = *server.fleet().stations().front().position;
    struct Case {
        const char* what;
        const char* command;
        GeoCoord from;
        // Empty means that no distance parameter is sent, so nothing is cut off and the position
        // only sets the order.
        std::optional<double> radius;
    };
    const QList<Case> cases = {
        {"cars within 5 km of the centre", "40007", kCentre, 5000},
        {"cars within 300 m of a station", "40007", station101, 300},
        {"every car, nearest first", "40007", kCentre, std::nullopt},
        {"cars far away", "40007", kFarAway, 5000},
        {"stations within 5 km", "40010", kCentre, 5000},
        {"stations within 300 m", "40010", station101, 300},
        {"every station, nearest first", "40010", kFarAway, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const bool cars = QLatin1String(c.command) == QLatin1String("40007");
        QJsonObject params = merged(at(c.from), {{"paging", "2"}});
        if (c.radius)
            params.insert("distance", QString::number(*c.radius));
        const QJsonArray got = list(c.command, params);

        // What should come: every record within the radius (or all of them).
        int within = 0, total = 0;
        // Without a radius each record counts, even one that has no position. With a radius a
        // record needs a position to be inside, so the unreadable car drops out.
        const auto count = [&](const std::optional<GeoCoord>& p) {
            ++total;
            if (!c.radius || (p && metresBetween(c.from, *p) <= *c.radius))
                ++within;
        };
        if (cars) {
            for (const FleetCar& car : server.fleet().cars())
                count(car.position);
        } else {
            for (const auto& st : server.fleet().stations())
                count(st.position);
        }
        EXPECT_EQ(got.size(), within);
        // For the 300 metre rows some records must lie inside and, by the next check, some
        // outside. Otherwise a server that ignored the radius could pass.
        if (c.radius && *c.radius == 300)
            EXPECT_GT(within, 0);
        if (c.radius && *c.radius == 300)
            EXPECT_LT(within, total);

        // Below any distance, so a first record at 0 metres passes the order check.
        double last = -1;
        // Turns true at the first record without a position; any placed record after that is out
        // of order.
        bool positionsEnded = false;
        for (const QJsonValue& v : got) {
            const QJsonObject r = v.toObject();
            const auto p = cars ? carPosition(r) : stationPosition(r);
            if (!p) {
                // Only without a radius, after every placed record, with no distance.
                EXPECT_FALSE(c.radius);
                EXPECT_EQ(r["distance"].toString(), "");
                positionsEnded = true;
                continue;
            }
            EXPECT_FALSE(positionsEnded);
            // Measured again from the position texts in the answer, then rounded to whole metres:
            // 123.4 becomes "123" and 123.5 becomes "124".
            const double metres = metresBetween(c.from, *p);
            EXPECT_EQ(r["distance"].toString(), QString::number(std::llround(metres)));
            // Compares the unrounded metres and allows equal ones, since two records may stand at
            // the same place.
            EXPECT_GE(metres, last);
            last = metres;
        }
    }
    // Without a position to measure from the distance stays empty.
    for (const QJsonValue& v : allCars())
        EXPECT_EQ(v.toObject()["distance"].toString(), "");
}

TEST_F(FleetTest, PagesFollowOneAnotherWithoutOverlap) {
    struct Case {
        const char* what;
        const char* command;
        const char* idKey;
        QJsonObject params;
        int pageSize;
    };
    // The rows cover lists sorted by distance and lists in the server's own order, with page sizes
    // that give several pages and one that may hold everything.
    const QList<Case> cases = {
        {"idle cars around the member", "40007", "vin", merged(at(kCentre), {{"state", "0"}, {"distance", "5000"}}),
         10},
        {"all cars in the server's order", "40007", "vin", {}, 7},
        {"stations around the member", "40010", "id", merged(at(kCentre), {{"distance", "5000"}}), 3},
        {"stations on one page", "40010", "id", {}, 10},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The unpaged list is the reference: the pages joined together must repeat it entry by
        // entry, so no record may be lost, doubled or moved between two requests.
        const QStringList whole = column(list(c.command, merged(c.params, {{"paging", "2"}})), c.idKey);
        ASSERT_FALSE(whole.isEmpty());
        QStringList paged;
        int pages = 0;
        // Pages count from 1. There is no total to read, so the loop asks on until a page comes
        // back empty.
        for (int index = 1;; ++index) {
            // Stops the loop if the server were to ignore pageIndex and return records for ever.
            ASSERT_LT(index, 100);
            const QJsonObject page = {
                {"paging", "1"}, {"pageIndex", QString::number(index)}, {"pageSize", QString::number(c.pageSize)}};
            const QStringList ids = column(list(c.command, merged(c.params, page)), c.idKey);
            if (ids.isEmpty())
                break;
            ++pages;
            // Each page must be full except the last, which holds the rest: 25 records in pages of
            // 10 give 10, 10 and 5.
            EXPECT_EQ(ids.size(), std::min<qsizetype>(c.pageSize, whole.size() - paged.size())) << "page " << index;
            paged += ids;
        }
        EXPECT_EQ(paged, whole);
        // Division rounded up: 25 records in pages of 10 give 34 / 10 = 3 pages, and 20 records
        // give 29 / 10 = 2.
        EXPECT_EQ(pages, (whole.size() + c.pageSize - 1) / c.pageSize);
        // A page far past the end is empty, not an error.
        const QJsonObject far = {
            {"paging", "1"}, {"pageIndex", "9223372036854775807"}, {"pageSize", "9223372036854775807"}};
        // Both numbers are the largest signed 64-bit value, so their product does not fit into 64
        // bits. The server must still answer with state 1, which list checks, and with no records.
        EXPECT_TRUE(list(c.command, merged(c.params, far)).isEmpty());
    }
}

TEST_F(FleetTest, BadParametersAreRefusedWithAReason) {
    struct Case {
        const char* command;
        QJsonObject params;
        QString reason; // a part of msg
    };
    // Good paging for the rows about positions, so that the position is the only thing left to
    // refuse.
    const QJsonObject page1 = {{"paging", "1"}, {"pageIndex", "1"}, {"pageSize", "10"}};
    // Some rows look harmless: "nan" is a text that number parsers accept, latitude 95 is a number
    // but lies beyond the pole, and a distance is of no use without a position to measure from.
    // The last row asks for cars in a station without naming one.
    const QList<Case> cases = {
        {"40007", merged(page1, {{"lng", "东经118度"}, {"lat", "32.066000"}}), "经纬度"},
        {"40007", merged(page1, {{"lng", "118.784000"}, {"lat", ""}}), "经纬度"},
        {"40007", merged(page1, {{"lng", "118.784000"}}), "经纬度"},
        {"40010", merged(page1, {{"lng", "118.784000"}, {"lat", "95.000000"}}), "经纬度"},
        {"40010", merged(page1, {{"lng", "nan"}, {"lat", "32.066000"}}), "经纬度"},
        {"40007", merged(at(kCentre), {{"distance", "很远"}}), "距离"},
        {"40010", merged(at(kCentre), {{"distance", "-1"}}), "距离"},
        {"40007", {{"distance", "5000"}}, "经纬度"},
        {"40007", {{"paging", "1"}, {"pageIndex", "0"}, {"pageSize", "10"}}, "页码"},
        {"40007", {{"paging", "1"}, {"pageIndex", "-2"}, {"pageSize", "10"}}, "页码"},
        {"40010", {{"paging", "1"}, {"pageIndex", "第一页"}, {"pageSize", "10"}}, "页码"},
        {"40010", {{"paging", "1"}, {"pageIndex", "1.5"}, {"pageSize", "10"}}, "页码"},
        {"40007", {{"paging", "1"}, {"pageSize", "10"}}, "页码"},
        {"40007", {{"paging", "1"}, {"pageIndex", "1"}, {"pageSize", "0"}}, "每页条数"},
        {"40010", {{"paging", "1"}, {"pageIndex", "1"}, {"pageSize", "ten"}}, "每页条数"},
        {"40007", {{"paging", "3"}}, "分页"},
        {"40007", {{"paging", "2"}, {"isInStation", "1"}}, "站点"},
    };
    for (const Case& c : cases) {
        const QJsonObject a = cmd(c.command, c.params, token);
        // Shows the parameters in a failure message, as the rows have no name of their own.
        SCOPED_TRACE(QString::fromUtf8(QJsonDocument(c.params).toJson(QJsonDocument::Compact)).toStdString());
        EXPECT_EQ(state(a), 0);
        EXPECT_TRUE(msg(a).contains(c.reason)) << msg(a).toStdString();
    }
    EXPECT_FALSE(allCars().isEmpty()); // still serving
}

TEST_F(FleetTest, FleetDataIsCheckedAndKeptAsTexts) {
    // Sample data needs somebody who can log in, so each row is loaded together with this one
    // member.
    const QByteArray members = R"("members":[{"password":"pw","member":{"mobile":"18600000000","memberSysId":"7"}}])";
    struct Case {
        QByteArray fleet;
        QString refusal; // a part of the error; "" = accepted
    };
    // The error names the bad entry, counted from 0, or the station id that a car refers to but no
    // station has. The last row writes numbers where clients expect texts, and its car finds its
    // station by the number 1.
    const QList<Case> cases = {
        {R"("cars":[{"vin":"V1"}, 7])", "cars[1]"},
        {R"("stations":["一号站"])", "stations[0]"},
        {R"("stations":[{"id":"1"}],"cars":[{"vin":"V1","stationId":"2"}])", "station 2"},
        {R"("stations":[{"id":1,"idleNum":3,"rentVehicleNum":"9"}],"cars":[{"vin":"V1","stationId":1,"electricity":80,"state":"0"}])",
         ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fleet.toStdString());
        // Taken before each load, because a refused load must leave the fleet as it was.
        const qsizetype carsBefore = server.fleet().cars().size();
        QString error;
        const bool loaded = server.loadSampleData("{" + members + "," + c.fleet + "}", &error);
        EXPECT_EQ(loaded, c.refusal.isEmpty());
        if (!loaded) {
            EXPECT_TRUE(error.contains(c.refusal)) << error.toStdString();
            EXPECT_EQ(server.fleet().cars().size(), carsBefore); // nothing changed
            continue;
        }
        // Logs in as the member that came with the new data; the fixture's token belongs to a
        // member from the data before it.
        const QString member = loginToken("18600000000", "pw");
        const QJsonObject car =
            cmd("40007", {{"paging", "2"}}, member)["data"].toObject()["list"].toArray()[0].toObject();
        // The file gave this car only four values, yet the answer has the full set of keys; those
        // not given are empty texts, like numberPlate below.
        EXPECT_EQ(keySet(car).size(), 21);
        EXPECT_EQ(car["electricity"].toString(), "80");
        EXPECT_EQ(car["numberPlate"].toString(), "");
        const QJsonObject st =
            cmd("40010", {{"paging", "2"}}, member)["data"].toObject()["list"].toArray()[0].toObject();
        EXPECT_EQ(st["idleNum"].toString(), "3");
        EXPECT_EQ(st["rentVehicleNum"].toString(), "1"); // counted, never taken from the file
        EXPECT_FALSE(st.contains("name"));               // a station's missing keys stay missing
    }
}

TEST_F(FleetTest, MembersCardTypes) {
    // A new member: registered just now.
    const QString mobile = "15012345678";
    // Registration takes two steps: 10007 asks for a code for this mobile, then 10002 sends the
    // code with the password.
    ASSERT_EQ(state(cmd("10007", {{"mobile", mobile}, {"isRegister", "1"}})), 1);
    const QJsonObject reg =
        cmd("10002", {{"mobile", mobile}, {"code", "8888"}, {"password", "abcdef"}, {"deviceCode", kDevice}});
    ASSERT_EQ(state(reg), 1);
    struct Case {
        const char* who;
        QString sysId;
        std::optional<QString> cardType; // none: no key at all
    };
    // The mobiles of the first two rows must exist in the sample, since the result of
    // memberByMobile is dereferenced at once. The third id comes from the registration above.
    const QList<Case> cases = {
        {"staff", server.memberByMobile("13612345678")->sysId(), "1"},
        {"ordinary member", server.memberByMobile("13912345678")->sysId(), "0"},
        {"new member", reg["data"].toObject()["memberSysId"].toString(), std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.who);
        const QJsonObject a = cmd("10005", {{"memberSysId", c.sysId}}, token);
        ASSERT_EQ(state(a), 1);
        const QJsonObject member = a["data"].toObject()["member"].toObject();
        EXPECT_EQ(member["memberSysId"].toString(), c.sysId);
        // Tests whether the key is there at all: a new member has no cardType, which differs from
        // having an empty one.
        EXPECT_EQ(member.contains("cardType"), c.cardType.has_value());
        if (c.cardType)
            EXPECT_EQ(member["cardType"].toString(), *c.cardType);
    }
}

TEST(GeneratedCars, TheSameCountGivesTheSameCarsOnTheStreets) {
    // Calls without any state between them: the cars depend on nothing but the count passed in.
    // Two runs with 700 and one with 150 show that below.
    const QList<FleetCar> cars = server::generatedCars(700);
    ASSERT_EQ(cars.size(), 700);
    const QList<FleetCar> again = server::generatedCars(700);
    const QList<FleetCar> fewer = server::generatedCars(150);
    ASSERT_EQ(fewer.size(), 150);
    // Zero and negative counts give no cars rather than an error. The --cars option is stricter
    // and refuses -1.
    EXPECT_TRUE(server::generatedCars(0).isEmpty());
    EXPECT_TRUE(server::generatedCars(-5).isEmpty());

    const QSet<QString> keys(server::kCarKeys.begin(), server::kCarKeys.end());
    QMap<QString, int> perState;
    QSet<QString> plates, vins;
    for (qsizetype i = 0; i < cars.size(); ++i) {
        const FleetCar& car = cars[i];
        SCOPED_TRACE(i);
        EXPECT_EQ(car.record, again[i].record);
        // The smaller fleet is the beginning of the larger one, so asking for more cars does not
        // change those already there.
        if (i < fewer.size())
            EXPECT_EQ(car.record, fewer[i].record);
        EXPECT_EQ(keySet(car.record), keys);
        EXPECT_TRUE(car.stationId.isEmpty());
        ASSERT_TRUE(car.position);
        const auto texts = carPosition(car.record);
        ASSERT_TRUE(texts);
        EXPECT_TRUE(hasSixDecimals(car.record["baiduLat"].toString())
                    && hasSixDecimals(car.record["baiduLng"].toString()));
        // The texts have six decimals, so rounding moves a coordinate by at most 0.0000005
        // degrees, about 6 centimetres. Text and position must therefore agree within 0.2 metres.
        EXPECT_LT(metresBetween(*texts, *car.position), 0.2);
        EXPECT_LT(metresToStreet(*texts), 1.0);
        EXPECT_FALSE(car.record["address"].toString().isEmpty());
        ++perState[car.record["state"].toString()];
        plates << car.record["numberPlate"].toString();
        vins << car.record["vin"].toString();
    }
    EXPECT_EQ(plates.size(), cars.size());
    EXPECT_EQ(vins.size(), cars.size());
    EXPECT_EQ(perState.keys(), (QStringList{"0", "1", "2", "3", "4", "5", "6"}));
    // About half of the cars should be idle: with 700 cars the two bounds are 245 and 455.
    EXPECT_GT(perState["0"], 0.35 * cars.size());
    EXPECT_LT(perState["0"], 0.65 * cars.size());
}

TEST_F(FleetTest, GeneratedCarsReplaceTheSampleCars) {
    // Swaps the cars of the running server; the session of the fixture stays good, as the requests
    // below show.
    server.useGeneratedCars(250);
    const QList<FleetCar> expected = server::generatedCars(250);
    QStringList vins;
    for (const FleetCar& car : expected)
        vins << car.record["vin"].toString();
    // The service must return them in the order of generation, since without a position the list
    // is not sorted by distance.
    EXPECT_EQ(column(allCars(), "vin"), vins);
    // No generated car stands at a station; the stations stay.
    const QJsonArray stations = allStations();
    EXPECT_FALSE(stations.isEmpty());
    // The sample stations had rentable cars, so a "0" at each of them shows that the number
    // follows the fleet now in use.
    for (const QJsonValue& st : stations)
        EXPECT_EQ(st.toObject()["rentVehicleNum"].toString(), "0");
    // A full first page: at least ten of the 250 cars must be idle and within 5 km of the centre.
    EXPECT_EQ(
        list("40007",
             merged(at(kCentre),
                    {{"state", "0"}, {"distance", "5000"}, {"paging", "1"}, {"pageIndex", "1"}, {"pageSize", "10"}}))
            .size(),
        10);
}

// Runs the real program as a process of its own and talks to it over HTTP, so the parsing of the
// option is covered as well as the cars it leads to.
TEST(KvrServer, CarsOptionServesGeneratedCarsAndRefusesBadCounts) {
    struct Case {
        QString count;
        int servedCars; // -1: refused at start
    };
    // 0 is a valid count and serves an empty list. Negative, unreadable, empty and too large
    // counts stop the program at its start.
    const QList<Case> cases = {{"40", 40}, {"0", 0}, {"-1", -1}, {"many", -1}, {"100001", -1}, {"", -1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.count.toStdString());
        QProcess p;
        // Port 0 lets the system pick a free port, so parallel runs do not collide. The chosen one
        // is read from the program's output below.
        p.start(QStringLiteral(KVR_SERVER_BIN), QStringList{"--port", "0", "--quiet", "--cars", c.count});
        QByteArray err;
        // Waits for either outcome, the line with the address or the end of the process. The
        // output may arrive in pieces, so it is collected in err.
        ASSERT_TRUE(spinUntil([&] {
            err += p.readAllStandardError();
            return err.contains("listening on") || p.state() == QProcess::NotRunning;
        }));
        if (c.servedCars < 0) {
            // The exit code is valid only once the process has ended.
            p.waitForFinished();
            EXPECT_EQ(p.exitCode(), 2);
            EXPECT_TRUE(err.contains("--cars")) << err.toStdString();
            continue;
        }
        // Captures the base address with its final slash, to which postProtocol is given the path.
        const QRegularExpressionMatch m =
            QRegularExpression(QStringLiteral("listening on (http://[^ ]+/)")).match(QString::fromUtf8(err));
        ASSERT_TRUE(m.hasMatch()) << err.toStdString();
        QNetworkAccessManager nam;
        // 40007 needs a token, so the test logs in first; pkCode in the answer is the token.
        const Result login =
            wait(postProtocol(nam, m.captured(1), "auth/login.json",
                              {{"loginID", "13912345678"}, {"password", "123456"}, {"deviceCode", kDevice}}, ""));
        const QString token = login.json["data"].toObject()["pkCode"].toString();
        const Result cars =
            wait(postProtocol(nam, m.captured(1), "app/service.json", {{"cmd", "40007"}, {"paging", "2"}}, token));
        EXPECT_EQ(cars.json["state"].toInt(), 1);
        EXPECT_EQ(cars.json["data"].toObject()["list"].toArray().size(), c.servedCars);
        // The server would run on for ever, so each row ends its own. Waiting afterwards lets
        // QProcess see the end before p is destroyed.
        p.kill();
        p.waitForFinished();
    }
}
