#include "rental/KVRAppointmentCell.h"

#include "map/KVRListTableViewCell.h"
#include "platform/Widgets.h"
#include "rental/KVRAppointmentViewController.h"

#include <algorithm>

namespace kvr {

namespace {
constexpr int PictureSide = 60, TextLeft = 80;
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

KVRAppointmentCell::KVRAppointmentCell(QWidget* parent) : TableViewCell(QStringLiteral("carId"), parent) {
    setSelectionStyle(SelectionStyle::None);
    setBackgroundColor(this, Qt::white);
    const QColor grey = Colors::secondaryText();
    auto* picture = new ImageView(this);
    picture->setObjectName(QStringLiteral("pictureView"));
    picture->setGeometry(10, 10, PictureSide, PictureSide);
    picture->setImageName(QStringLiteral("list_car"));
    m_socLable = makeLabel(picture, QRect(0, 5, PictureSide, 40), {}, 22, Colors::green(), Qt::AlignCenter);
    m_socLable->setObjectName(QStringLiteral("socLable"));
    m_plateLabel = makeLabel(this, QRect(), {}, 16, Colors::primaryText());
    m_plateLabel->setObjectName(QStringLiteral("plateLabel"));
    m_mileageLabel = makeLabel(this, QRect(), {}, 13, grey);
    m_mileageLabel->setObjectName(QStringLiteral("mileageLabel"));
    m_remainingLabel = makeLabel(this, QRect(), {}, 13, grey);
    m_remainingLabel->setObjectName(QStringLiteral("remainingLabel"));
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
    m_plateLabel->setGeometry(TextLeft, 10, std::max(0, w - TextLeft - 85), 20);
    m_mileageLabel->setGeometry(TextLeft, 30, std::max(0, w - TextLeft - 10), 20);
    m_remainingLabel->setGeometry(TextLeft, 50, std::max(0, w - TextLeft - 10), 20);
    m_cancelBut->setGeometry(w - 75, 10, 65, 25);
    const int half = std::max(0, (w - 36) / 2);
    m_zucheBut->setGeometry(12, ButtonTop, half, ButtonH);
    m_navBut->setGeometry(12 + half + 12, ButtonTop, half, ButtonH);
    m_bottomLine->setGeometry(0, height() - 1, w, 1);
}

void KVRAppointmentCell::setModel(const KVRAppointmentModelPtr& model) {
    m_model = model;
    if (!model) {
        m_socLable->clear();
        m_plateLabel->clear();
        m_mileageLabel->clear();
        m_remainingLabel->clear();
        return;
    }
    m_socLable->setText(model->electricity() + QLatin1Char('%'));
    m_plateLabel->setText(KVRListTableViewCell::plateText(model->numberPlate()));
    m_mileageLabel->setText(QStringLiteral("可续航 %1km").arg(model->mileage().section(QLatin1Char('.'), 0, 0)));
    showRemaining();
}

QString KVRAppointmentCell::remainingText(const KVRAppointmentModel& record) {
    if (!record.hasDeadline())
        return QStringLiteral("剩余时间：--");
    const int left = record.remaining();
    if (left <= 0)
        return QStringLiteral("剩余时间：已超时");
    return QStringLiteral("剩余时间：%1 分钟 %2 秒").arg(left / 60).arg(left % 60);
}

void KVRAppointmentCell::showRemaining() {
    if (!m_model)
        return;
    m_remainingLabel->setText(remainingText(*m_model));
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
    // Walking guidance opens the route map, which does not exist yet.
}

} // namespace kvr
