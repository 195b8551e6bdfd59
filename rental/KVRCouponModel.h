#pragma once
#include "app/core/BaseModel.h"

#include <memory>

namespace kvr {

// One voucher of command 20010: a time voucher (type "1", minutes) or a cash
// voucher (yuan); the answer's `id` is kept as _id.
class KVRCouponModel : public BaseModel {
public:
    KVRCouponModel() = default;
    explicit KVRCouponModel(const QVariantMap& dic) { dicToObject(dic); }

    bool isTimeVoucher() const { return type() == QLatin1String("1"); }
    bool expired() const { return isExpired() == QLatin1String("1"); }
    // The answer's `id`.
    QString _id() const { return m_id.toString(); }

protected:
    QVariant* slotFor(const QString& key) override;

    KVR_NUMBER_PROPERTY(amount, Amount)
    KVR_PROPERTY(areaName, AreaName)
    KVR_PROPERTY(dailyConsume, DailyConsume)
    KVR_NUMBER_PROPERTY(dailyLimit, DailyLimit)
    KVR_PROPERTY(expirationDate, ExpirationDate)
    KVR_PROPERTY(isExpired, IsExpired)
    KVR_NUMBER_PROPERTY(leftAmount, LeftAmount)
    KVR_PROPERTY(type, Type)

private:
    QVariant m_id;
};

using KVRCouponModelPtr = std::shared_ptr<KVRCouponModel>;

} // namespace kvr
