#pragma once
#include "app/core/DataService.h"
#include "map/KVRCarModel.h"
#include "platform/Geo.h"

#include <QList>
#include <memory>
#include <vector>

namespace kvr::MapCommands {

// Every position travels as lng/lat with six decimals and a point, whatever
// the member's locale.

// 40007, one page of ten of the cars within 5 km of `at`; idle cars only
// ("state" 0) when `idleOnly`. data.list of KVRCarModel records.
Command nearbyCars(const GeoCoord& at, int page, bool idleOnly);
// 40007, every car whose plate holds `plate` (unpaged), distances from `at`.
// data.list of KVRCarModel records.
Command carsByPlate(const QString& plate, const GeoCoord& at, bool idleOnly);
// 40007, the idle cars parked at a station, whatever the card type (unpaged).
// data.list of KVRCarModel records.
Command carsAtStation(const QString& stationId, const GeoCoord& at);
// 40010, one page of ten of the stations within 5 km of `at`.
// data.list of KVRStationModel records.
Command nearbyStations(const GeoCoord& at, int page);
// 40010, the stations within 5 km of `at` whose name holds `name` (unpaged).
// data.list of KVRStationModel records.
Command stationsByName(const QString& name, const GeoCoord& at);

// 40011, a station's idle piles (unpaged). data.list of KVRStakeModel records.
Command idlePiles(const QString& stationId);

// 40003, every area the service runs in (unpaged). data.list of KVRAreaModel records.
Command areas();
// 40009, the start period of renting in an area for the member: data.pickUpTime (minutes).
Command rentStartPeriod(const QString& areaId);
// 50009, what `minutes` of a tariff cost in an area (type 1 renting at once,
// 2 a car reservation, 3 a pile reservation, 4 an irregular return):
// data.normalPayAmount (yuan).
Command fee(const QString& minutes, int type, const QString& areaCode);

// 50001, reserves the car for the member signed in, held `minutes`: data.id
// is the reservation's id.
Command reserveCar(const QString& vin, int minutes);
// 70006, who rents the car now (asked by the staff card): data.member {vName, mobile}.
Command carRenter(const QString& vin);
// 70003, one page of a car's comments: data.avgReViewValue and data.list of
// KVRCarCommentModel records.
Command carComments(const QString& vin, int pageIndex, int pageSize);

} // namespace kvr::MapCommands
