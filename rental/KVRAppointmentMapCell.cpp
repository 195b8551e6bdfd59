/*
 * Counts down one reservation under the route map and sends its lock and cancel commands. Each
 * tick checks the navigation stack, brings the record up to the present time and either updates
 * the label or expires the hold. Lock and cancel share one in-flight flag, so they exclude each
 * other, and updateButtons follows each change of it. The count lives in the record rather than in
 * the card.
 */
#include "rental/KVRAppointmentMapCell.h"
#include "rental/KVRAppointmentRow.h"

#include "app/core/DataService.h"
#include "platform/AlertView.h"
#include "platform/Clock.h"
#include "platform/NavigationController.h"
#include "platform/ViewController.h"
#include "platform/Widgets.h"
#include "rental/RentalCommands.h"

#include <algorithm>

namespace kvr {

namespace {
constexpr int TextLeft = 80, ButtonSide = 50;
const QString kLockQuestion = QStringLiteral("车门锁将开启，请确定车牌号！");
const QString kLockOpened = QStringLiteral("门锁将开启，请3分钟内在车机上输入租车密码，3分钟后将取消此次预约！");

// The card's own count texts: whole minutes from one minute up, else seconds.
QString tickText(int seconds) {
    // Minutes are cut, not rounded: 125 seconds read 2 minutes, 60 read 1 minute and 59 read 59
    // seconds.
    return seconds >= 60 ? QStringLiteral("剩余时间：%1分钟").arg(seconds / 60)
                         : QStringLiteral("剩余时间：%1秒").arg(seconds);
}
} // namespace

KVRAppointmentMapCell::KVRAppointmentMapCell(QWidget* parent) : TableViewCell(QString(), parent), m_car(this) {
    setSelectionStyle(SelectionStyle::None);
    setBackgroundColor(this, Qt::white);
    remainingLabel()->setText(QStringLiteral("剩余时间：--"));
    m_zucheBut = makeReservationButton(this, QStringLiteral("zucheBut"), QStringLiteral("开 启\n车 锁"),
                                       Colors::green(), Qt::white, 13);
    m_cancelBut = makeReservationButton(this, QStringLiteral("cancelBut"), QStringLiteral("取 消\n预 约"),
                                        Colors::separator(), Colors::green(), 13);
    m_bottomLine = makeView(this, QRect(), Colors::separator());
    connect(m_zucheBut, &Button::clicked, this, &KVRAppointmentMapCell::zucheAction);
    connect(m_cancelBut, &Button::clicked, this, &KVRAppointmentMapCell::cancelAction);
    m_timer = new Timer(this);
    connect(m_timer, &Timer::timeout, this, &KVRAppointmentMapCell::timerFireMethod);
    // Runs before a record or map is set. The first tick that finds no map stops the timer for
    // good, so setMapCtrl has to be called before then.
    m_timer->start(1000);
    resize(375, Height);
    layout();
    updateButtons();
}

void KVRAppointmentMapCell::resizeEvent(QResizeEvent* e) {
    TableViewCell::resizeEvent(e);
    layout();
}

void KVRAppointmentMapCell::layout() {
    const int w = width();
    // At a width of 375 the lock button starts at 245, the labels get 160, and the cancel button
    // spans 310 to 360, leaving 15 at the right.
    const int lockLeft = w - 130;
    m_car.layout(lockLeft - TextLeft - 5, lockLeft - TextLeft - 5);
    m_zucheBut->setGeometry(lockLeft, 15, ButtonSide, ButtonSide);
    m_cancelBut->setGeometry(lockLeft + ButtonSide + 15, 15, ButtonSide, ButtonSide);
    m_bottomLine->setGeometry(0, height() - 1, w, 1);
}

bool KVRAppointmentMapCell::isCounting() const {
    return m_timer->isActive();
}

void KVRAppointmentMapCell::setAppointmentModel(const KVRAppointmentModelPtr& model) {
    m_model = model;
    m_car.setRecord(model.get(), QStringLiteral("可续航%1km"));
    if (model) {
        // The record's deadline is the one the reserved-car row counts to.
        model->count(Clock::now().toMSecsSinceEpoch());
        // Read after count, which first brings the record up to the present time.
        remainingLabel()->setText(model->remainingText());
    } else {
        remainingLabel()->setText(QStringLiteral("剩余时间：--"));
    }
    updateButtons();
}

void KVRAppointmentMapCell::setRemaining(int seconds) {
    m_remaining = seconds;
    // Needs the record first: called before setAppointmentModel, or for a record without a
    // deadline, it leaves the label as it is.
    if (seconds == 0 || !m_model || !m_model->hasDeadline())
        return;
    remainingLabel()->setText(tickText(seconds));
}

void KVRAppointmentMapCell::updateButtons() {
    // No record: nothing to lock or cancel. An opened lock turns both off for
    // good, a request in flight while it runs.
    const bool opened = m_model && m_model->isLockOpened();
    const bool on = m_model && !opened && !m_inFlight;
    m_zucheBut->setEnabled(on);
    m_cancelBut->setEnabled(on);
    // White marks an opened lock only; during a request the disabled button keeps its green title.
    m_cancelBut->setTitleColor(opened ? QColor(Qt::white) : Colors::green());
}

void KVRAppointmentMapCell::timerFireMethod() {
    // The card counts only while the route map lies above two other screens;
    // once the map has left its stack it stops for good.
    NavigationController* nav = m_mapCtrl ? m_mapCtrl->navigationController() : nullptr;
    const QList<ViewController*> stack = nav ? nav->viewControllers() : QList<ViewController*>();
    // Root, list and map make 3 and count; root and map alone make 2 and stop. A missing map or
    // controller gives an empty stack and stops as well.
    if (stack.size() <= 2 || !stack.contains(m_mapCtrl.data())) {
        m_timer->stop();
        return;
    }
    if (!m_model)
        return;
    switch (m_model->count(Clock::now().toMSecsSinceEpoch())) {
    // No count to show: the label stays and the timer runs on.
    case KVRAppointmentModel::Count::Unknown:
        return;
    case KVRAppointmentModel::Count::Running:
        remainingLabel()->setText(tickText(m_model->remaining()));
        return;
    case KVRAppointmentModel::Count::Over:
        expire();
        return;
    }
}

void KVRAppointmentMapCell::expire() {
    // Stopped first, so that no further tick can announce the same expiry again.
    m_timer->stop();
    const QString text = QStringLiteral("%1已到预约时间！").arg(m_model->numberPlate());
    DataService::alertMessage(text);
    DataService::voiceFromString(text);
    backToRoot();
}

void KVRAppointmentMapCell::backToRoot() {
    if (NavigationController* nav = m_mapCtrl ? m_mapCtrl->navigationController() : nullptr)
        nav->popToRootViewController(true);
}

void KVRAppointmentMapCell::zucheAction() {
    if (!m_model || m_model->isLockOpened() || m_inFlight)
        return;
    // The alert can outlive the card, so its handler checks a guarded pointer. Button 1 is 确定, the
    // second title.
    QPointer<KVRAppointmentMapCell> self = this;
    auto* alert = new AlertView(QStringLiteral("提示"), kLockQuestion, {QStringLiteral("取消"), QStringLiteral("确定")},
                                [self](int button) {
                                    if (self && button == 1)
                                        self->sendLock();
                                });
    alert->show();
    DataService::voiceFromString(kLockQuestion);
}

void KVRAppointmentMapCell::sendLock() {
    // A second alert confirmed while the first lock runs sends nothing.
    if (!m_model || m_model->isLockOpened() || m_inFlight)
        return;
    m_inFlight = true;
    updateButtons();
    // The answer belongs to the record the command was sent for, even if the card has been given
    // another one meanwhile.
    const KVRAppointmentModelPtr record = m_model;
    DataService::requestData(
        RentalCommands::rentCar(record->vin()), this,
        [record](KVRAppointmentMapCell* self, bool ok, const Answer&) {
            self->m_inFlight = false;
            self->updateButtons();
            // Runs after the handler below, so the record's lock is already open and remaining()
            // gives its new window. The label is left alone if the card now shows another record.
            if (ok && record == self->m_model && record->hasDeadline())
                self->remainingLabel()->setText(tickText(record->remaining()));
        },
        [record](bool ok, const Answer& answer) {
            // This handler uses no card, so the record learns of its opened lock even after the
            // card is gone.
            if (ok) {
                AlertView::showMessage(kLockOpened);
                DataService::voiceFromString(kLockOpened);
                // The row may have opened it meanwhile: its window stands.
                if (!record->isLockOpened()) {
                    record->count(Clock::now().toMSecsSinceEpoch());
                    record->openLock(0);
                }
            }
            DataService::alertMessage(answer.value(QStringLiteral("msg")));
        });
}

void KVRAppointmentMapCell::cancelAction() {
    if (!m_model || m_model->isLockOpened() || m_inFlight)
        return;
    m_inFlight = true;
    updateButtons();
    DataService::requestData(
        RentalCommands::cancelCarReservation(m_model->I_D()), this,
        [](KVRAppointmentMapCell* self, bool ok, const Answer&) {
            self->m_inFlight = false;
            self->updateButtons();
            if (ok) {
                // Stopping before the return to the root keeps a late tick from announcing an
                // expiry for a cancelled hold. After a failure the count goes on and the buttons
                // work again.
                self->m_timer->stop();
                self->backToRoot();
            }
        },
        DataService::toastMsg);
}

} // namespace kvr
