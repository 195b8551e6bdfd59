/*
 * Turns list answers into shared records for the rows; cars can come from the answer's QVariant
 * tree or from records already read. Both car readers ask seesIdleCarsOnly once, before their
 * loop, and then leave out cars of state "6".
 */
#include "map/FleetLists.h"

namespace kvr {

namespace {
// A missing key or a wrong type on the way down gives an empty map and then an invalid QVariant,
// so a broken answer reads as no list.
QVariant listValue(const QVariantMap& answer) {
    return answer.value(QStringLiteral("data")).toMap().value(QStringLiteral("list"));
}

} // namespace

bool seesIdleCarsOnly(const QString& cardType) {
    return cardType.isEmpty() || cardType == QLatin1String("0");
}

QList<KVRCarModelPtr> readCarList(const QVariantMap& answer, const QString& cardType) {
    const bool dropOffline = seesIdleCarsOnly(cardType);
    QList<KVRCarModelPtr> cars;
    for (const QVariant& element : answerList(answer)) {
        if (element.typeId() != QMetaType::QVariantMap)
            continue;
        const QVariantMap car = element.toMap();
        if (dropOffline && car.value(QStringLiteral("state")).toString() == QLatin1String("6"))
            continue;
        cars.append(std::make_shared<KVRCarModel>(car));
    }
    return cars;
}

QList<KVRCarModelPtr> readCarList(std::vector<KVRCarModel> records, const QString& cardType) {
    const bool dropOffline = seesIdleCarsOnly(cardType);
    QList<KVRCarModelPtr> cars;
    cars.reserve(qsizetype(records.size()));
    // The state is tested before the move, which may empty the record.
    for (KVRCarModel& car : records)
        if (!(dropOffline && car.state() == QLatin1String("6")))
            cars.append(std::make_shared<KVRCarModel>(std::move(car)));
    return cars;
}

QList<KVRStationModelPtr> readStationList(const QVariantMap& answer) {
    return recordsOfList<KVRStationModel>(answer);
}

bool carriesList(const QVariantMap& answer) {
    return listValue(answer).typeId() == QMetaType::QVariantList;
}

} // namespace kvr
