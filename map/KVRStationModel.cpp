/*
 * Fills one charging-station record from a server map and resolves key names to the members that
 * store them. The constructor takes a whole map, while slotFor answers for one key at a time. Both
 * lead the server's "id" and "name" to the same two members.
 */
#include "map/KVRStationModel.h"

namespace kvr {

KVRStationModel::KVRStationModel(const QVariantMap& dic) {
    dicToObject(dic);
    // Runs after dicToObject, so a value under "id" replaces whatever that call stored in the
    // member. An absent key leaves the member untouched.
    if (auto it = dic.constFind(QStringLiteral("id")); it != dic.constEnd())
        m_I_D = *it;
    if (auto it = dic.constFind(QStringLiteral("name")); it != dic.constEnd())
        m_nameStr = *it;
}

const RecordFields<KVRStationModel>& KVRStationModel::fields() {
    // Built on the first call and then shared by all records; it holds member pointers, so find()
    // needs the instance as well as the key.
    static const RecordFields<KVRStationModel> table{
        {"address", &KVRStationModel::m_address},
        {"appointmentNum", &KVRStationModel::m_appointmentNum},
        {"areaId", &KVRStationModel::m_areaId},
        {"distance", &KVRStationModel::m_distance},
        {"faultNum", &KVRStationModel::m_faultNum},
        {"I_D", &KVRStationModel::m_I_D},
        {"idleNum", &KVRStationModel::m_idleNum},
        {"isUse", &KVRStationModel::m_isUse},
        {"lasDt", &KVRStationModel::m_lasDt},
        {"lat", &KVRStationModel::m_lat},
        {"lng", &KVRStationModel::m_lng},
        {"nameStr", &KVRStationModel::m_nameStr},
        {"pileTotal", &KVRStationModel::m_pileTotal},
        {"remark", &KVRStationModel::m_remark},
        {"rentVehicleNum", &KVRStationModel::m_rentVehicleNum},
        {"useNum", &KVRStationModel::m_useNum},
    };
    return table;
}

QVariant* KVRStationModel::slotFor(const QString& key) {
    // The server's names for two of them, as a list read straight into records meets them.
    if (key == QLatin1String("id"))
        return &m_I_D;
    if (key == QLatin1String("name"))
        return &m_nameStr;
    return fields().find(this, key);
}

} // namespace kvr
