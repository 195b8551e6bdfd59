/*
 * Holds one rental record as values filled from a dictionary. A further field needs both a
 * property here and an entry in the table behind slotFor.
 */
#pragma once
#include "app/core/BaseModel.h"

#include <memory>

namespace kvr {

// One rental of the member's records (an element of command 60002's data.list).
class KVRRentCarRecordModel : public BaseModel {
public:
    KVRRentCarRecordModel() = default;
    // Filling happens in this constructor's body because virtual calls reach this class's slotFor
    // only once the base part is built.
    explicit KVRRentCarRecordModel(const QVariantMap& dic) { dicToObject(dic); }

protected:
    QVariant* slotFor(const QString& key) override;

    KVR_PROPERTY(cost, Cost)
    KVR_NUMBER_PROPERTY(currentMileage, CurrentMileage)
    KVR_NUMBER_PROPERTY(currentSOC, CurrentSOC)
    KVR_PROPERTY(endStation, EndStation)
    KVR_PROPERTY(endTime, EndTime)
    KVR_PROPERTY(isReView, IsReView)
    KVR_PROPERTY(leasFee, LeasFee)
    KVR_PROPERTY(memberId, MemberId)
    KVR_PROPERTY(numberPlate, NumberPlate)
    KVR_PROPERTY(rentNum, RentNum)
    KVR_PROPERTY(rentState, RentState)
    KVR_PROPERTY(startStation, StartStation)
    KVR_PROPERTY(startTime, StartTime)
    KVR_PROPERTY(totalCost, TotalCost)
};

using KVRRentCarRecordModelPtr = std::shared_ptr<KVRRentCarRecordModel>;

} // namespace kvr
