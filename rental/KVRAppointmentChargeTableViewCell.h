#pragma once
#include "rental/KVRAppointmentRow.h"

namespace kvr {

// A reserved charging pile in the reservation list: the station, the pile,
// the time left of its hold, and the buttons that open the pile's door,
// cancel and hand over to driving navigation.
class KVRAppointmentChargeTableViewCell : public KVRAppointmentRow {
    Q_OBJECT
public:
    explicit KVRAppointmentChargeTableViewCell(QWidget* parent = nullptr);

    void zucheAction() override;
    void navAction() override;

protected:
    void fill(const KVRAppointmentModel& model) override;
};

} // namespace kvr
