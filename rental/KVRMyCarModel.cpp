/*
 * Maps the keys of a current rental to the QVariant members behind its properties, so that the
 * base class can reach a field by name.
 */
#include "rental/KVRMyCarModel.h"

namespace kvr {

QVariant* KVRMyCarModel::slotFor(const QString& key) {
    // Built on the first call; find applies the shared member pointers to this object.
    static const RecordFields<KVRMyCarModel> table{
        {"currentLat", &KVRMyCarModel::m_currentLat},
        {"currentLng", &KVRMyCarModel::m_currentLng},
        {"currentMileage", &KVRMyCarModel::m_currentMileage},
        {"currentSOC", &KVRMyCarModel::m_currentSOC},
        {"numberPlate", &KVRMyCarModel::m_numberPlate},
        {"rentNum", &KVRMyCarModel::m_rentNum},
        {"startStation", &KVRMyCarModel::m_startStation},
        {"startTime", &KVRMyCarModel::m_startTime},
        {"vin", &KVRMyCarModel::m_vin},
    };
    return table.find(this, key);
}

} // namespace kvr
