/*
 * Puts a reserved charging pile into its row and hands the row's taps on. The door goes through
 * the list's controller with the whole record; navigation needs only the controller's navigation
 * stack and the record's coordinates. Both do nothing unless controller and record are set.
 */
#include "rental/KVRAppointmentChargeTableViewCell.h"

#include "app/core/Numbers.h"
#include "map/KVRMapNavigationViewController.h"
#include "rental/KVRAppointmentViewController.h"

#include <QLabel>

namespace kvr {

KVRAppointmentChargeTableViewCell::KVRAppointmentChargeTableViewCell(QWidget* parent)
    : KVRAppointmentRow({QStringLiteral("cellId"), QStringLiteral("list_pile"), QStringLiteral("pileNumLabel"),
                         QStringLiteral("stationNameLabel"), QStringLiteral("pileLabel"), QStringLiteral("打开桩门")},
                        parent) {}

void KVRAppointmentChargeTableViewCell::fill(const KVRAppointmentModel& model) {
    // Formatted once for both labels, so they cannot disagree: pile 3 reads "3号" and "您预约的是 3
    // 号桩位".
    const QString pile = figureOrDashes(model.pileInSerialNum());
    m_figureLabel->setText(QStringLiteral("%1号").arg(pile));
    m_titleLabel->setText(model.stationName());
    m_detailLabel->setText(QStringLiteral("您预约的是 %1 号桩位").arg(pile));
}

void KVRAppointmentChargeTableViewCell::zucheAction() {
    if (m_appointmentCtrl && m_model)
        m_appointmentCtrl->openPileDoor(m_model);
}

void KVRAppointmentChargeTableViewCell::navAction() {
    if (m_appointmentCtrl && m_model)
        KVRMapNavigationViewController::push(m_appointmentCtrl->navigationController(), m_model->lat(), m_model->lng());
}

} // namespace kvr
