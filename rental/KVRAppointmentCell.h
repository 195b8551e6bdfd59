#pragma once
#include "rental/KVRAppointmentRow.h"

namespace kvr {

// A reserved car in the reservation list: the car, the time left of its hold
// (or of its lock window), and the buttons that open the lock, cancel and
// guide.
class KVRAppointmentCell : public KVRAppointmentRow {
    Q_OBJECT
public:
    explicit KVRAppointmentCell(QWidget* parent = nullptr);

    void zucheAction() override;
    void navAction() override;

protected:
    void fill(const KVRAppointmentModel& model) override;
};

} // namespace kvr
