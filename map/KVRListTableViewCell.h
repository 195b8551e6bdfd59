#pragma once
#include "map/FleetRow.h"
#include "map/KVRCarModel.h"
#include "platform/StarRatingView.h"

#include <QColor>
#include <QLabel>

namespace kvr {

// The car row of the lists, the search and the station page (80 pt high).
// Hosts call setModel(), then setCardType(), then colour socLable() with
// batteryColor().
class KVRListTableViewCell : public FleetRow {
    Q_OBJECT
public:
    explicit KVRListTableViewCell(const QString& reuseIdentifier, QWidget* parent = nullptr);

    // The row every host shows for a car: reused (or made) under "carCell",
    // without selection highlight, filled, then its charge coloured.
    static KVRListTableViewCell* hostRow(TableView* table, const KVRCarModelPtr& car, const QString& cardType);

    QLabel* socLable() const { return m_socLable; }
    // Sets every field of the row, so a reused row shows nothing of its
    // previous car; a null record empties it.
    void setModel(const KVRCarModelPtr& model);
    KVRCarModelPtr model() const { return m_model; }
    // "1" shows the car's state text.
    void setCardType(const QString& cardType);
    QString cardType() const { return m_cardType; }

    // Green from 20 % charge, grey below (also for a value that is no number).
    static QColor batteryColor(const QString& electricity);
    // The plate without the bracketed note after it: the text before the
    // first "(", then before the first "（".
    static QString plateText(const QString& numberPlate);
    // reViewValue / 5 in 0..1; no stars for "", "0" or a value that is no number.
    static qreal starFraction(const QString& reViewValue);

    void prepareForReuse() override;

protected:
    void layoutRightEdge() override;

private:
    QLabel* m_stateLabel = nullptr;
    StarRatingView* m_starView = nullptr;
    KVRCarModelPtr m_model;
    QString m_cardType;
};

} // namespace kvr
