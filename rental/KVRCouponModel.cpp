/*
 * Maps the answer's keys for a voucher to the QVariant members that hold them, so that the base
 * class can reach a field by its name.
 */
#include "rental/KVRCouponModel.h"

namespace kvr {

QVariant* KVRCouponModel::slotFor(const QString& key) {
    // Built once, on the first call, and shared by all vouchers, as it holds member pointers and
    // no values.
    static const RecordFields<KVRCouponModel> table{
        {"amount", &KVRCouponModel::m_amount},
        {"areaName", &KVRCouponModel::m_areaName},
        {"dailyConsume", &KVRCouponModel::m_dailyConsume},
        {"dailyLimit", &KVRCouponModel::m_dailyLimit},
        {"expirationDate", &KVRCouponModel::m_expirationDate},
        {"id", &KVRCouponModel::m_id},
        {"isExpired", &KVRCouponModel::m_isExpired},
        {"leftAmount", &KVRCouponModel::m_leftAmount},
        {"type", &KVRCouponModel::m_type},
    };
    return table.find(this, key);
}

} // namespace kvr
