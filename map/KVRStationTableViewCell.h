#pragma once
#include "map/KVRStationModel.h"
#include "platform/TableView.h"

#include <QColor>
#include <QLabel>

namespace kvr {

// The station row of the lists and the search (80 pt high). Hosts call
// setModel(), then colour socLable() with idleColor().
class KVRStationTableViewCell : public TableViewCell {
    Q_OBJECT
public:
    explicit KVRStationTableViewCell(const QString& reuseIdentifier, QWidget* parent = nullptr);
    static constexpr int Height = 80;

    QLabel* socLable() const { return m_socLable; }
    void setModel(const KVRStationModelPtr& model);
    KVRStationModelPtr model() const { return m_model; }

    // Grey for no idle pile ("0" or empty), green otherwise.
    static QColor idleColor(const QString& idleNum);

    void prepareForReuse() override;

private:
    QLabel* m_socLable = nullptr;
    KVRStationModelPtr m_model;
};

} // namespace kvr
