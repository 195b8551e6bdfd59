/*
 * Draws a row of stars filled up to a fraction and turns presses and drags into whole stars. Two
 * values are kept apart: m_fraction is the value asked for, m_shown is the fill that paintEvent
 * draws. setFraction moves both at once and emits nothing. pick() sets m_fraction, lets m_shown
 * follow by animation where animations are enabled, and emits fractionChanged.
 */
#include "platform/StarRatingView.h"

#include "platform/Animations.h"
#include "platform/Widgets.h"

#include <QMouseEvent>
#include <QVariantAnimation>

#include <QPainter>
#include <QPainterPath>
#include <cmath>

namespace kvr {

namespace {
// Ten points, 36 degrees apart and starting at the top, alternate between the outer and the inner
// radius: a 20 by 20 box gives radii of 10 and 4.2.
QPainterPath starPath(const QRectF& box) {
    QPainterPath path;
    const QPointF c = box.center();
    const qreal outer = std::min(box.width(), box.height()) / 2.0;
    const qreal inner = outer * 0.42;
    for (int i = 0; i < 10; ++i) {
        const qreal r = i % 2 ? inner : outer;
        const qreal a = -M_PI / 2 + i * M_PI / 5;
        const QPointF p(c.x() + r * std::cos(a), c.y() + r * std::sin(a));
        i ? path.lineTo(p) : path.moveTo(p);
    }
    path.closeSubpath();
    return path;
}
} // namespace

StarRatingView::StarRatingView(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("StarRatingView"));
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void StarRatingView::setFraction(qreal fraction) {
    const qreal f = std::isnan(fraction) ? 0.0 : std::clamp(fraction, 0.0, 1.0);
    // A glide still running would overwrite m_shown with its next value.
    if (m_fill)
        m_fill->stop();
    if (f == m_fraction && f == m_shown)
        return;
    m_fraction = m_shown = f;
    update();
}

void StarRatingView::setEditable(bool editable) {
    m_editable = editable;
    setAttribute(Qt::WA_TransparentForMouseEvents, !editable);
}

qreal StarRatingView::cell() const {
    return std::min<qreal>(height(), width() / qreal(StarCount));
}

void StarRatingView::pick(qreal x) {
    const qreal c = cell();
    // With cells 40 wide, x = 45 gives ceil(1.125) = 2 stars, a fraction of 0.4. The test of c
    // also keeps a widget without size from dividing by zero.
    const int stars = c <= 0 || x <= 0 ? 0 : std::clamp(int(std::ceil(x / c)), 0, StarCount);
    const qreal f = qreal(stars) / StarCount;
    // A drag that stays within one star ends here, so it neither restarts the glide nor emits
    // again.
    if (f == m_fraction)
        return;
    m_fraction = f;
    if (!Animations::enabled()) {
        m_shown = f;
        update();
    } else {
        if (!m_fill) {
            m_fill = new QVariantAnimation(this);
            m_fill->setDuration(FillAnimationMs);
            connect(m_fill, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
                m_shown = v.toReal();
                update();
            });
        }
        m_fill->stop();
        // Starting from the painted value lets a pick in mid-glide carry on without a jump.
        m_fill->setStartValue(m_shown);
        m_fill->setEndValue(f);
        m_fill->start();
    }
    Q_EMIT fractionChanged(f);
}

void StarRatingView::mousePressEvent(QMouseEvent* e) {
    if (m_editable && e->button() == Qt::LeftButton)
        pick(e->position().x());
}

void StarRatingView::mouseMoveEvent(QMouseEvent* e) {
    if (m_editable && (e->buttons() & Qt::LeftButton))
        pick(e->position().x());
}

void StarRatingView::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const qreal cell = this->cell();
    const qreal y = (height() - cell) / 2.0;
    QPainterPath stars;
    for (int i = 0; i < StarCount; ++i)
        stars.addPath(starPath(QRectF(i * cell, y, cell, cell).adjusted(1, 1, -1, -1)));
    p.fillPath(stars, Colors::separator());
    // The clip cuts the orange copy: with cells 40 wide and m_shown 0.4 it is 80 wide, two stars.
    p.setClipRect(QRectF(0, 0, cell * StarCount * m_shown, height()));
    p.fillPath(stars, Colors::orange());
}

} // namespace kvr
