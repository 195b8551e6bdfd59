#include "map/KVRStationTableViewCell.h"

namespace kvr {

KVRStationTableViewCell::KVRStationTableViewCell(const QString& reuseIdentifier, QWidget* parent)
    : TableViewCell(reuseIdentifier, parent), m_socLable(new QLabel(this)) {
    m_socLable->setObjectName(QStringLiteral("socLable"));
    m_socLable->setGeometry(10, 15, 60, 40);
    m_socLable->setAlignment(Qt::AlignCenter);
}

void KVRStationTableViewCell::setModel(const KVRStationModelPtr& model) {
    m_model = model;
    m_socLable->setText(model ? model->idleNum() + QStringLiteral("个") : QString());
}

QColor KVRStationTableViewCell::idleColor(const QString& idleNum) {
    return idleNum.isEmpty() || idleNum == QLatin1String("0") ? QColor(232, 232, 232) : QColor(30, 170, 55);
}

void KVRStationTableViewCell::prepareForReuse() {
    TableViewCell::prepareForReuse();
    m_model.reset();
}

} // namespace kvr
