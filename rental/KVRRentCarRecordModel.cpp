/*
 * Maps the keys of a rental record's dictionary to the members that hold their values. A key is
 * found by its exact spelling, capitals included, so "isReView" and "leasFee" must stay as they
 * are here.
 */
#include "rental/KVRRentCarRecordModel.h"

namespace kvr {

QVariant* KVRRentCarRecordModel::slotFor(const QString& key) {
    // Built once, on the first call, and shared by every record. It holds pointers to members, so
    // the object passed to find decides whose field is meant.
    static const RecordFields<KVRRentCarRecordModel> table{
        {"cost", &KVRRentCarRecordModel::m_cost},
        {"currentMileage", &KVRRentCarRecordModel::m_currentMileage},
        {"currentSOC", &KVRRentCarRecordModel::m_currentSOC},
        {"endStation", &KVRRentCarRecordModel::m_endStation},
        {"endTime", &KVRRentCarRecordModel::m_endTime},
        {"isReView", &KVRRentCarRecordModel::m_isReView},
        {"leasFee", &KVRRentCarRecordModel::m_leasFee},
        {"memberId", &KVRRentCarRecordModel::m_memberId},
        {"numberPlate", &KVRRentCarRecordModel::m_numberPlate},
        {"rentNum", &KVRRentCarRecordModel::m_rentNum},
        {"rentState", &KVRRentCarRecordModel::m_rentState},
        {"startStation", &KVRRentCarRecordModel::m_startStation},
        {"startTime", &KVRRentCarRecordModel::m_startTime},
        {"totalCost", &KVRRentCarRecordModel::m_totalCost},
    };
    return table.find(this, key);
}

} // namespace kvr
