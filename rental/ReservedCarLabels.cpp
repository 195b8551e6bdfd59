/*
 * Creates the picture and four labels of a reserved car inside a parent widget, then fills and
 * places them in separate steps. The constructor fixes the picture and the battery label, while
 * the other three labels have empty rectangles until layout is called. setRecord writes the
 * battery, plate and range; the time left is for the caller to write through remainingLabel().
 */
#include "rental/ReservedCarLabels.h"

#include <QLabel>
#include <algorithm>

#include "app/core/Numbers.h"
#include "map/KVRListTableViewCell.h"
#include "platform/Widgets.h"
#include "rental/KVRAppointmentModel.h"

namespace kvr {

namespace {
constexpr int PictureSide = 60, TextLeft = 80;
} // namespace

ReservedCarLabels::ReservedCarLabels(QWidget* parent) {
    const QColor grey = Colors::secondaryText();
    auto* picture = new ImageView(parent);
    picture->setObjectName(QStringLiteral("pictureView"));
    picture->setGeometry(10, 10, PictureSide, PictureSide);
    picture->setImageName(QStringLiteral("list_car"));
    // A child of the picture, so its rectangle is in the picture's coordinates and spans its full
    // width.
    m_socLable = makeLabel(picture, QRect(0, 5, PictureSide, 40), {}, 22, Colors::green(), Qt::AlignCenter);
    m_socLable->setObjectName(QStringLiteral("socLable"));
    m_plateLabel = makeLabel(parent, QRect(), {}, 16, Colors::primaryText());
    m_plateLabel->setObjectName(QStringLiteral("plateLabel"));
    m_mileageLabel = makeLabel(parent, QRect(), {}, 13, grey);
    m_mileageLabel->setObjectName(QStringLiteral("mileageLabel"));
    m_remainingLabel = makeLabel(parent, QRect(), {}, 13, grey);
    m_remainingLabel->setObjectName(QStringLiteral("remainingLabel"));
}

void ReservedCarLabels::setRecord(const KVRAppointmentModel* record, const QString& rangeFormat) {
    if (!record) {
        m_socLable->clear();
        m_plateLabel->clear();
        m_mileageLabel->clear();
        m_remainingLabel->clear();
        return;
    }
    m_socLable->setText(figureOrDashes(record->electricity()) + QLatin1Char('%'));
    m_plateLabel->setText(KVRListTableViewCell::plateText(record->numberPlate()));
    // Keeps only the part before the decimal point: a mileage of "123.7" is passed on as "123",
    // cut rather than rounded.
    m_mileageLabel->setText(rangeFormat.arg(figureOrDashes(record->mileage().section(QLatin1Char('.'), 0, 0))));
}

void ReservedCarLabels::layout(int plateWidth, int textWidth) {
    // A negative width is raised to 0.
    m_plateLabel->setGeometry(TextLeft, 10, std::max(0, plateWidth), 20);
    m_mileageLabel->setGeometry(TextLeft, 30, std::max(0, textWidth), 20);
    m_remainingLabel->setGeometry(TextLeft, 50, std::max(0, textWidth), 20);
}

} // namespace kvr
