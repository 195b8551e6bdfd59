#include "app/core/BaseModel.h"

namespace kvr {

QString BaseModel::setingToSel(const QString& name) {
    if (name.isEmpty())
        return {};
    return QStringLiteral("set%1%2:").arg(name.left(1).toUpper(), name.mid(1));
}

QVariantMap BaseModel::keyToAtt(const QVariantMap& dic) {
    QVariantMap map;
    for (auto it = dic.constBegin(); it != dic.constEnd(); ++it)
        map.insert(it.key(), it.key());
    return map;
}

void BaseModel::dicToObject(const QVariantMap& dic) {
    for (auto it = dic.constBegin(); it != dic.constEnd(); ++it) {
        if (it.key().isEmpty())
            continue;
        if (QVariant* slot = slotFor(it.key()))
            *slot = it.value();
    }
}

} // namespace kvr
