/*
 * Lays out and fills what the list rows have in common. The constructor puts the labels at fixed
 * places; a subclass hands its texts to fillShared, which turns the distance into display text and
 * refits the labels that may outgrow their box. Resizing goes through the virtual layoutRightEdge,
 * so a subclass can move its own labels in the same pass.
 */
#include "map/FleetRow.h"

#include "app/core/DataService.h"

#include <QPainter>
#include <algorithm>

namespace kvr {

namespace {
constexpr int PictureLeft = 10, PictureSide = 60;
constexpr int TextLeft = PictureLeft + PictureSide + 8;
// IconTop is 58: the top margin 10, the title's 20, the detail line's 24 and a gap of 4.
// AddressTop is then 58 + 6 - 10 = 54, so icon and address are both centred at 64.
constexpr int IconTop = 10 + 20 + 24 + 4, IconSide = 12;
// The address line is centred on the position icon.
constexpr int AddressTop = IconTop + IconSide / 2 - 10;
} // namespace

FleetRow::FleetRow(const QString& reuseIdentifier, const QString& pictureName, int titleWidth, QWidget* parent)
    : TableViewCell(reuseIdentifier, parent) {
    const QColor grey = Colors::secondaryText();
    auto* picture = new ImageView(this);
    picture->setObjectName(QStringLiteral("pictureView"));
    picture->setGeometry(PictureLeft, 10, PictureSide, PictureSide);
    picture->setImageName(pictureName);
    m_socLable = makeLabel(picture, QRect(0, 5, PictureSide, 40), {}, 22, Colors::separator(), Qt::AlignCenter);
    m_socLable->setObjectName(QStringLiteral("socLable"));
    m_titleLabel = makeLabel(this, QRect(TextLeft, 10, titleWidth, 20), {}, 16, Colors::primaryText());
    m_titleLabel->setObjectName(QStringLiteral("titleLabel"));
    m_detailLabel = makeLabel(this, QRect(TextLeft, 30, 150, 24), {}, 13, grey);
    m_detailLabel->setObjectName(QStringLiteral("detailLabel"));
    auto* position = new ImageView(this);
    position->setObjectName(QStringLiteral("positionView"));
    position->setGeometry(TextLeft, IconTop, IconSide, IconSide);
    position->setImageName(QStringLiteral("list_position"));
    m_addressLabel = makeLabel(this, QRect(TextLeft + IconSide + 2, AddressTop, 165, 20), {}, 13, grey);
    m_addressLabel->setObjectName(QStringLiteral("addressLabel"));
    m_distanceLabel = makeLabel(this, QRect(0, AddressTop, 60, 20), {}, 13, grey, Qt::AlignRight | Qt::AlignVCenter);
    m_distanceLabel->setObjectName(QStringLiteral("distanceLabel"));
    resize(375, Height);
    // Qt holds back a hidden widget's resize event until it is shown, so the first placing is done
    // here. Virtual dispatch would not reach a subclass's override during construction.
    FleetRow::layoutRightEdge();
}

bool FleetRow::isNumber(const QString& text) {
    const QStringView s = QStringView(text).trimmed();
    qsizetype i = 0;
    if (i < s.size() && (s[i] == QLatin1Char('-') || s[i] == QLatin1Char('+')))
        ++i;
    // Digits on both sides of the point count together, so "5." and ".5" pass while "-" and "."
    // fail.
    int digits = 0;
    const auto readDigits = [&] {
        for (; i < s.size() && s[i] >= QLatin1Char('0') && s[i] <= QLatin1Char('9'); ++i)
            ++digits;
    };
    readDigits();
    if (i < s.size() && s[i] == QLatin1Char('.')) {
        ++i;
        readDigits();
    }
    return digits > 0 && i == s.size();
}

QString FleetRow::distanceText(const QString& distance) {
    if (!isNumber(distance))
        return {};
    const int metres = DataService::integerValue(distance);
    // A distance of 1000 stays "1000m", while 1960 / 1000.0 = 1.96 becomes "2.0km".
    if (metres <= 1000)
        return distance + QLatin1Char('m');
    // QString::number is locale-independent: always a '.'.
    return QString::number(metres / 1000.0, 'f', 1) + QStringLiteral("km");
}

void FleetRow::fillShared(const QString& title, const QString& detail, const QString& address,
                          const QString& distance) {
    setElidedText(m_titleLabel, title);
    m_detailLabel->setText(detail);
    setElidedText(m_addressLabel, address);
    m_distanceLabel->setText(distanceText(distance));
    placeFigures();
}

void FleetRow::hideDistance() {
    m_distanceLabel->clear();
    placeFigures();
}

void FleetRow::layoutRightEdge() {
    placeFigures();
}

// Must run after a change of text or width. It passes fixed rectangles, not the labels' present
// geometry, so the fit for one text is not the starting point for the next.
void FleetRow::placeFigures() {
    // The charge or idle count on the picture can only shrink; the detail's
    // count may take the row up to the state label; the distance (a far
    // car's "1000.0km") grows to the left, never over the address.
    fitWholeText(m_socLable, QRect(0, 5, PictureSide, 40), PictureSide);
    fitWholeText(m_detailLabel, QRect(TextLeft, 30, 150, 24), width() - 60 - 4);
    // QRect::right() is x + width - 1, hence the + 1: the address ends at 78 + 14 + 165 = 257, and
    // the gap of 4 makes the limit 261.
    fitWholeText(m_distanceLabel, QRect(width() - 70, AddressTop, 60, 20), m_addressLabel->geometry().right() + 1 + 4);
}

void FleetRow::resizeEvent(QResizeEvent* e) {
    TableViewCell::resizeEvent(e);
    layoutRightEdge();
}

void FleetRow::paintEvent(QPaintEvent* e) {
    TableViewCell::paintEvent(e);
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.fillRect(QRectF(0, Height - 0.5, width(), 0.5), Colors::separator());
}

} // namespace kvr
