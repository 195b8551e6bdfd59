/*
 * Puts a reserved car's record into its row and hands the row's taps on. Opening the lock is left
 * to the list's controller, while guidance opens the walking map directly. Both actions do nothing
 * unless controller and record are set.
 */
#include "rental/KVRAppointmentCell.h"

#include "app/core/DataService.h"
#include "app/core/Numbers.h"
#include "map/KVRListTableViewCell.h"
#include "map/KVRMapViewController.h"
#include "rental/KVRAppointmentViewController.h"

#include <QLabel>

namespace kvr {

KVRAppointmentCell::KVRAppointmentCell(QWidget* parent)
    : KVRAppointmentRow({QStringLiteral("carId"), QStringLiteral("list_car"), QStringLiteral("socLable"),
                         QStringLiteral("plateLabel"), QStringLiteral("mileageLabel"), QStringLiteral("开启车锁")},
                        parent) {}

void KVRAppointmentCell::fill(const KVRAppointmentModel& model) {
    m_figureLabel->setText(figureOrDashes(model.electricity()) + QLatin1Char('%'));
    m_titleLabel->setText(KVRListTableViewCell::plateText(model.numberPlate()));
    // Keeps what precedes the first dot, so a mileage of "120.7" reads 120: the fraction is cut,
    // not rounded.
    m_detailLabel->setText(
        QStringLiteral("可续航 %1km").arg(figureOrDashes(model.mileage().section(QLatin1Char('.'), 0, 0))));
}

void KVRAppointmentCell::zucheAction() {
    if (m_appointmentCtrl && m_model)
        m_appointmentCtrl->openLock(m_model);
}

void KVRAppointmentCell::navAction() {
    if (!m_appointmentCtrl || !m_model)
        return;
    // The map gets the record and its current count; the voice speaks only if the map reports that
    // it opened.
    if (KVRMapViewController::open(m_appointmentCtrl, {QStringLiteral("步行导航"), m_model->lat(), m_model->lng(), true,
                                                       false, m_model, m_model->remaining()}))
        DataService::voiceFromString(QStringLiteral("进入步行导航！"));
}

} // namespace kvr
