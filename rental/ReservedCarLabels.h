#pragma once
#include <QString>

class QLabel;
class QWidget;

namespace kvr {

class KVRAppointmentModel;

// The car of a reservation as the route map's card shows it: the picture with
// the battery on it, then the plate, the range and the time left in three
// lines to its right.
class ReservedCarLabels {
public:
    explicit ReservedCarLabels(QWidget* parent);

    // Fills the battery, plate and range (`rangeFormat` such as "可续航%1km");
    // null empties all four.
    void setRecord(const KVRAppointmentModel* record, const QString& rangeFormat);
    // The three lines beside the picture: the plate `plateWidth` wide, the
    // others `textWidth`.
    void layout(int plateWidth, int textWidth);

    QLabel* remainingLabel() const { return m_remainingLabel; }

private:
    QLabel* m_socLable;
    QLabel* m_plateLabel;
    QLabel* m_mileageLabel;
    QLabel* m_remainingLabel;
};

} // namespace kvr
