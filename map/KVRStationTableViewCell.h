#pragma once
#include "map/FleetRow.h"
#include "map/KVRStationModel.h"

#include <QColor>
#include <QLabel>

namespace kvr {

// The station row of the lists and the search (80 pt high). Hosts call
// setModel(), then colour socLable() with idleColor().
class KVRStationTableViewCell : public FleetRow {
    Q_OBJECT
public:
    explicit KVRStationTableViewCell(const QString& reuseIdentifier, QWidget* parent = nullptr);

    // The row every host shows for a station: reused (or made) under
    // "stationCell", without selection highlight, filled, then coloured.
    static KVRStationTableViewCell* hostRow(TableView* table, const KVRStationModelPtr& station);

    QLabel* socLable() const { return m_socLable; }
    // Sets every field of the row; a null record empties it.
    void setModel(const KVRStationModelPtr& model);
    KVRStationModelPtr model() const { return m_model; }

    // Grey for no idle pile ("0" or empty), green otherwise.
    static QColor idleColor(const QString& idleNum);

    void prepareForReuse() override;

private:
    KVRStationModelPtr m_model;
};

} // namespace kvr
