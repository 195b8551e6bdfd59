#pragma once
#include "app/core/BaseModel.h"

#include <memory>

namespace kvr {

// One news item (an element of command 10012's data.list).
class KVRNewsModel : public BaseModel {
public:
    KVRNewsModel() = default;
    // The base filling, then I_D from the key `id`.
    explicit KVRNewsModel(const QVariantMap& dic);

protected:
    QVariant* slotFor(const QString& key) override;

    KVR_PROPERTY(I_D, I_D)
    KVR_PROPERTY(infoTitle, InfoTitle)
    KVR_PROPERTY(infoDT, InfoDT)
    KVR_PROPERTY(infoContent, InfoContent)
    KVR_PROPERTY(infoType, InfoType)
    KVR_PROPERTY(areaId, AreaId)
    KVR_PROPERTY(areaSysId, AreaSysId)
};

using KVRNewsModelPtr = std::shared_ptr<KVRNewsModel>;

} // namespace kvr
