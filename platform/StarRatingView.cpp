#include "platform/StarRatingView.h"

#include "platform/Widgets.h"

#include <QPainter>
#include <QPainterPath>
#include <cmath>

namespace kvr {

namespace {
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
    if (f == m_fraction)
        return;
    m_fraction = f;
    update();
}

void StarRatingView::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const qreal cell = std::min<qreal>(height(), width() / qreal(StarCount));
    const qreal y = (height() - cell) / 2.0;
    QPainterPath stars;
    for (int i = 0; i < StarCount; ++i)
        stars.addPath(starPath(QRectF(i * cell, y, cell, cell).adjusted(1, 1, -1, -1)));
    p.fillPath(stars, Colors::separator());
    p.setClipRect(QRectF(0, 0, cell * StarCount * m_fraction, height()));
    p.fillPath(stars, Colors::orange());
}

} // namespace kvr
