#pragma once
#include <QString>

namespace kvr {

// What a scanned code starts. Each chain keeps its own state in its
// completions, so it runs to its end after the scanner is gone and shows its
// results over whatever screen is up.
namespace ScanActions {

// A car's VIN: the member's rentals (60004), then a door command for every
// current rental of that car, or the car rented (50003) when there is none.
// A transfer failure of the rentals toasts and rents nothing; a failure
// answer rents.
void carCode(const QString& vin);

// A station and one of its piles: the pile reserved (50005), then its door
// opened (50008). Each answer's msg is toasted (the reservation's only when it fails).
void onPileCode(const QString& stationId, const QString& pileId);

} // namespace ScanActions

} // namespace kvr
