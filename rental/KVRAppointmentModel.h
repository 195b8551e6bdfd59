#pragma once
#include "app/core/BaseModel.h"

#include <memory>

namespace kvr {

// One reservation of a car or a charging pile (an element of command 60001's
// data.list). `type` "0" is a car; any other integer value a pile.
class KVRAppointmentModel : public BaseModel {
public:
    KVRAppointmentModel() = default;
    // The base filling, then I_D from the key `id`.
    explicit KVRAppointmentModel(const QVariantMap& dic);
    bool isPile() const;

protected:
    QVariant* slotFor(const QString& key) override;

    KVR_PROPERTY(I_D, I_D)
    KVR_PROPERTY(num, Num)
    KVR_PROPERTY(startTime, StartTime)
    KVR_PROPERTY(endTime, EndTime)
    KVR_PROPERTY(type, Type)
    KVR_PROPERTY(stationId, StationId)
    KVR_PROPERTY(pileId, PileId)
    KVR_PROPERTY(vin, Vin)
    KVR_PROPERTY(numberPlate, NumberPlate)
    KVR_PROPERTY(capacity, Capacity)
    KVR_PROPERTY(electricity, Electricity)
    KVR_PROPERTY(currentTime, CurrentTime)
    KVR_PROPERTY(mileage, Mileage)
    KVR_PROPERTY(lat, Lat)
    KVR_PROPERTY(lng, Lng)
    KVR_PROPERTY(pileInSerialNum, PileInSerialNum)
    KVR_PROPERTY(address, Address)
    KVR_PROPERTY(stationName, StationName)
};

using KVRAppointmentModelPtr = std::shared_ptr<KVRAppointmentModel>;

} // namespace kvr
