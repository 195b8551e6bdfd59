#include "map/KVRStakeModel.h"

namespace kvr {

KVRStakeModel::KVRStakeModel(const QVariantMap& dic) {
    dicToObject(dic);
    if (auto it = dic.constFind(QStringLiteral("id")); it != dic.constEnd())
        m_I_D = *it;
}

QVariant* KVRStakeModel::slotFor(const QString& key) {
    static const RecordFields<KVRStakeModel> table{
        {"I_D", &KVRStakeModel::m_I_D},
        {"inSerialNum", &KVRStakeModel::m_inSerialNum},
        {"pileState", &KVRStakeModel::m_pileState},
        {"areaId", &KVRStakeModel::m_areaId},
        {"subServerId", &KVRStakeModel::m_subServerId},
        {"chargingStationId", &KVRStakeModel::m_chargingStationId},
        {"remark", &KVRStakeModel::m_remark},
    };
    // The server's name for it, as a list read straight into records meets it.
    if (key == QLatin1String("id"))
        return &m_I_D;
    return table.find(this, key);
}

} // namespace kvr
