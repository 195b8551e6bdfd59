#pragma once
#include "app/core/DataService.h"
#include "app/core/KVRBaseViewController.h"
#include "platform/SharedList.h"
#include "platform/TableView.h"
#include "rental/KVRAppointmentModel.h"

#include <QSet>
#include <functional>

namespace kvr {

class NavigationController;
class RefreshHeader;
class Timer;

// The member's reservations: cars in section 0, piles in section 1. The two
// lists are shared objects (the Me tab hands over its own), reloaded from the
// server on every appearance; a refill reloads every view bound to them. One
// one-second timer counts every reservation down and ends the holds that run
// out; it stops for good once the screen has left its stack.
class KVRAppointmentViewController : public KVRMyBaseViewController, public TableViewDataSource {
    Q_OBJECT
public:
    explicit KVRAppointmentViewController(QWidget* parent = nullptr);
    // Pushes a list titled "我的预约" that loads its own reservations.
    static KVRAppointmentViewController* push(NavigationController* nav);

    // Another screen's lists, shown and refilled here, never replaced by a load.
    void setAppointmentCarList(const SharedListPtr<KVRAppointmentModel>& list);
    void setAppointmentStationList(const SharedListPtr<KVRAppointmentModel>& list);
    const SharedListPtr<KVRAppointmentModel>& appointmentCarList() const { return m_appointmentCarList; }
    const SharedListPtr<KVRAppointmentModel>& appointmentStationList() const { return m_appointmentStationList; }
    TableView* appointmentView() const { return m_appointmentView; }
    RefreshHeader* refreshHeader() const { return m_header; }
    bool isCounting() const;

    void _loadAppointmentData();
    // Back to the root of the stack, not to the screen that opened the list.
    void backAction() override;
    // The timer's tick: stops it for good once the list is no longer on a
    // stack of two screens or more, else counts down.
    void timerFireMethod();
    // Recounts every reservation from its deadline, shows the rows in view
    // and ends the holds that ran out.
    void countDown();

    // The rows' buttons. Each request keeps its reservation (by id, else the
    // record itself), so an answer after a reload finds the current record.
    void openLock(const KVRAppointmentModelPtr& record);
    // Asks "否"/"是" first; "是" opens the pile's door, which ends its reservation.
    void openPileDoor(const KVRAppointmentModelPtr& record);
    // A car's (50002) or a pile's (50006), by the record's type.
    void cancelReservation(const KVRAppointmentModelPtr& record);
    bool isInFlight(const KVRAppointmentModel& record) const;

    // TableViewDataSource
    int numberOfSections(TableView*) override { return 2; }
    int numberOfRows(TableView*, int section) override;
    TableViewCell* cellForRow(TableView* table, IndexPath index) override;
    int heightForHeader(TableView*, int) override { return 44; }
    QWidget* viewForHeader(TableView*, int section) override;

protected:
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void layoutSubviews() override;

private:
    static QString keyOf(const KVRAppointmentModel& record);
    // The list a record of this type belongs to.
    const SharedListPtr<KVRAppointmentModel>& listOf(const KVRAppointmentModel& record) const;
    // Its list's record of this reservation now, or null when it is gone.
    KVRAppointmentModelPtr current(const KVRAppointmentModelPtr& record) const;
    void remove(const KVRAppointmentModelPtr& record);
    void sendLock(const KVRAppointmentModelPtr& record);
    // Sends a command of one reservation (request(completion) sends it), whose
    // buttons stay off while it runs; every answer's msg is toasted. On
    // success, while the list exists and still holds the reservation, done()
    // gets its current record.
    void send(const KVRAppointmentModelPtr& record, const std::function<void(Completion)>& request,
              std::function<void(KVRAppointmentViewController*, const KVRAppointmentModelPtr&)> done);
    void showRows();
    void reload();
    bool isOnStack() const;

    SharedListPtr<KVRAppointmentModel> m_appointmentCarList;
    SharedListPtr<KVRAppointmentModel> m_appointmentStationList;
    QMetaObject::Connection m_carConnection, m_stationConnection;
    QSet<QString> m_inFlight;
    TableView* m_appointmentView = nullptr;
    RefreshHeader* m_header = nullptr;
    Timer* m_timer = nullptr;
};

} // namespace kvr
