/*
 * Holds one rental order as values filled from a dictionary. Its fields are those of the rental
 * record plus costTime and leasVName.
 */
#pragma once
#include "app/core/BaseModel.h"

#include <memory>

namespace kvr {

// One rental order (the data object of command 60003).
class KVRRentOrderDetailsModel : public BaseModel {
public:
    KVRRentOrderDetailsModel() = default;
    // Runs in this class's own constructor so that the virtual slotFor below is already the one in
    // force.
    explicit KVRRentOrderDetailsModel(const QVariantMap& dic) { dicToObject(dic); }

protected:
    // A property missing from the table behind this lookup cannot be found by its key.
    QVariant* slotFor(const QString& key) override;

    KVR_PROPERTY(memberId, MemberId)
    KVR_PROPERTY(rentNum, RentNum)
    KVR_PROPERTY(numberPlate, NumberPlate)
    KVR_PROPERTY(startStation, StartStation)
    KVR_PROPERTY(startTime, StartTime)
    KVR_PROPERTY(endStation, EndStation)
    KVR_PROPERTY(endTime, EndTime)
    KVR_PROPERTY(rentState, RentState)
    KVR_PROPERTY(totalCost, TotalCost)
    KVR_PROPERTY(cost, Cost)
    KVR_PROPERTY(costTime, CostTime)
    KVR_PROPERTY(leasFee, LeasFee)
    KVR_PROPERTY(leasVName, LeasVName)
    KVR_PROPERTY(isReView, IsReView)
    KVR_NUMBER_PROPERTY(currentSOC, CurrentSOC)
    KVR_NUMBER_PROPERTY(currentMileage, CurrentMileage)
};

using KVRRentOrderDetailsModelPtr = std::shared_ptr<KVRRentOrderDetailsModel>;

} // namespace kvr
