#include "rental/KVRAppointmentModel.h"

#include "app/core/DataService.h"

namespace kvr {

KVRAppointmentModel::KVRAppointmentModel(const QVariantMap& dic) {
    dicToObject(dic);
    if (dic.contains(QStringLiteral("id")))
        m_I_D = dic.value(QStringLiteral("id"));
}

bool KVRAppointmentModel::isPile() const {
    return DataService::integerValue(m_type) != 0;
}

QVariant* KVRAppointmentModel::slotFor(const QString& key) {
    // `id` lands in I_D by the initialiser, after the filling.
    static const RecordFields<KVRAppointmentModel> table{
        {"num", &KVRAppointmentModel::m_num},
        {"startTime", &KVRAppointmentModel::m_startTime},
        {"endTime", &KVRAppointmentModel::m_endTime},
        {"type", &KVRAppointmentModel::m_type},
        {"stationId", &KVRAppointmentModel::m_stationId},
        {"pileId", &KVRAppointmentModel::m_pileId},
        {"vin", &KVRAppointmentModel::m_vin},
        {"numberPlate", &KVRAppointmentModel::m_numberPlate},
        {"capacity", &KVRAppointmentModel::m_capacity},
        {"electricity", &KVRAppointmentModel::m_electricity},
        {"currentTime", &KVRAppointmentModel::m_currentTime},
        {"mileage", &KVRAppointmentModel::m_mileage},
        {"lat", &KVRAppointmentModel::m_lat},
        {"lng", &KVRAppointmentModel::m_lng},
        {"pileInSerialNum", &KVRAppointmentModel::m_pileInSerialNum},
        {"address", &KVRAppointmentModel::m_address},
        {"stationName", &KVRAppointmentModel::m_stationName},
    };
    return table.find(this, key);
}

} // namespace kvr
