/*
 * Ties the keys of an area record to the QVariant members that hold their values. slotFor looks a
 * key up for this object in one table shared by all instances.
 */
#include "map/KVRAreaModel.h"

namespace kvr {

const RecordFields<KVRAreaModel>& KVRAreaModel::fields() {
    // Built once, on the first call, and kept for later lookups.
    static const RecordFields<KVRAreaModel> table{
        {"areaCode", &KVRAreaModel::m_areaCode},
        {"areaName", &KVRAreaModel::m_areaName},
        {"head", &KVRAreaModel::m_head},
        {"headPhone", &KVRAreaModel::m_headPhone},
        {"lat", &KVRAreaModel::m_lat},
        {"lng", &KVRAreaModel::m_lng},
        {"remark", &KVRAreaModel::m_remark},
        {"remindAmount", &KVRAreaModel::m_remindAmount},
        {"stopAmount", &KVRAreaModel::m_stopAmount},
    };
    return table;
}

QVariant* KVRAreaModel::slotFor(const QString& key) {
    return fields().find(this, key);
}

} // namespace kvr
