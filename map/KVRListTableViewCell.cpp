#include "map/KVRListTableViewCell.h"

#include "app/core/DataService.h"

namespace kvr {

KVRListTableViewCell::KVRListTableViewCell(const QString& reuseIdentifier, QWidget* parent)
    : TableViewCell(reuseIdentifier, parent), m_socLable(new QLabel(this)) {
    m_socLable->setObjectName(QStringLiteral("socLable"));
    m_socLable->setGeometry(10, 15, 60, 40);
    m_socLable->setAlignment(Qt::AlignCenter);
}

void KVRListTableViewCell::setModel(const KVRCarModelPtr& model) {
    m_model = model;
    m_socLable->setText(model ? model->electricity() + QLatin1Char('%') : QString());
}

void KVRListTableViewCell::setCardType(const QString& cardType) { m_cardType = cardType; }

QColor KVRListTableViewCell::batteryColor(const QString& electricity) {
    return DataService::integerValue(electricity) >= 20 ? QColor(30, 170, 55) : QColor(232, 232, 232);
}

void KVRListTableViewCell::prepareForReuse() {
    TableViewCell::prepareForReuse();
    m_model.reset();
    m_cardType.clear();
}

} // namespace kvr
