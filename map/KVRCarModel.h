#pragma once
#include "app/core/BaseModel.h"

#include <QColor>
#include <QList>
#include <memory>

namespace kvr {

// One rentable car (an element of command 40007's data.list). Screens that
// open a page for a car hand that page the same record object.
class KVRCarModel : public BaseModel {
public:
    KVRCarModel() = default;
    explicit KVRCarModel(const QVariantMap& dic) { dicToObject(dic); }

protected:
    QVariant* slotFor(const QString& key) override;
    static const RecordFields<KVRCarModel>& fields();

    KVR_PROPERTY(areaId, AreaId)
    KVR_PROPERTY(cardNum, CardNum)
    KVR_NUMBER_PROPERTY(electricity, Electricity)
    KVR_PROPERTY(gprsId, GprsId)
    KVR_PROPERTY(img, Img)
    KVR_NUMBER_PROPERTY(mileage, Mileage)
    KVR_PROPERTY(numberPlate, NumberPlate)
    KVR_PROPERTY(numberPlateColor, NumberPlateColor)
    KVR_PROPERTY(pileId, PileId)
    KVR_PROPERTY(registerDate, RegisterDate)
    KVR_PROPERTY(remark, Remark)
    KVR_PROPERTY(terminalCode, TerminalCode)
    KVR_PROPERTY(vehicleGroupId, VehicleGroupId)
    KVR_PROPERTY(vehicleModelsId, VehicleModelsId)
    KVR_PROPERTY(vin, Vin)
    KVR_PROPERTY(baiduLat, BaiduLat)
    KVR_PROPERTY(baiduLng, BaiduLng)
    KVR_PROPERTY(address, Address)
    KVR_NUMBER_PROPERTY(distance, Distance)
    KVR_NUMBER_PROPERTY(reViewValue, ReViewValue)
    KVR_PROPERTY(state, State)
};

using KVRCarModelPtr = std::shared_ptr<KVRCarModel>;

// What a car's state code means on screen: the one table the car rows, the
// map marks and the car page read.
struct KVRCarState {
    QString code;
    QString text;
    QColor color;
    QString markImage;
    // The mark on the large-screen phones.
    QString largeMarkImage;

    static const QList<KVRCarState>& all();
    // nullptr for a code outside the table: no text, no mark image, the
    // default label colour.
    static const KVRCarState* find(const QString& code);
};

} // namespace kvr
