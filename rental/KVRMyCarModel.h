#pragma once
#include "app/core/BaseModel.h"

#include <memory>

namespace kvr {

// One car the member is renting now (an element of command 60004's data.list).
class KVRMyCarModel : public BaseModel {
public:
    KVRMyCarModel() = default;
    explicit KVRMyCarModel(const QVariantMap& dic) { dicToObject(dic); }

protected:
    QVariant* slotFor(const QString& key) override;

    KVR_PROPERTY(currentLat, CurrentLat)
    KVR_PROPERTY(currentLng, CurrentLng)
    KVR_NUMBER_PROPERTY(currentMileage, CurrentMileage)
    KVR_NUMBER_PROPERTY(currentSOC, CurrentSOC)
    KVR_PROPERTY(numberPlate, NumberPlate)
    KVR_PROPERTY(rentNum, RentNum)
    KVR_PROPERTY(startStation, StartStation)
    KVR_PROPERTY(startTime, StartTime)
    KVR_PROPERTY(vin, Vin)
};

using KVRMyCarModelPtr = std::shared_ptr<KVRMyCarModel>;

} // namespace kvr
