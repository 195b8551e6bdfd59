/*
 * Builds the requests for cars, stations, piles, areas, fees and car reservations. Each public
 * function gathers its parameters and hands them to DataService::command with a command number,
 * returning the result for the caller to send. The car and station queries pass through at(),
 * which adds the position, and the car queries also through idle(). Paging "1" goes with pageIndex
 * and pageSize, paging "2" without them.
 */
#include "map/MapCommands.h"

#include "app/core/Session.h"
#include "map/FleetLists.h"

namespace kvr::MapCommands {

namespace {
// Metres, as text. The nearby queries and the station name search send it; the plate and
// parked-car queries don't.
const QString kNearby = QStringLiteral("5000");
const QString kPageSize = QStringLiteral("10");

// Works on its own copy of the keys and returns it, so calls can be nested. QString::number
// ignores the locale: 31.5 becomes "31.500000", with a point even where the member's locale writes
// a comma.
Params at(const GeoCoord& c, Params keys) {
    keys.insert(QStringLiteral("lng"), QString::number(c.lng, 'f', 6));
    keys.insert(QStringLiteral("lat"), QString::number(c.lat, 'f', 6));
    return keys;
}

// Without idleOnly the key is left out altogether rather than sent with another value, so the
// request carries no state filter.
Params idle(bool idleOnly, Params keys) {
    if (idleOnly)
        keys.insert(QStringLiteral("state"), QStringLiteral("0"));
    return keys;
}
} // namespace

// The page number is sent unchecked: page 2 gives pageIndex "2" with pageSize "10". The caller
// keeps count of the pages.
Command nearbyCars(const GeoCoord& here, int page, bool idleOnly) {
    return DataService::command("40007", at(here, idle(idleOnly, {{QStringLiteral("paging"), QStringLiteral("1")},
                                                                  {QStringLiteral("pageIndex"), QString::number(page)},
                                                                  {QStringLiteral("pageSize"), kPageSize},
                                                                  {QStringLiteral("distance"), kNearby}})));
}

// The position doesn't limit this search, as no distance is sent with it.
Command carsByPlate(const QString& plate, const GeoCoord& here, bool idleOnly) {
    return DataService::command("40007", at(here, idle(idleOnly, {{QStringLiteral("paging"), QStringLiteral("2")},
                                                                  {QStringLiteral("numberPlate"), plate}})));
}

// Passes true to idle(), so "state" "0" is part of this request whatever the caller shows.
Command carsAtStation(const QString& stationId, const GeoCoord& here) {
    return DataService::command("40007", at(here, idle(true, {{QStringLiteral("paging"), QStringLiteral("2")},
                                                              {QStringLiteral("stationId"), stationId},
                                                              {QStringLiteral("isInStation"), QStringLiteral("1")}})));
}

Command nearbyStations(const GeoCoord& here, int page) {
    return DataService::command("40010", at(here, {{QStringLiteral("paging"), QStringLiteral("1")},
                                                   {QStringLiteral("pageIndex"), QString::number(page)},
                                                   {QStringLiteral("pageSize"), kPageSize},
                                                   {QStringLiteral("distance"), kNearby}}));
}

// Unlike the plate search this one keeps the distance, so a station of that name farther off is
// outside the request.
Command stationsByName(const QString& name, const GeoCoord& here) {
    return DataService::command("40010", at(here, {{QStringLiteral("paging"), QStringLiteral("2")},
                                                   {QStringLiteral("distance"), kNearby},
                                                   {QStringLiteral("name"), name}}));
}

// Needs no position, so it skips at() and writes the idle state itself, with the same "0" that
// idle() uses.
Command idlePiles(const QString& stationId) {
    return DataService::command("40011", {{QStringLiteral("stationId"), stationId},
                                          {QStringLiteral("state"), QStringLiteral("0")},
                                          {QStringLiteral("paging"), QStringLiteral("2")}});
}

Command areas() {
    return DataService::command("40003", {{QStringLiteral("paging"), QStringLiteral("2")}});
}

// The member id is read from the session when the command is built, not when it is sent. Build it
// after sign-in, and build a new one if the member changes.
Command rentStartPeriod(const QString& areaId) {
    return DataService::command(
        "40009", {{QStringLiteral("memberId"), Session::shared()->memberId()}, {QStringLiteral("areaId"), areaId}});
}

// The minutes travel exactly as the text given, while the type is turned into text here; neither
// is checked for range.
Command fee(const QString& minutes, int type, const QString& areaCode) {
    return DataService::command("50009", {{QStringLiteral("minutes"), minutes},
                                          {QStringLiteral("type"), QString::number(type)},
                                          {QStringLiteral("areaCode"), areaCode}});
}

// Like rentStartPeriod, this fixes the member at build time. The holding time is in whole minutes,
// so 30 is sent as "30".
Command reserveCar(const QString& vin, int minutes) {
    return DataService::command("50001", {{QStringLiteral("memberId"), Session::shared()->memberId()},
                                          {QStringLiteral("vin"), vin},
                                          {QStringLiteral("scheduleTime"), QString::number(minutes)}});
}

Command carRenter(const QString& vin) {
    return DataService::command("70006", {{QStringLiteral("vin"), vin}});
}

// The caller chooses the page size here; kPageSize plays no part. Keep it the same from page to
// page, or the pages would overlap or leave gaps.
Command carComments(const QString& vin, int pageIndex, int pageSize) {
    return DataService::command("70003", {{QStringLiteral("vin"), vin},
                                          {QStringLiteral("paging"), QStringLiteral("1")},
                                          {QStringLiteral("pageIndex"), QString::number(pageIndex)},
                                          {QStringLiteral("pageSize"), QString::number(pageSize)}});
}

} // namespace kvr::MapCommands
