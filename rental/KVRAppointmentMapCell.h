#pragma once
#include "platform/TableView.h"
#include "rental/KVRAppointmentModel.h"
#include "rental/ReservedCarLabels.h"

#include <QPointer>

class QLabel;

namespace kvr {

class Button;
class Timer;
class ViewController;

// The reservation walked to, at the bottom of the route map: the car, the
// time left counted once a second from the record's own deadline, and the
// lock and cancel buttons of the reserved-car row. An expiry or a cancel ends
// the walk (the map's stack back to its root). It counts only while the map
// lies above two other screens; without a record it shows "--" and does
// nothing.
class KVRAppointmentMapCell : public TableViewCell {
    Q_OBJECT
public:
    static constexpr int Height = 80;
    explicit KVRAppointmentMapCell(QWidget* parent = nullptr);

    // Set by the route map in this order.
    void setAppointmentModel(const KVRAppointmentModelPtr& model);
    void setMapCtrl(ViewController* map) { m_mapCtrl = map; }
    // The seconds the reserved-car row counted for the same record: shown
    // until the first tick; 0 keeps the record's own text.
    void setRemaining(int seconds);

    const KVRAppointmentModelPtr& appointmentModel() const { return m_model; }
    bool isCounting() const;

    void timerFireMethod();
    void zucheAction();
    void cancelAction();

    QLabel* remainingLabel() const { return m_car.remainingLabel(); }
    Button* zucheBut() const { return m_zucheBut; }
    Button* cancelBut() const { return m_cancelBut; }

protected:
    void resizeEvent(QResizeEvent* e) override;

private:
    void layout();
    void sendLock();
    void updateButtons();
    void expire();
    void backToRoot();

    KVRAppointmentModelPtr m_model;
    QPointer<ViewController> m_mapCtrl;
    int m_remaining = 0;
    bool m_inFlight = false;
    Timer* m_timer = nullptr;
    ReservedCarLabels m_car;
    Button* m_zucheBut = nullptr;
    Button* m_cancelBut = nullptr;
    QWidget* m_bottomLine = nullptr;
};

} // namespace kvr
