/*
 * Shows a member's reserved cars and piles, counts them down and sends the commands of their
 * buttons. Both lists signal a refill, and that signal reloads the table, so expired holds and
 * removed reservations leave the screen by a refill of their list. A button's command goes through
 * send, which marks the reservation as in flight and applies a successful answer to the record
 * that stands for it by then. Records are matched by id because a load may replace them while an
 * alert or a request is open.
 */
#include "rental/KVRAppointmentViewController.h"

#include "app/core/DataService.h"
#include "app/core/Session.h"
#include "app/core/KVRSectionHeader.h"
#include "app/core/Numbers.h"
#include "map/PileCommands.h"
#include "member/MemberLists.h"
#include "platform/AlertView.h"
#include "platform/Clock.h"
#include "platform/NavigationController.h"
#include "platform/RefreshControl.h"
#include "platform/Widgets.h"
#include "rental/KVRAppointmentCell.h"
#include "rental/KVRAppointmentChargeTableViewCell.h"
#include "rental/RentalCommands.h"

#include <QPointer>

namespace kvr {

namespace {

const QString kLockMessage = QStringLiteral("门锁将开启，请3分钟内在车机上输入租车密码，3分钟后将取消此次预约！");
const QString kDoorMessage = QStringLiteral("桩门将开启，您是否已在桩旁？");

// Sends a built command with a plain completion, as the pile commands send theirs.
std::function<void(Completion)> sending(Command command) {
    return [command = std::move(command)](Completion block) { DataService::requestData(command, std::move(block)); };
}

} // namespace

KVRAppointmentViewController::KVRAppointmentViewController(QWidget* parent) : KVRMyBaseViewController(parent) {
    setObjectName(QStringLiteral("KVRAppointmentViewController"));
    // Going through the setters also connects the refill signal, and since they ignore null, both
    // list pointers stay non-null from here on. The reload they trigger does nothing before the
    // table exists.
    setAppointmentCarList(std::make_shared<SharedList<KVRAppointmentModel>>());
    setAppointmentStationList(std::make_shared<SharedList<KVRAppointmentModel>>());
}

KVRAppointmentViewController* KVRAppointmentViewController::push(NavigationController* nav) {
    if (!nav)
        return nullptr;
    auto* list = new KVRAppointmentViewController;
    list->setTitleLabStr(QStringLiteral("我的预约"));
    nav->pushViewController(list, true);
    return list;
}

void KVRAppointmentViewController::setAppointmentCarList(const SharedListPtr<KVRAppointmentModel>& list) {
    if (!list)
        return;
    disconnect(m_carConnection);
    m_appointmentCarList = list;
    m_carConnection = connect(list.get(), &SharedListSignals::refilled, this, &KVRAppointmentViewController::reload);
    reload();
}

void KVRAppointmentViewController::setAppointmentStationList(const SharedListPtr<KVRAppointmentModel>& list) {
    if (!list)
        return;
    disconnect(m_stationConnection);
    m_appointmentStationList = list;
    m_stationConnection =
        connect(list.get(), &SharedListSignals::refilled, this, &KVRAppointmentViewController::reload);
    reload();
}

void KVRAppointmentViewController::viewDidLoad() {
    KVRMyBaseViewController::viewDidLoad();
    setBackgroundColor(this, Colors::background());
    m_appointmentView = new TableView(this);
    m_appointmentView->setObjectName(QStringLiteral("appointmentView"));
    m_appointmentView->setRowHeight(KVRAppointmentRow::Height);
    m_appointmentView->setDataSource(this);
    setBackgroundColor(m_appointmentView->viewport(), Colors::background());
    // Has to exist before a load is answered, as the answer ends its refreshing without a null
    // check.
    m_header = new RefreshHeader(m_appointmentView);
    connect(m_header, &RefreshHeader::refreshRequested, this, &KVRAppointmentViewController::_loadAppointmentData);
    m_timer = new Timer(this);
    connect(m_timer, &Timer::timeout, this, &KVRAppointmentViewController::timerFireMethod);
    m_timer->start(1000);
    layoutSubviews();
    m_appointmentView->reloadData();
}

void KVRAppointmentViewController::layoutSubviews() {
    KVRMyBaseViewController::layoutSubviews();
    if (m_appointmentView)
        m_appointmentView->setGeometry(0, naviH(), width(), std::max(0, height() - 59));
}

void KVRAppointmentViewController::viewWillAppear(bool animated) {
    KVRMyBaseViewController::viewWillAppear(animated);
    _loadAppointmentData();
}

void KVRAppointmentViewController::backAction() {
    if (NavigationController* nav = navigationController())
        nav->popToRootViewController(true);
}

void KVRAppointmentViewController::reload() {
    if (m_appointmentView)
        m_appointmentView->reloadData();
}

void KVRAppointmentViewController::_loadAppointmentData() {
    MemberLists::shared()->load(MemberLists::List::Reservations, keyed(this, QStringLiteral("reservations")),
                                [](KVRAppointmentViewController* self, bool ok, const Answer& answer) {
                                    // A failed load shows its message and leaves both lists as
                                    // they were. The test below looks at the car list alone, so
                                    // both setters have to be given lists from the same source.
                                    if (!ok) {
                                        DataService::alertMessage(answer.value(QStringLiteral("msg")));
                                    } else if (self->m_appointmentCarList != MemberLists::shared()->cars()) {
                                        // A list opened on its own shows the member's reservations in lists of its own.
                                        self->m_appointmentStationList->refill(
                                            MemberLists::shared()->piles()->records());
                                        self->m_appointmentCarList->refill(MemberLists::shared()->cars()->records());
                                    }
                                    self->m_header->endRefreshing();
                                });
}

bool KVRAppointmentViewController::isOnStack() const {
    const NavigationController* nav = navigationController();
    if (!nav)
        return false;
    const QList<ViewController*> stack = nav->viewControllers();
    // A list at the root of its stack does not count, while one covered by another screen does, so
    // its holds keep running out. The cast only serves the comparison with non-const pointers.
    return stack.size() >= 2 && stack.contains(const_cast<KVRAppointmentViewController*>(this));
}

bool KVRAppointmentViewController::isCounting() const {
    return m_timer && m_timer->isActive();
}

void KVRAppointmentViewController::timerFireMethod() {
    if (!isOnStack()) {
        m_timer->stop();
        return;
    }
    countDown();
}

void KVRAppointmentViewController::countDown() {
    const qint64 now = Clock::now().toMSecsSinceEpoch();
    bool ended = false;
    // The braces copy the shared pointers, which keeps each list alive through the loop even if a
    // member is set to another list meanwhile.
    for (const SharedListPtr<KVRAppointmentModel>& list : {m_appointmentCarList, m_appointmentStationList}) {
        QList<KVRAppointmentModelPtr> kept, over;
        // count also updates the record's remaining seconds, so it has to run for every record.
        // Unknown goes to kept: a reservation without readable times stays listed.
        for (const KVRAppointmentModelPtr& r : list->records())
            (r->count(now) == KVRAppointmentModel::Count::Over ? over : kept).append(r);
        if (over.isEmpty())
            continue;
        ended = true;
        for (const KVRAppointmentModelPtr& r : std::as_const(over)) {
            const QString text = r->isPile()
                                     ? QStringLiteral("%1号桩已到预约时间！").arg(figureOrDashes(r->pileInSerialNum()))
                                     : QStringLiteral("%1已到预约时间！").arg(r->numberPlate());
            DataService::alertMessage(text);
            DataService::voiceFromString(text);
        }
        // The server is not told: its own hold ends at the same time.
        list->refill(std::move(kept));
    }
    // A refill has already reloaded the table with the new counts, so only a tick that ended
    // nothing refreshes the rows here.
    if (!ended)
        showRows();
}

void KVRAppointmentViewController::showRows() {
    if (!m_appointmentView)
        return;
    for (TableViewCell* c : m_appointmentView->visibleCells())
        if (auto* row = qobject_cast<KVRAppointmentRow*>(c))
            row->showRemaining();
}

QString KVRAppointmentViewController::keyOf(const KVRAppointmentModel& record) {
    // The type prefix keeps equal ids apart: 7 becomes car/7 or pile/7. Without an id the record's
    // address stands in; send's completion holds the record, so the address cannot be reused while
    // the request is pending.
    const QString id = record.I_D().isEmpty() ? QStringLiteral("record:%1").arg(quintptr(&record)) : record.I_D();
    return (record.isPile() ? QStringLiteral("pile/") : QStringLiteral("car/")) + id;
}

bool KVRAppointmentViewController::isInFlight(const KVRAppointmentModel& record) const {
    return m_inFlight.contains(keyOf(record));
}

const SharedListPtr<KVRAppointmentModel>&
KVRAppointmentViewController::listOf(const KVRAppointmentModel& record) const {
    return record.isPile() ? m_appointmentStationList : m_appointmentCarList;
}

KVRAppointmentModelPtr KVRAppointmentViewController::current(const KVRAppointmentModelPtr& record) const {
    const QString id = record->I_D();
    // After a reload the same reservation can be a new object, hence the match by id. An empty id
    // matches only the object itself, or two records without ids would be taken for one.
    for (const KVRAppointmentModelPtr& r : listOf(*record)->records())
        if (r == record || (!id.isEmpty() && r->I_D() == id))
            return r;
    return nullptr;
}

void KVRAppointmentViewController::remove(const KVRAppointmentModelPtr& record) {
    const SharedListPtr<KVRAppointmentModel>& list = listOf(*record);
    QList<KVRAppointmentModelPtr> kept = list->records();
    // removeAll compares pointers, so the record passed has to be the one in the list now; an
    // older object with the same id would remove nothing.
    kept.removeAll(record);
    list->refill(std::move(kept));
}

void KVRAppointmentViewController::openLock(const KVRAppointmentModelPtr& record) {
    if (!record || record->isLockOpened() || isInFlight(*record))
        return;
    // The user may answer after the screen is gone: the QPointer then reads null, while the shared
    // pointer keeps the record alive. Button 1 is the second title, 确定.
    QPointer<KVRAppointmentViewController> self = this;
    auto* alert = new AlertView(QStringLiteral("提示"), kLockMessage, {QStringLiteral("取消"), QStringLiteral("确定")},
                                [self, record](int button) {
                                    if (self && button == 1)
                                        self->sendLock(record);
                                });
    alert->show();
    DataService::voiceFromString(kLockMessage);
}

void KVRAppointmentViewController::sendLock(const KVRAppointmentModelPtr& record) {
    // The checks made before the alert are not repeated here, as send makes them again at the
    // moment of sending.
    send(record, sending(RentalCommands::rentCar(record->vin())),
         [](KVRAppointmentViewController*, const KVRAppointmentModelPtr& current) {
             // A window already running keeps its end.
             if (!current->isLockOpened())
                 current->openLock();
         });
}

void KVRAppointmentViewController::openPileDoor(const KVRAppointmentModelPtr& record) {
    if (!record || !record->isPile() || isInFlight(*record))
        return;
    QPointer<KVRAppointmentViewController> self = this;
    auto* alert = new AlertView(
        QStringLiteral("提示"), kDoorMessage, {QStringLiteral("否"), QStringLiteral("是")}, [self, record](int button) {
            if (!self || button != 1)
                return;
            // The door opened ends the reservation.
            self->send(
                record,
                [record](Completion block) {
                    DataService::requestData(PileCommands::openPileDoor(record->stationId(), record->pileId()),
                                             std::move(block));
                },
                [](KVRAppointmentViewController* list, const KVRAppointmentModelPtr& current) {
                    // Reached only on success, so a refused door keeps its reservation.
                    list->remove(current);
                });
        });
    alert->show();
}

void KVRAppointmentViewController::cancelReservation(const KVRAppointmentModelPtr& record) {
    if (!record)
        return;
    const QString id = record->I_D();
    // Both branches of the conditional need a common type, so the bare lambda is wrapped in
    // std::function, which sending already returns.
    send(record,
         record->isPile() ? std::function<void(Completion)>(
             [id](Completion block) { DataService::requestData(PileCommands::cancelPile(id), std::move(block)); })
                          : sending(RentalCommands::cancelCarReservation(id)),
         [](KVRAppointmentViewController* self, const KVRAppointmentModelPtr& current) { self->remove(current); });
}

void KVRAppointmentViewController::send(
    const KVRAppointmentModelPtr& record, const std::function<void(Completion)>& request,
    std::function<void(KVRAppointmentViewController*, const KVRAppointmentModelPtr&)> done) {
    // Also a second alert confirmed while the first command runs sends nothing.
    if (!record || record->isLockOpened() || isInFlight(*record))
        return;
    // Taken once and captured, so the answer clears the very key that was set, even if a reload
    // has replaced the record.
    const QString key = keyOf(*record);
    // Marked before the request starts; were it done after, an answer arriving at once would
    // remove nothing and leave the buttons off.
    m_inFlight.insert(key);
    showRows();
    request(ownedPart<KVRAppointmentViewController>(
        {this, {}},
        OwnedCompletion<KVRAppointmentViewController>(
            [record, key, done](KVRAppointmentViewController* self, bool ok, const Answer&) {
                // Cleared first, on failure too, so that rows rebuilt by a refill in done already
                // find the request finished.
                self->m_inFlight.remove(key);
                // If the hold ran out or a load dropped it meanwhile, no record is found and a
                // successful answer changes nothing in the lists.
                if (const KVRAppointmentModelPtr current = self->current(record); ok && current)
                    done(self, current);
                // Neither a failure nor an opened lock refills a list, so the buttons' new state
                // has to be shown here.
                self->showRows();
            }),
        DataService::toastMsg));
}

int KVRAppointmentViewController::numberOfRows(TableView*, int section) {
    return section == 0 ? m_appointmentCarList->size() : m_appointmentStationList->size();
}

TableViewCell* KVRAppointmentViewController::cellForRow(TableView* table, IndexPath index) {
    auto fill = [&](auto* row, const SharedListPtr<KVRAppointmentModel>& list) {
        // Set before the model, because setModel asks the controller whether the reservation is in
        // flight; a new row would otherwise show its buttons enabled during a request.
        row->setAppointmentCtrl(this);
        row->setModel(list->value(index.row));
        row->setIndexPath(index);
        return row;
    };
    if (index.section == 0) {
        // The cast is unchecked, so each reuse id must stay bound to one row class: carId to the
        // car's cell, cellId to the pile's.
        auto* row = static_cast<KVRAppointmentCell*>(table->dequeueReusableCell(QStringLiteral("carId")));
        return fill(row ? row : new KVRAppointmentCell, m_appointmentCarList);
    }
    auto* row = static_cast<KVRAppointmentChargeTableViewCell*>(table->dequeueReusableCell(QStringLiteral("cellId")));
    return fill(row ? row : new KVRAppointmentChargeTableViewCell, m_appointmentStationList);
}

QWidget* KVRAppointmentViewController::viewForHeader(TableView*, int section) {
    // The bool serves as the second index below: 0 picks the heading, 1 the text for an empty
    // section. The first index has room for sections 0 and 1 only, matching numberOfSections.
    const bool empty = (section == 0 ? m_appointmentCarList : m_appointmentStationList)->isEmpty();
    static const char* const texts[2][2] = {{"    预约的车辆", "    没有预约的车辆"},
                                            {"    预约的充电桩", "    没有预约的充电桩"}};
    auto* header = new KVRSectionHeader(QString::fromUtf8(texts[section][empty]), empty);
    header->setObjectName(QStringLiteral("sectionHeader%1").arg(section));
    return header;
}

} // namespace kvr
