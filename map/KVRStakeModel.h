#pragma once
#include "app/core/BaseModel.h"

#include <memory>

namespace kvr {

// One charging pile of a station (an element of command 40011's data.list).
// The server's `id` lands in I_D.
class KVRStakeModel : public BaseModel {
public:
    KVRStakeModel() = default;
    explicit KVRStakeModel(const QVariantMap& dic);

    // Only a pile whose state is exactly "0" can be reserved: "", "00" or a
    // blank-padded "0" are other states.
    bool isIdle() const { return pileState() == QLatin1String("0"); }

protected:
    QVariant* slotFor(const QString& key) override;

    KVR_PROPERTY(I_D, I_D)
    KVR_PROPERTY(inSerialNum, InSerialNum)
    KVR_PROPERTY(pileState, PileState)
    KVR_PROPERTY(areaId, AreaId)
    KVR_PROPERTY(subServerId, SubServerId)
    KVR_PROPERTY(chargingStationId, ChargingStationId)
    KVR_PROPERTY(remark, Remark)
};

using KVRStakeModelPtr = std::shared_ptr<KVRStakeModel>;

} // namespace kvr
