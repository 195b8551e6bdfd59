/*
 * Lays out and fills one row of the service phone list. The constructor places the labels and
 * pictures at fixed positions, and the setters then fill in the record, the number and the
 * distance separately. prepareForReuse empties all three through the same setters, so a recycled
 * row starts like a new one.
 */
#include "member/KVROneKeyPhoneTableViewCell.h"

#include "platform/Widgets.h"

#include <QPainter>

namespace kvr {

KVROneKeyPhoneTableViewCell::KVROneKeyPhoneTableViewCell(QWidget* parent)
    : TableViewCell(QStringLiteral("oneKeyPhoneCell"), parent) {
    setSelectionStyle(SelectionStyle::None);
    const QColor dark = Colors::primaryText(), grey = Colors::secondaryText();
    m_titleID_Label = makeLabel(this, QRect(0, 4, 30, 28), {}, 16, dark, Qt::AlignRight | Qt::AlignVCenter);
    m_titleID_Label->setObjectName(QStringLiteral("titleID_Label"));
    m_title_Label = makeLabel(this, QRect(35, 4, 220, 28), {}, 16, dark);
    m_title_Label->setObjectName(QStringLiteral("title_Label"));
    m_location_Label = makeLabel(this, QRect(35, 32, 210, 24), {}, 13, grey);
    m_location_Label->setObjectName(QStringLiteral("location_Label"));
    m_positionView = new ImageView(this);
    m_positionView->setObjectName(QStringLiteral("positionView"));
    m_positionView->setImageName(QStringLiteral("list_iPhone_position"));
    // The top is 58: the address label's top of 32, its height of 24 and a gap of 2.
    m_positionView->setGeometry(35, 32 + 24 + 2, 16, 16);
    // 5 pt right of the icon, its top 5 pt above the icon's.
    m_distance_Label = makeLabel(this, QRect(35 + 16 + 5, 32 + 24 + 2 - 5, 100, 24), {}, 13, grey);
    m_distance_Label->setObjectName(QStringLiteral("distance_Label"));
    auto* phone = new ImageView(this);
    phone->setObjectName(QStringLiteral("phone_ImageView"));
    phone->setImageName(QStringLiteral("phone"));
    phone->setGeometry(270, 22, 26, 35);
    // Taps pass through the labels and pictures to the row itself. The loop reaches only children
    // that exist by now, so a child added below it would catch its own taps.
    for (QWidget* w : findChildren<QWidget*>())
        w->setAttribute(Qt::WA_TransparentForMouseEvents);
    resize(375, Height);
    setDistance(std::nullopt);
}

QString KVROneKeyPhoneTableViewCell::distanceText(double metres) {
    // Exactly 1000 still reads "1000 m", while 1540 becomes "1.5 km".
    if (metres > 1000)
        return QString::number(metres / 1000, 'f', 1) + QStringLiteral(" km");
    return QString::number(metres, 'f', 0) + QStringLiteral(" m");
}

void KVROneKeyPhoneTableViewCell::setPhoneModel(const KVROneKeyPhoneModelPtr& model) {
    m_phoneModel = model;
    setElidedText(m_title_Label, model ? model->areaName() : QString());
    setElidedText(m_location_Label, model ? model->address() : QString());
}

void KVROneKeyPhoneTableViewCell::setIndex(const QString& index) {
    m_titleID_Label->setText(index.isEmpty() ? QString() : index + QLatin1Char('.'));
}

void KVROneKeyPhoneTableViewCell::setDistance(std::optional<double> metres) {
    m_distance = metres;
    // The test is for a value being present, not for it being nonzero, so a distance of 0 shows as
    // "0 m".
    m_distance_Label->setText(metres ? distanceText(*metres) : QString());
    m_distance_Label->setVisible(metres.has_value());
    m_positionView->setVisible(metres.has_value());
}

void KVROneKeyPhoneTableViewCell::prepareForReuse() {
    TableViewCell::prepareForReuse();
    // A null model blanks the name and the address, so the previous record cannot show through.
    setPhoneModel(nullptr);
    setIndex(QString());
    setDistance(std::nullopt);
}

void KVROneKeyPhoneTableViewCell::paintEvent(QPaintEvent* e) {
    TableViewCell::paintEvent(e);
    QPainter p(this);
    // A hairline along the bottom, indented by 15, and an upright one from y 20 to 60 that sets
    // the phone picture apart from the text.
    p.fillRect(QRectF(15, Height - 0.5, width() - 15, 0.5), Colors::separator());
    p.fillRect(QRectF(250, 20, 0.5, 40), Colors::separator());
}

} // namespace kvr
