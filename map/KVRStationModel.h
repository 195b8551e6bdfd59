#pragma once
#include "app/core/BaseModel.h"

#include <memory>

namespace kvr {

// One charging station (an element of command 40010's data.list). The
// server's `id` and `name` land in I_D and nameStr; no other key fills them
// except their own names.
class KVRStationModel : public BaseModel {
public:
    KVRStationModel() = default;
    explicit KVRStationModel(const QVariantMap& dic);

protected:
    QVariant* slotFor(const QString& key) override;
    static const RecordFields<KVRStationModel>& fields();

    KVR_PROPERTY(address, Address)
    KVR_PROPERTY(appointmentNum, AppointmentNum)
    KVR_PROPERTY(areaId, AreaId)
    KVR_NUMBER_PROPERTY(distance, Distance)
    KVR_PROPERTY(faultNum, FaultNum)
    KVR_PROPERTY(I_D, I_D)
    KVR_NUMBER_PROPERTY(idleNum, IdleNum)
    KVR_PROPERTY(isUse, IsUse)
    KVR_PROPERTY(lasDt, LasDt)
    KVR_PROPERTY(lat, Lat)
    KVR_PROPERTY(lng, Lng)
    KVR_PROPERTY(nameStr, NameStr)
    KVR_PROPERTY(pileTotal, PileTotal)
    KVR_PROPERTY(remark, Remark)
    KVR_PROPERTY(rentVehicleNum, RentVehicleNum)
    KVR_PROPERTY(useNum, UseNum)
};

using KVRStationModelPtr = std::shared_ptr<KVRStationModel>;

} // namespace kvr
