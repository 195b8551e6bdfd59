/*
 * Draws one rental as a table row with two door buttons and a return button. setMyCarModel stores
 * the record, fills the labels and decides from the rental number, the busy mark and the door flag
 * which buttons are enabled. layout places the children from the row's width, and paintEvent adds
 * the band, the lines and the border that no child draws. A tap goes out as a signal with the
 * stored record; the row shows a new state only when setMyCarModel is called again.
 */
#include "rental/KVRMyCarCell.h"

#include "app/core/Numbers.h"
#include "platform/Images.h"
#include "platform/Widgets.h"
#include "rental/CarDoors.h"

#include <QPainter>
#include <QPainterPath>

namespace kvr {

namespace {

constexpr int kBand = 10;
constexpr int kPicture = 60;
constexpr int kDoorW = 130;
constexpr int kDoorH = 35;
constexpr int kDoorGap = 20;

} // namespace

KVRDoorButton::KVRDoorButton(const QString& title, const QString& iconName, QWidget* parent)
    : QAbstractButton(parent), m_iconName(iconName) {
    setText(title);
    setFont(systemFont(13));
}

void KVRDoorButton::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const bool on = isEnabled();
    const QColor ink = on ? QColor(Qt::white) : Colors::secondaryText();
    QPainterPath path;
    // Drawn in by half the 1 wide pen, so the outline of a disabled button stays within the
    // widget.
    path.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 3, 3);
    p.fillPath(path, on ? Colors::green() : QColor(Qt::white));
    if (!on) {
        p.setPen(QPen(Colors::separator(), 1));
        p.drawPath(path);
    }
    // The icon takes the title's colour.
    const QPixmap icon = Images::named(m_iconName);
    const QFontMetrics fm(font());
    const int iconSide = 15;
    const int textW = fm.horizontalAdvance(text());
    // Icon, gap and title are centred as one block: a title 78 wide in a button 130 wide gives x0
    // = (130 - 15 - 5 - 78) / 2 = 16.
    const int x0 = (width() - iconSide - 5 - textW) / 2;
    if (!icon.isNull()) {
        QImage tinted(icon.size(), QImage::Format_ARGB32_Premultiplied);
        // With the icon's own pixel ratio, the icon drawn at 0, 0 fills the image exactly on a
        // high-density screen too.
        tinted.setDevicePixelRatio(icon.devicePixelRatio());
        tinted.fill(Qt::transparent);
        QPainter t(&tinted);
        t.drawPixmap(0, 0, icon);
        // SourceIn puts the ink in place of the icon's colours but keeps its alpha. It needs an
        // image of its own: painted straight on the button, the filled background would count as
        // part of the shape.
        t.setCompositionMode(QPainter::CompositionMode_SourceIn);
        t.fillRect(tinted.rect(), ink);
        t.end();
        p.drawImage(QRect(x0, (height() - iconSide) / 2, iconSide, iconSide), tinted);
    }
    QColor c = ink;
    // Only the title fades while the button is pressed; the icon has already been drawn in the
    // full ink.
    if (isDown())
        c.setAlpha(128);
    p.setPen(c);
    p.setFont(font());
    p.drawText(QRect(x0 + iconSide + 5, 0, textW + 1, height()), Qt::AlignLeft | Qt::AlignVCenter, text());
}

KVRMyCarCell::KVRMyCarCell(QWidget* parent) : TableViewCell(QStringLiteral("cellID"), parent) {
    setSelectionStyle(SelectionStyle::None);
    m_picture = new ImageView(this);
    m_picture->setObjectName(QStringLiteral("carPicture"));
    m_picture->setImageName(QStringLiteral("list_car"));
    // A child of the picture, so its place is relative to the picture and it moves along with it.
    m_battery = makeLabel(m_picture, QRect(0, 6, kPicture, 26), QString(), 22, Colors::green(), Qt::AlignCenter);
    m_battery->setObjectName(QStringLiteral("batteryLabel"));
    m_plate = makeLabel(this, QRect(), QString(), 16, Colors::primaryText());
    m_plate->setObjectName(QStringLiteral("plateLabel"));
    m_range = makeLabel(this, QRect(), QString(), 13, Colors::secondaryText());
    m_range->setObjectName(QStringLiteral("rangeLabel"));
    m_start = makeLabel(this, QRect(), QString(), 13, Colors::secondaryText());
    m_start->setObjectName(QStringLiteral("startLabel"));
    m_repay = new Button(this);
    m_repay->setObjectName(QStringLiteral("repayButton"));
    m_repay->setTitle(QStringLiteral("我要还车"));
    m_repay->setTitleColor(Colors::green());
    m_repay->setTitleFont(systemFont(13));
    m_repay->setCornerRadius(3);
    m_close = new KVRDoorButton(QStringLiteral("远程关闭车门"), QStringLiteral("close_door"), this);
    m_close->setObjectName(QStringLiteral("closeDoorButton"));
    m_open = new KVRDoorButton(QStringLiteral("远程打开车门"), QStringLiteral("open_door"), this);
    m_open->setObjectName(QStringLiteral("openDoorButton"));
    // The record is read at the tap, so a reused row reports its own rental.
    connect(m_close, &QAbstractButton::clicked, this, [this] {
        if (m_record)
            Q_EMIT doorTapped(m_record, true);
    });
    connect(m_open, &QAbstractButton::clicked, this, [this] {
        if (m_record)
            Q_EMIT doorTapped(m_record, false);
    });
    connect(m_repay, &Button::clicked, this, [this] {
        if (m_record)
            Q_EMIT repayTapped(m_record);
    });
    layout();
}

QString KVRMyCarCell::plateText(const QString& numberPlate) {
    // section() returns the whole text when the bracket is absent, so a plain plate passes
    // unchanged. "A1（x(y" becomes "A1（x" here and "A1" in the next step.
    QString plate = numberPlate.section(QLatin1Char('('), 0, 0);
    return plate.section(QChar(0xFF08), 0, 0);
}

QString KVRMyCarCell::rangeText(const QString& currentMileage) {
    // Cut as text: "158.9" becomes "158", and a figure without a dot stays whole.
    return figureOrDashes(currentMileage.section(QLatin1Char('.'), 0, 0));
}

void KVRMyCarCell::setMyCarModel(const KVRMyCarModelPtr& record, bool busy) {
    m_record = record;
    // Stands in for a null record, so the fields can be read through r without a test at each
    // line.
    const KVRMyCarModel empty;
    const KVRMyCarModel& r = record ? *record : empty;
    m_battery->setText(record ? QString(figureOrDashes(r.currentSOC()) + QLatin1Char('%')) : QString());
    m_plate->setText(plateText(r.numberPlate()));
    m_range->setText(record ? QStringLiteral("可续航：%1km").arg(rangeText(r.currentMileage())) : QString());
    m_start->setText(record ? QStringLiteral("开始时间：%1").arg(r.startTime()) : QString());
    const bool usable = record && !r.rentNum().isEmpty() && !busy;
    const bool closed = CarDoors::doorsClosed(r.rentNum());
    // For a usable rental exactly one door button is enabled: the open one if the flag says
    // closed, otherwise the close one.
    m_close->setEnabled(usable && !closed);
    m_open->setEnabled(usable && closed);
    m_repay->setEnabled(usable);
    // The return button's border is painted by the row from the button's enabled state, so the row
    // has to be drawn again.
    update();
}

void KVRMyCarCell::prepareForReuse() {
    TableViewCell::prepareForReuse();
    // Lets go of the record, so a row waiting for reuse keeps no rental alive and reports no taps.
    setMyCarModel(nullptr, false);
}

void KVRMyCarCell::resizeEvent(QResizeEvent* e) {
    TableViewCell::resizeEvent(e);
    layout();
}

void KVRMyCarCell::layout() {
    const int w = width();
    const int top = kBand + 10;
    m_picture->setGeometry(15, top, kPicture, kPicture);
    const int textX = 15 + kPicture + 10;
    // The 85 kept free on the right is the return button's 65, its margin of 15 and a gap of 5.
    m_plate->setGeometry(textX, top, w - textX - 85, 22);
    m_range->setGeometry(textX, top + 22, w - textX - 15, 19);
    m_start->setGeometry(textX, top + 41, w - textX - 15, 19);
    m_repay->setGeometry(w - 15 - 65, top, 65, 25);
    // Gives 20 + 60 + 15 = 95; the door buttons end at 130, which leaves 15 of the row's Height of
    // 145.
    const int doorsY = top + kPicture + 15;
    // The pair is centred: for w = 375, x0 = (375 - 260 - 20) / 2 = 47 and the open button starts
    // at 197.
    const int x0 = (w - 2 * kDoorW - kDoorGap) / 2;
    m_close->setGeometry(x0, doorsY, kDoorW, kDoorH);
    m_open->setGeometry(x0 + kDoorW + kDoorGap, doorsY, kDoorW, kDoorH);
}

void KVRMyCarCell::paintEvent(QPaintEvent* e) {
    TableViewCell::paintEvent(e);
    QPainter p(this);
    p.fillRect(QRect(0, 0, width(), kBand), Colors::background());
    p.fillRect(QRect(0, kBand - 1, width(), 1), Colors::separator());
    p.fillRect(QRect(0, height() - 1, width(), 1), Colors::separator());
    // The return button's green border.
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(m_repay->isEnabled() ? Colors::green() : Colors::separator(), 1));
    // Lies just outside the button, because a child is painted over its parent and would cover a
    // line drawn within its bounds.
    p.drawRoundedRect(QRectF(m_repay->geometry()).adjusted(-0.5, -0.5, 0.5, 0.5), 3, 3);
}

} // namespace kvr
