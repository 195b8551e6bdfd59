#pragma once
#include "map/KVRCarModel.h"
#include "map/KVRStationModel.h"

#include <QList>
#include <QVariantMap>
#include <vector>

namespace kvr {

// Members with card type "0" or "" (also a member record without one) see
// idle cars only: their car requests ask for state "0" and offline cars are
// dropped from every car list answer.
bool seesIdleCarsOnly(const QString& cardType);

// The records of a list answer (commands 40007 and 40010), in the server's
// order. Elements that are not objects are skipped; a data.list that is
// missing or not a list holds none.
QList<KVRCarModelPtr> readCarList(const QVariantMap& answer, const QString& cardType);
// The same cars from the records requestList<KVRCarModel> read straight from
// the body (the whole-fleet search's path: no tree of the answer is built).
// Offline is the record's state, so a row that spells the key "State" only
// counts too (the tree reader looks at "state" alone).
QList<KVRCarModelPtr> readCarList(std::vector<KVRCarModel> records, const QString& cardType);
QList<KVRStationModelPtr> readStationList(const QVariantMap& answer);
// Whether data.list is a list at all (an empty one included).
bool carriesList(const QVariantMap& answer);

} // namespace kvr
