/*
 * Shows one station as a list row. hostRow takes a recycled cell or makes a new one, setModel
 * writes the texts and the count's colour, and prepareForReuse empties the row through the same
 * setter.
 */
#include "map/KVRStationTableViewCell.h"

namespace kvr {

KVRStationTableViewCell::KVRStationTableViewCell(const QString& reuseIdentifier, QWidget* parent)
    : FleetRow(reuseIdentifier, QStringLiteral("list_pile"), 220, parent) {}

KVRStationTableViewCell* KVRStationTableViewCell::hostRow(TableView* table, const KVRStationModelPtr& station) {
    const QString identifier = QStringLiteral("stationCell");
    // The cast is unchecked, so within a table this identifier must belong to this class alone.
    auto* cell = static_cast<KVRStationTableViewCell*>(table->dequeueReusableCell(identifier));
    if (!cell) {
        cell = new KVRStationTableViewCell(identifier);
        cell->setSelectionStyle(SelectionStyle::None);
    }
    cell->setModel(station);
    setTextColor(cell->socLable(), idleColor(station ? station->idleNum() : QString()));
    return cell;
}

void KVRStationTableViewCell::setModel(const KVRStationModelPtr& model) {
    m_model = model;
    // A null model reads from this blank record, so one path both fills and clears the row.
    static const KVRStationModel empty;
    const KVRStationModel& station = model ? *model : empty;
    const QString idle = station.idleNum();
    const bool none = idle.isEmpty() || idle == QLatin1String("0");
    // No model gives an empty label, an idle count of "" or "0" gives "0个", and "3" gives "3个".
    m_socLable->setText(!model ? QString() : none ? QStringLiteral("0个") : idle + QStringLiteral("个"));
    setTextColor(m_socLable, idleColor(idle));
    fillShared(station.nameStr(), model ? QStringLiteral("可租车 %1 辆").arg(station.rentVehicleNum()) : QString(),
               station.address(), station.distance());
}

QColor KVRStationTableViewCell::idleColor(const QString& idleNum) {
    return idleNum.isEmpty() || idleNum == QLatin1String("0") ? Colors::separator() : Colors::green();
}

void KVRStationTableViewCell::prepareForReuse() {
    FleetRow::prepareForReuse();
    setModel(nullptr);
}

} // namespace kvr
