/*
 * Moves values from normalised answers into records: answerList digs the elements out of an
 * answer, and dicToObject copies one element's values into the slots the record type offers
 * through slotFor.
 */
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

QVariantList answerList(const QVariantMap& answer) {
    const QVariant data = answer.value(QStringLiteral("data"));
    if (data.typeId() != QMetaType::QVariantMap)
        return {};
    const QVariant list = data.toMap().value(QStringLiteral("list"));
    return list.typeId() == QMetaType::QVariantList ? list.toList() : QVariantList{};
}

void BaseModel::dicToObject(const QVariantMap& dic) {
    // Keys come sorted, capitals first, so when both "Name" and "name" lead to one slot, the value
    // of "name" is written last and stays.
    for (auto it = dic.constBegin(); it != dic.constEnd(); ++it) {
        if (it.key().isEmpty())
            continue;
        if (QVariant* slot = slotFor(it.key()))
            *slot = it.value();
    }
}

} // namespace kvr
