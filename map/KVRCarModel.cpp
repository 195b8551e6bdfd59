#include "map/KVRCarModel.h"

#include "platform/Widgets.h"

namespace kvr {

const RecordFields<KVRCarModel>& KVRCarModel::fields() {
    static const RecordFields<KVRCarModel> table{
        {"areaId", &KVRCarModel::m_areaId},
        {"cardNum", &KVRCarModel::m_cardNum},
        {"electricity", &KVRCarModel::m_electricity},
        {"gprsId", &KVRCarModel::m_gprsId},
        {"img", &KVRCarModel::m_img},
        {"mileage", &KVRCarModel::m_mileage},
        {"numberPlate", &KVRCarModel::m_numberPlate},
        {"numberPlateColor", &KVRCarModel::m_numberPlateColor},
        {"pileId", &KVRCarModel::m_pileId},
        {"registerDate", &KVRCarModel::m_registerDate},
        {"remark", &KVRCarModel::m_remark},
        {"terminalCode", &KVRCarModel::m_terminalCode},
        {"vehicleGroupId", &KVRCarModel::m_vehicleGroupId},
        {"vehicleModelsId", &KVRCarModel::m_vehicleModelsId},
        {"vin", &KVRCarModel::m_vin},
        {"baiduLat", &KVRCarModel::m_baiduLat},
        {"baiduLng", &KVRCarModel::m_baiduLng},
        {"address", &KVRCarModel::m_address},
        {"distance", &KVRCarModel::m_distance},
        {"reViewValue", &KVRCarModel::m_reViewValue},
        {"state", &KVRCarModel::m_state},
    };
    return table;
}

QVariant* KVRCarModel::slotFor(const QString& key) {
    return fields().find(this, key);
}

const QList<KVRCarState>& KVRCarState::all() {
    // Blue, red, magenta and purple are the toolkit's named colours.
    static const QList<KVRCarState> table{
        {"0", "空闲", Colors::green(), "map_car", "map_car1"},
        {"1", "租赁中", QColor(0, 0, 255), "map_car_l", "map_car1_l"},
        {"2", "预约中", Colors::orange(), "map_car_c", "map_car1_c"},
        {"3", "故障", QColor(255, 0, 0), "map_car_h", "map_car1_h"},
        {"4", "亏电", QColor(255, 0, 255), "map_car_yh", "map_car1_yh"},
        {"5", "运维", QColor(127, 0, 127), "map_car_zi", "map_car1_zi"},
        {"6", "离线", Colors::secondaryText(), "map_car_hui", "map_car1_hui"},
    };
    return table;
}

const KVRCarState* KVRCarState::find(const QString& code) {
    for (const KVRCarState& s : all())
        if (s.code == code)
            return &s;
    return nullptr;
}

} // namespace kvr
