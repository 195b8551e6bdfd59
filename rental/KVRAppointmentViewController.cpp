#include "rental/KVRAppointmentViewController.h"

#include "app/core/DataService.h"
#include "app/core/KVRSectionHeader.h"
#include "platform/AlertView.h"
#include "platform/Clock.h"
#include "platform/NavigationController.h"
#include "platform/RefreshControl.h"
#include "platform/Widgets.h"
#include "rental/KVRAppointmentCell.h"

#include <QPointer>

namespace kvr {

namespace {

const QString kLockMessage = QStringLiteral("门锁将开启，请3分钟内在车机上输入租车密码，3分钟后将取消此次预约！");

// A reserved pile, shown plainly: its station and its number there.
class PileRow : public TableViewCell {
public:
    PileRow() : TableViewCell(QStringLiteral("cellId")) {
        setSelectionStyle(SelectionStyle::None);
        setBackgroundColor(this, Qt::white);
        m_station = makeLabel(this, QRect(15, 10, 345, 20), {}, 16, Colors::primaryText());
        m_station->setObjectName(QStringLiteral("stationNameLabel"));
        m_pile = makeLabel(this, QRect(15, 34, 345, 20), {}, 13, Colors::secondaryText());
        m_pile->setObjectName(QStringLiteral("pileLabel"));
    }
    void setModel(const KVRAppointmentModelPtr& record) {
        m_station->setText(record ? record->stationName() : QString());
        m_pile->setText(record ? QStringLiteral("%1号桩").arg(record->pileInSerialNum()) : QString());
    }

private:
    QLabel* m_station;
    QLabel* m_pile;
};

} // namespace

KVRAppointmentViewController::KVRAppointmentViewController(QWidget* parent) : KVRMyBaseViewController(parent) {
    setObjectName(QStringLiteral("KVRAppointmentViewController"));
    setAppointmentCarList(std::make_shared<SharedList<KVRAppointmentModel>>());
    setAppointmentStationList(std::make_shared<SharedList<KVRAppointmentModel>>());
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
    m_appointmentView->setRowHeight(KVRAppointmentCell::Height);
    m_appointmentView->setDataSource(this);
    setBackgroundColor(m_appointmentView->viewport(), Colors::background());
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
    const int seq = ++m_loadSeq;
    QPointer<KVRAppointmentViewController> self = this;
    DataService::requestData(DataService::urlFor(DataService::ServicePath),
                             {{QStringLiteral("cmd"), QStringLiteral("60001")},
                              {QStringLiteral("memberId"), DataService::getPkCode().value(1)}},
                             [self, seq](bool ok, const Answer& answer) {
                                 // An answer a later load superseded, or one for a list
                                 // that is gone, changes nothing.
                                 if (!self || seq != self->m_loadSeq)
                                     return;
                                 if (ok) {
                                     QList<KVRAppointmentModelPtr> cars, piles;
                                     for (auto& r : recordsOfList<KVRAppointmentModel>(answer))
                                         (r->isPile() ? piles : cars).append(r);
                                     self->m_appointmentStationList->refill(std::move(piles));
                                     self->m_appointmentCarList->refill(std::move(cars));
                                 } else {
                                     DataService::alertMessage(answer.value(QStringLiteral("msg")));
                                 }
                                 self->m_header->endRefreshing();
                             });
}

bool KVRAppointmentViewController::isOnStack() const {
    const NavigationController* nav = navigationController();
    if (!nav)
        return false;
    const QList<ViewController*> stack = nav->viewControllers();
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
    QList<KVRAppointmentModelPtr> over;
    for (const KVRAppointmentModelPtr& r : m_appointmentCarList->records())
        if (r->count(now) == KVRAppointmentModel::Count::Over)
            over.append(r);
    if (over.isEmpty()) {
        showRows();
        return;
    }
    QList<KVRAppointmentModelPtr> kept;
    for (const KVRAppointmentModelPtr& r : m_appointmentCarList->records())
        if (!over.contains(r))
            kept.append(r);
    for (const KVRAppointmentModelPtr& r : std::as_const(over)) {
        const QString text = QStringLiteral("%1已到预约时间！").arg(r->numberPlate());
        DataService::alertMessage(text);
        DataService::voiceFromString(text);
    }
    // The server is not told: its own hold ends at the same time.
    m_appointmentCarList->refill(std::move(kept));
}

void KVRAppointmentViewController::showRows() {
    if (!m_appointmentView)
        return;
    for (TableViewCell* c : m_appointmentView->visibleCells())
        if (auto* row = qobject_cast<KVRAppointmentCell*>(c))
            row->showRemaining();
}

QString KVRAppointmentViewController::keyOf(const KVRAppointmentModel& record) {
    return record.I_D().isEmpty() ? QStringLiteral("record:%1").arg(quintptr(&record)) : record.I_D();
}

bool KVRAppointmentViewController::isInFlight(const KVRAppointmentModel& record) const {
    return m_inFlight.contains(keyOf(record));
}

KVRAppointmentModelPtr KVRAppointmentViewController::currentCar(const KVRAppointmentModelPtr& record) const {
    const QString id = record->I_D();
    for (const KVRAppointmentModelPtr& r : m_appointmentCarList->records())
        if (r == record || (!id.isEmpty() && r->I_D() == id))
            return r;
    return nullptr;
}

void KVRAppointmentViewController::removeCar(const KVRAppointmentModelPtr& record) {
    QList<KVRAppointmentModelPtr> kept = m_appointmentCarList->records();
    kept.removeAll(record);
    m_appointmentCarList->refill(std::move(kept));
}

void KVRAppointmentViewController::openLock(const KVRAppointmentModelPtr& record) {
    if (!record || record->isLockOpened() || isInFlight(*record))
        return;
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
    send(record,
         {{QStringLiteral("cmd"), QStringLiteral("50003")},
          {QStringLiteral("memberId"), DataService::getPkCode().value(1)},
          {QStringLiteral("vin"), record->vin()}},
         [](KVRAppointmentViewController*, const KVRAppointmentModelPtr& current) {
             // A window already running keeps its end.
             if (!current->isLockOpened())
                 current->openLock();
         });
}

void KVRAppointmentViewController::cancelReservation(const KVRAppointmentModelPtr& record) {
    if (!record)
        return;
    send(record, {{QStringLiteral("cmd"), QStringLiteral("50002")}, {QStringLiteral("scheduleId"), record->I_D()}},
         [](KVRAppointmentViewController* self, const KVRAppointmentModelPtr& current) { self->removeCar(current); });
}

void KVRAppointmentViewController::send(const KVRAppointmentModelPtr& record, const Params& params,
                                        std::function<void(KVRAppointmentViewController*, const KVRAppointmentModelPtr&)> done) {
    // Also a second alert confirmed while the first lock runs sends nothing.
    if (!record || record->isLockOpened() || isInFlight(*record))
        return;
    const QString key = keyOf(*record);
    m_inFlight.insert(key);
    showRows();
    QPointer<KVRAppointmentViewController> self = this;
    DataService::requestData(DataService::urlFor(DataService::ServicePath), params,
                             [self, record, key, done](bool ok, const Answer& answer) {
                                 DataService::alertMessage(answer.value(QStringLiteral("msg")));
                                 if (!self)
                                     return;
                                 self->m_inFlight.remove(key);
                                 if (const KVRAppointmentModelPtr current = self->currentCar(record); ok && current)
                                     done(self, current);
                                 self->showRows();
                             });
}

int KVRAppointmentViewController::numberOfRows(TableView*, int section) {
    return section == 0 ? m_appointmentCarList->size() : m_appointmentStationList->size();
}

TableViewCell* KVRAppointmentViewController::cellForRow(TableView* table, IndexPath index) {
    if (index.section == 0) {
        auto* row = static_cast<KVRAppointmentCell*>(table->dequeueReusableCell(QStringLiteral("carId")));
        if (!row)
            row = new KVRAppointmentCell;
        row->setAppointmentCtrl(this);
        row->setModel(m_appointmentCarList->value(index.row));
        row->setIndexPath(index);
        return row;
    }
    auto* row = static_cast<PileRow*>(table->dequeueReusableCell(QStringLiteral("cellId")));
    if (!row)
        row = new PileRow;
    row->setModel(m_appointmentStationList->value(index.row));
    return row;
}

QWidget* KVRAppointmentViewController::viewForHeader(TableView*, int section) {
    const bool empty = (section == 0 ? m_appointmentCarList : m_appointmentStationList)->isEmpty();
    static const char* const texts[2][2] = {{"    预约的车辆", "    没有预约的车辆"},
                                             {"    预约的充电桩", "    没有预约的充电桩"}};
    auto* header = new KVRSectionHeader(QString::fromUtf8(texts[section][empty]), empty);
    header->setObjectName(QStringLiteral("sectionHeader%1").arg(section));
    return header;
}

} // namespace kvr
