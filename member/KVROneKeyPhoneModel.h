#pragma once
#include "app/core/BaseModel.h"

#include <memory>

namespace kvr {

// One service point (an element of command 40001's data.list); its position
// is in the common coordinate system.
class KVROneKeyPhoneModel : public BaseModel {
public:
    KVROneKeyPhoneModel() = default;
    explicit KVROneKeyPhoneModel(const QVariantMap& dic) { dicToObject(dic); }

protected:
    QVariant* slotFor(const QString& key) override;

    KVR_PROPERTY(address, Address)
    KVR_PROPERTY(areaCode, AreaCode)
    KVR_PROPERTY(areaName, AreaName)
    KVR_PROPERTY(lat, Lat)
    KVR_PROPERTY(lng, Lng)
    KVR_PROPERTY(phone, Phone)
};

using KVROneKeyPhoneModelPtr = std::shared_ptr<KVROneKeyPhoneModel>;

} // namespace kvr
