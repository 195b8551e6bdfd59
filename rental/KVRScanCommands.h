#pragma once
#include <QString>

namespace kvr {

// What a scanned code starts. Each chain keeps its own state in its
// completions, so it runs to its end after the scanner is gone and shows its
// results over whatever screen is up.
namespace KVRScanCommands {

// A car's VIN: 60004, then a door command (50004) for every current rental
// of that car, or 50003 to rent it when there is none. A 60004 transfer
// failure toasts and rents nothing; a failure answer rents.
void carCode(const QString& vin);

// A station and one of its piles: 50005 reserves the pile, then 50008 opens
// its door. Each answer's msg is toasted (the reservation's only when it fails).
void onPileCode(const QString& stationId, const QString& pileId);

} // namespace KVRScanCommands

} // namespace kvr
