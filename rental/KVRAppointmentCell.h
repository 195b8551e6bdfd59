#pragma once
#include "platform/TableView.h"
#include "rental/KVRAppointmentModel.h"
#include "rental/ReservedCarLabels.h"

#include <QPointer>

class QLabel;

namespace kvr {

class Button;
class KVRAppointmentViewController;

// A reserved car in the reservation list: the car, the time left of its hold
// (or of its lock window), and the buttons that open the lock, cancel and
// guide. The row only shows its record: the list's timer counts, and the list
// sends the commands, so a row that is reused or rebuilt loses nothing.
class KVRAppointmentCell : public TableViewCell {
    Q_OBJECT
public:
    static constexpr int Height = 135;
    explicit KVRAppointmentCell(QWidget* parent = nullptr);

    // Fills every field from the record; null empties the row.
    void setModel(const KVRAppointmentModelPtr& model);
    const KVRAppointmentModelPtr& model() const { return m_model; }
    void setIndexPath(IndexPath index) { m_indexPath = index; }
    IndexPath indexPath() const { return m_indexPath; }
    void setAppointmentCtrl(KVRAppointmentViewController* ctrl) { m_appointmentCtrl = ctrl; }
    // Shows the record's count and the buttons' state again.
    void showRemaining();

    void zucheAction();
    void cancelAction();
    void navAction();

    Button* zucheBut() const { return m_zucheBut; }
    Button* cancelBut() const { return m_cancelBut; }
    Button* navBut() const { return m_navBut; }
    void prepareForReuse() override;

protected:
    void resizeEvent(QResizeEvent* e) override;

private:
    void layout();

    KVRAppointmentModelPtr m_model;
    IndexPath m_indexPath;
    QPointer<KVRAppointmentViewController> m_appointmentCtrl;
    ReservedCarLabels m_car;
    Button* m_cancelBut = nullptr;
    Button* m_zucheBut = nullptr;
    Button* m_navBut = nullptr;
    QWidget* m_bottomLine = nullptr;
};

} // namespace kvr
