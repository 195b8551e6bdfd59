/*
 * Maps the keys of a service point's record to the members that hold their values, using one
 * static table of member pointers that all instances share.
 */
#include "member/KVROneKeyPhoneModel.h"

namespace kvr {

QVariant* KVROneKeyPhoneModel::slotFor(const QString& key) {
    static const RecordFields<KVROneKeyPhoneModel> table{
        {"address", &KVROneKeyPhoneModel::m_address},   {"areaCode", &KVROneKeyPhoneModel::m_areaCode},
        {"areaName", &KVROneKeyPhoneModel::m_areaName}, {"lat", &KVROneKeyPhoneModel::m_lat},
        {"lng", &KVROneKeyPhoneModel::m_lng},           {"phone", &KVROneKeyPhoneModel::m_phone},
    };
    return table.find(this, key);
}

} // namespace kvr
