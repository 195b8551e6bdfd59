// kvr-server's cars and charging stations: the sample fleet, generated fleets and the two
// list commands (40007 cars, 40010 stations) with their filters and pages.
#pragma once

#include <QJsonObject>
#include <QList>
#include <optional>

#include "platform/Geo.h"
#include "tools/server/ProtocolServer.h"

namespace kvr::server {

// A car as the server keeps it.
struct FleetCar {
    QJsonObject record;               // the car record's keys, all texts; `distance` is filled per request
    QString stationId;                // the station it stands at; "" on the street
    std::optional<GeoCoord> position; // from baiduLat/baiduLng; none when they do not read
};

struct FleetStation {
    QJsonObject record;               // as the sample gives it; `distance` and `rentVehicleNum` are filled per request
    std::optional<GeoCoord> position; // from lat/lng
    // Its charging piles (command 40011's records, all texts), by inSerialNum. The record's pile
    // counts follow them (see Piles.h).
    QList<QJsonObject> piles;
    QString id() const { return record.value(QStringLiteral("id")).toString(); }
};

// The keys of a car record, in the record's order.
extern const QStringList kCarKeys;

// count cars standing on the district's streets (the road file the client draws), spread
// evenly along them, about half of them idle. The same count gives the same cars on every
// run and machine, and a shorter fleet is the start of a longer one. None stands at a station.
QList<FleetCar> generatedCars(int count);

class Fleet {
public:
    // Reads `cars` and `stations` of sample data (both optional). False, with the reason,
    // on an element that is not an object or a car at a station that is not listed.
    bool load(const QJsonObject& sample, QString* error);
    void setCars(QList<FleetCar> cars) { cars_ = std::move(cars); }

    const QList<FleetCar>& cars() const { return cars_; }
    // The car with this VIN, to change its state; null when there is none.
    FleetCar* car(const QString& vin);
    const QList<FleetStation>& stations() const { return stations_; }
    FleetStation* station(const QString& id);

    Reply carList(const Call& c) const;     // 40007
    Reply stationList(const Call& c) const; // 40010

private:
    QList<FleetCar> cars_;
    QList<FleetStation> stations_;
};

} // namespace kvr::server
