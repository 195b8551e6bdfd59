/*
 * Lays out and fills the row shared by reserved cars and piles. The constructor creates the
 * widgets once and wires the buttons; a record then arrives through setModel, which lets the
 * subclass write its texts, fits them to the row and shows the time left. The controller's tick
 * repeats only that last step, so the count and the buttons are refreshed without refilling the
 * other labels. Clicks go to the subclass's actions or, for a cancel, to the controller.
 */
#include "rental/KVRAppointmentRow.h"

#include "platform/Widgets.h"
#include "rental/KVRAppointmentViewController.h"

#include <algorithm>

namespace kvr {

namespace {
constexpr int PictureSide = 60, TextLeft = 80;
// Three text lines of 20 px start at 10 and a gap of 12 follows, so the buttons begin at 82 and
// end at 117 in a row of 135.
constexpr int ButtonTop = 10 + 3 * 20 + 12, ButtonH = 35;
} // namespace

Button* makeReservationButton(QWidget* parent, const QString& name, const QString& title, const QColor& background,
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

KVRAppointmentRow::KVRAppointmentRow(const Look& look, QWidget* parent) : TableViewCell(look.reuseIdentifier, parent) {
    setSelectionStyle(SelectionStyle::None);
    setBackgroundColor(this, Qt::white);
    const QColor grey = Colors::secondaryText();
    auto* picture = new ImageView(this);
    picture->setObjectName(QStringLiteral("pictureView"));
    picture->setGeometry(10, 10, PictureSide, PictureSide);
    picture->setImageName(look.picture);
    m_figureLabel = makeLabel(picture, QRect(0, 5, PictureSide, 40), {}, 22, Colors::green(), Qt::AlignCenter);
    m_figureLabel->setObjectName(look.figureName);
    m_titleLabel = makeLabel(this, QRect(), {}, 16, Colors::primaryText());
    m_titleLabel->setObjectName(look.titleName);
    m_detailLabel = makeLabel(this, QRect(), {}, 13, grey);
    m_detailLabel->setObjectName(look.detailName);
    m_remainingLabel = makeLabel(this, QRect(), {}, 13, grey);
    m_remainingLabel->setObjectName(QStringLiteral("remainingLabel"));
    m_cancelBut = makeReservationButton(this, QStringLiteral("cancelBut"), QStringLiteral("取消预约"),
                                        Colors::separator(), Colors::green(), 13);
    m_zucheBut =
        makeReservationButton(this, QStringLiteral("zucheBut"), look.zucheTitle, Colors::green(), Qt::white, 16);
    m_navBut = makeReservationButton(this, QStringLiteral("navBut"), QStringLiteral("导    航"), Qt::white,
                                     Colors::green(), 16);
    m_navBut->setBorder(0.5, Colors::green());
    m_bottomLine = makeView(this, QRect(), Colors::separator());
    // The virtual call is resolved at the click, so the subclass's action runs although the
    // connection is made in the base constructor.
    connect(m_zucheBut, &Button::clicked, this, [this] { zucheAction(); });
    connect(m_cancelBut, &Button::clicked, this, [this] { cancelAction(); });
    connect(m_navBut, &Button::clicked, this, [this] { navAction(); });
    // Qt holds back the resize event of a widget that is not shown yet, so the explicit layout
    // gives the children their places now.
    resize(375, Height);
    layout();
}

// The member is a QPointer, so it turns null by itself once the controller is destroyed.
void KVRAppointmentRow::setAppointmentCtrl(KVRAppointmentViewController* ctrl) {
    m_appointmentCtrl = ctrl;
}

void KVRAppointmentRow::resizeEvent(QResizeEvent* e) {
    TableViewCell::resizeEvent(e);
    layout();
}

void KVRAppointmentRow::layout() {
    const int w = width();
    // At a width of 375 the title ends at 290, 10 px before the cancel button.
    m_titleLabel->setGeometry(TextLeft, 10, std::max(0, w - TextLeft - 85), 20);
    // QRect::right() is one less than left plus width, so 1 is added to reach the true edge: 365
    // at a width of 375.
    fitWholeText(m_detailLabel, detailFrame(), detailFrame().right() + 1);
    m_remainingLabel->setGeometry(TextLeft, 50, std::max(0, w - TextLeft - 10), 20);
    m_cancelBut->setGeometry(w - 75, 10, 65, 25);
    // The 36 is two margins and the gap, 12 px each; a width of 375 gives 169 px per button.
    const int half = std::max(0, (w - 36) / 2);
    m_zucheBut->setGeometry(12, ButtonTop, half, ButtonH);
    m_navBut->setGeometry(12 + half + 12, ButtonTop, half, ButtonH);
    m_bottomLine->setGeometry(0, height() - 1, w, 1);
}

void KVRAppointmentRow::setModel(const KVRAppointmentModelPtr& model) {
    m_model = model;
    if (!model) {
        for (QLabel* l : {m_figureLabel, m_titleLabel, m_detailLabel, m_remainingLabel})
            l->clear();
        return;
    }
    // Has to come first, as the title is read back below to be shortened.
    fill(*model);
    // A long plate note or station name ends in "…"; the figures keep every digit.
    setElidedText(m_titleLabel, m_titleLabel->text());
    fitWholeText(m_figureLabel, QRect(0, 5, PictureSide, 40), PictureSide);
    fitWholeText(m_detailLabel, detailFrame(), detailFrame().right() + 1);
    showRemaining();
}

QRect KVRAppointmentRow::detailFrame() const {
    return QRect(TextLeft, 30, std::max(0, width() - TextLeft - 10), 20);
}

void KVRAppointmentRow::showRemaining() {
    if (!m_model)
        return;
    m_remainingLabel->setText(m_model->remainingText());
    // An opened car lock turns both buttons off for good; a request in
    // flight only while it runs.
    const bool opened = m_model->isLockOpened();
    const bool busy = m_appointmentCtrl && m_appointmentCtrl->isInFlight(*m_model);
    m_zucheBut->setEnabled(!opened && !busy);
    m_cancelBut->setEnabled(!opened && !busy);
    m_cancelBut->setTitleColor(opened ? QColor(Qt::white) : Colors::green());
}

void KVRAppointmentRow::cancelAction() {
    if (m_appointmentCtrl && m_model)
        m_appointmentCtrl->cancelReservation(m_model);
}

void KVRAppointmentRow::prepareForReuse() {
    TableViewCell::prepareForReuse();
    // Lets go of the old record; the controller and the index path stay until cellForRow sets them
    // again.
    setModel(nullptr);
}

} // namespace kvr
