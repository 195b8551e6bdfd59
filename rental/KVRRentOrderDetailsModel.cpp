/*
 * Maps the keys of a rental order's dictionary to the members that hold their values, matching
 * each key by its exact spelling.
 */
#include "rental/KVRRentOrderDetailsModel.h"

namespace kvr {

QVariant* KVRRentOrderDetailsModel::slotFor(const QString& key) {
    using M = KVRRentOrderDetailsModel;
    // One table serves all orders and is built on the first call; find applies its member pointers
    // to this object.
    static const RecordFields<M> table{
        {"memberId", &M::m_memberId},       {"rentNum", &M::m_rentNum},
        {"numberPlate", &M::m_numberPlate}, {"startStation", &M::m_startStation},
        {"startTime", &M::m_startTime},     {"endStation", &M::m_endStation},
        {"endTime", &M::m_endTime},         {"rentState", &M::m_rentState},
        {"totalCost", &M::m_totalCost},     {"cost", &M::m_cost},
        {"costTime", &M::m_costTime},       {"leasFee", &M::m_leasFee},
        {"leasVName", &M::m_leasVName},     {"isReView", &M::m_isReView},
        {"currentSOC", &M::m_currentSOC},   {"currentMileage", &M::m_currentMileage},
    };
    return table.find(this, key);
}

} // namespace kvr
