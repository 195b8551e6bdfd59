#pragma once
#include "app/core/DataService.h"

namespace kvr::RentalCommands {

// 50003: rents the car with that VIN for the member signed in and opens its
// lock (from the car page, a reserved car's row or card, or a scanned code).
// Answer: state and msg only.
Command rentCar(const QString& vin);

// 60001: the member's reservations, cars and piles in one list
// (data.list of KVRAppointmentModel records; a pile's record has its pile keys).
Command reservations();

// 60004: the cars the member has rented and not yet returned
// (data.list of KVRMyCarModel records).
Command rentals();

} // namespace kvr::RentalCommands
