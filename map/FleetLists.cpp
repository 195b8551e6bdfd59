#include "map/FleetLists.h"

namespace kvr {

namespace {
QVariant listValue(const QVariantMap& answer) {
    return answer.value(QStringLiteral("data")).toMap().value(QStringLiteral("list"));
}

QVariantList listOf(const QVariantMap& answer) {
    const QVariant list = listValue(answer);
    return list.typeId() == QMetaType::QVariantList ? list.toList() : QVariantList{};
}

bool isObject(const QVariant& v) {
    return v.typeId() == QMetaType::QVariantMap;
}
} // namespace

bool seesIdleCarsOnly(const QString& cardType) {
    return cardType.isEmpty() || cardType == QLatin1String("0");
}

QList<KVRCarModelPtr> readCarList(const QVariantMap& answer, const QString& cardType) {
    const bool dropOffline = seesIdleCarsOnly(cardType);
    QList<KVRCarModelPtr> cars;
    for (const QVariant& element : listOf(answer)) {
        if (!isObject(element))
            continue;
        const QVariantMap car = element.toMap();
        if (dropOffline && car.value(QStringLiteral("state")).toString() == QLatin1String("6"))
            continue;
        cars.append(std::make_shared<KVRCarModel>(car));
    }
    return cars;
}

QList<KVRStationModelPtr> readStationList(const QVariantMap& answer) {
    QList<KVRStationModelPtr> stations;
    for (const QVariant& element : listOf(answer))
        if (isObject(element))
            stations.append(std::make_shared<KVRStationModel>(element.toMap()));
    return stations;
}

bool carriesList(const QVariantMap& answer) {
    return listValue(answer).typeId() == QMetaType::QVariantList;
}

} // namespace kvr
