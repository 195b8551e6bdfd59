#include "rental/KVRAppointmentCell.h"

#include "app/core/DataService.h"
#include "map/KVRMapViewController.h"
#include "platform/Widgets.h"
#include "rental/KVRAppointmentViewController.h"

#include <algorithm>

namespace kvr {

namespace {
constexpr int TextLeft = 80;
constexpr int ButtonTop = 10 + 3 * 20 + 12, ButtonH = 35;

Button* makeButton(QWidget* parent, const QString& name, const QString& title, const QColor& background,
                   const QColor& titleColor, qreal fontSize) {
    auto* b = new Button(parent);
    b->setObjectName(name);
    b->setTitle(title);
    b->setBackgroundColor(background);
    b->setTitleColor(titleColor);
    b->setTitleFont(systemFont(fontSize));
    b->setCornerRadius(3);
    return b;
}
} // namespace

KVRAppointmentCell::KVRAppointmentCell(QWidget* parent)
    : TableViewCell(QStringLiteral("carId"), parent), m_car(this) {
    setSelectionStyle(SelectionStyle::None);
    setBackgroundColor(this, Qt::white);
    m_cancelBut = makeButton(this, QStringLiteral("cancelBut"), QStringLiteral("取消预约"), Colors::separator(),
                             Colors::green(), 13);
    m_zucheBut = makeButton(this, QStringLiteral("zucheBut"), QStringLiteral("开启车锁"), Colors::green(), Qt::white, 16);
    m_navBut = makeButton(this, QStringLiteral("navBut"), QStringLiteral("导    航"), Qt::white, Colors::green(), 16);
    m_bottomLine = makeView(this, QRect(), Colors::separator());
    connect(m_zucheBut, &Button::clicked, this, &KVRAppointmentCell::zucheAction);
    connect(m_cancelBut, &Button::clicked, this, &KVRAppointmentCell::cancelAction);
    connect(m_navBut, &Button::clicked, this, &KVRAppointmentCell::navAction);
    resize(375, Height);
    layout();
}

void KVRAppointmentCell::resizeEvent(QResizeEvent* e) {
    TableViewCell::resizeEvent(e);
    layout();
}

void KVRAppointmentCell::layout() {
    const int w = width();
    m_car.layout(w - TextLeft - 85, w - TextLeft - 10);
    m_cancelBut->setGeometry(w - 75, 10, 65, 25);
    const int half = std::max(0, (w - 36) / 2);
    m_zucheBut->setGeometry(12, ButtonTop, half, ButtonH);
    m_navBut->setGeometry(12 + half + 12, ButtonTop, half, ButtonH);
    m_bottomLine->setGeometry(0, height() - 1, w, 1);
}

void KVRAppointmentCell::setModel(const KVRAppointmentModelPtr& model) {
    m_model = model;
    m_car.setRecord(model.get(), QStringLiteral("可续航 %1km"));
    showRemaining();
}

void KVRAppointmentCell::showRemaining() {
    if (!m_model)
        return;
    m_car.remainingLabel()->setText(ReservedCarLabels::remainingText(*m_model));
    // An opened lock turns both buttons off for good; a request in flight
    // only while it runs.
    const bool opened = m_model->isLockOpened();
    const bool busy = m_appointmentCtrl && m_appointmentCtrl->isInFlight(*m_model);
    m_zucheBut->setEnabled(!opened && !busy);
    m_cancelBut->setEnabled(!opened && !busy);
    m_cancelBut->setTitleColor(opened ? QColor(Qt::white) : Colors::green());
}

void KVRAppointmentCell::prepareForReuse() {
    TableViewCell::prepareForReuse();
    setModel(nullptr);
}

void KVRAppointmentCell::zucheAction() {
    if (m_appointmentCtrl && m_model)
        m_appointmentCtrl->openLock(m_model);
}

void KVRAppointmentCell::cancelAction() {
    if (m_appointmentCtrl && m_model)
        m_appointmentCtrl->cancelReservation(m_model);
}

void KVRAppointmentCell::navAction() {
    if (!m_appointmentCtrl || !m_model)
        return;
    if (KVRMapViewController::open(m_appointmentCtrl, {QStringLiteral("步行导航"), m_model->lat(), m_model->lng(), true,
                                                       false, m_model, m_model->remaining()}))
        DataService::voiceFromString(QStringLiteral("进入步行导航！"));
}

} // namespace kvr
