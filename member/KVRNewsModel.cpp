#include "member/KVRNewsModel.h"

namespace kvr {

KVRNewsModel::KVRNewsModel(const QVariantMap& dic) {
    dicToObject(dic);
    if (dic.contains(QStringLiteral("id")))
        m_I_D = dic.value(QStringLiteral("id"));
}

QVariant* KVRNewsModel::slotFor(const QString& key) {
    // `id`, spelt exactly so, is I_D (a list answer fills records through here only).
    if (key == QLatin1String("id"))
        return &m_I_D;
    static const RecordFields<KVRNewsModel> table{
        {"infoTitle", &KVRNewsModel::m_infoTitle},     {"infoDT", &KVRNewsModel::m_infoDT},
        {"infoContent", &KVRNewsModel::m_infoContent}, {"infoType", &KVRNewsModel::m_infoType},
        {"areaId", &KVRNewsModel::m_areaId},           {"areaSysId", &KVRNewsModel::m_areaSysId},
    };
    return table.find(this, key);
}

} // namespace kvr
