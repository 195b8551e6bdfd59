#pragma once
#include "app/core/BaseModel.h"
#include <memory>

namespace kvr {

// A service area (an element of command 40003's data.list): its code and
// name serve the fee calculator; the other keys are kept as sent.
class KVRAreaModel : public BaseModel {
public:
    KVRAreaModel() = default;
    explicit KVRAreaModel(const QVariantMap& dic) { dicToObject(dic); }

protected:
    QVariant* slotFor(const QString& key) override;
    static const RecordFields<KVRAreaModel>& fields();

    KVR_PROPERTY(areaCode, AreaCode)
    KVR_PROPERTY(areaName, AreaName)
    KVR_PROPERTY(head, Head)
    KVR_PROPERTY(headPhone, HeadPhone)
    KVR_PROPERTY(lat, Lat)
    KVR_PROPERTY(lng, Lng)
    KVR_PROPERTY(remark, Remark)
    KVR_PROPERTY(remindAmount, RemindAmount)
    KVR_PROPERTY(stopAmount, StopAmount)
};

using KVRAreaModelPtr = std::shared_ptr<KVRAreaModel>;

} // namespace kvr
