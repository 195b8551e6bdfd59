#include "member/KVRMessageModel.h"

namespace kvr {

KVRMessageModel::KVRMessageModel(const QVariantMap& dic) {
    dicToObject(dic);
    if (dic.contains(QStringLiteral("id")))
        m_I_D = dic.value(QStringLiteral("id"));
}

QVariant* KVRMessageModel::slotFor(const QString& key) {
    // `id`, spelt exactly so, is I_D (a list answer fills records through here only).
    if (key == QLatin1String("id"))
        return &m_I_D;
    static const RecordFields<KVRMessageModel> table{
        {"content", &KVRMessageModel::m_content},       {"isRead", &KVRMessageModel::m_isRead},
        {"title", &KVRMessageModel::m_title},           {"type", &KVRMessageModel::m_type},
        {"createTime", &KVRMessageModel::m_createTime},
    };
    return table.find(this, key);
}

} // namespace kvr
