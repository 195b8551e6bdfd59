#pragma once
#include "map/KVRCarModel.h"
#include "platform/TableView.h"

#include <QColor>
#include <QLabel>

namespace kvr {

// The car row of the lists, the search and the station page (80 pt high).
// Hosts call setModel(), then setCardType(), then colour socLable() with
// batteryColor().
class KVRListTableViewCell : public TableViewCell {
    Q_OBJECT
public:
    explicit KVRListTableViewCell(const QString& reuseIdentifier, QWidget* parent = nullptr);
    static constexpr int Height = 80;

    QLabel* socLable() const { return m_socLable; }
    void setModel(const KVRCarModelPtr& model);
    KVRCarModelPtr model() const { return m_model; }
    // "1" shows the car's state text.
    void setCardType(const QString& cardType);
    QString cardType() const { return m_cardType; }

    // Green from 20 % charge, grey below (also for a value that is no number).
    static QColor batteryColor(const QString& electricity);

    void prepareForReuse() override;

private:
    QLabel* m_socLable = nullptr;
    KVRCarModelPtr m_model;
    QString m_cardType;
};

} // namespace kvr
