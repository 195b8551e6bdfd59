/*
 * Scrolls content by an offset of its own, with Qt's scroll bars switched off. Drags, wheel turns
 * and animation frames all go through setContentOffsetNow(), which stores the offset, lets the
 * subclass lay out and emits didScroll(). The view that gets the press picks the drag's owner once
 * the pointer has moved far enough, and from then on forwards the pointer to that view, which may
 * be an ancestor.
 */
#include "platform/ScrollView.h"

#include "platform/Animations.h"

#include <QMouseEvent>
#include <QPropertyAnimation>
#include <QWheelEvent>
#include <algorithm>
#include <cmath>

namespace kvr {

namespace {
// Pointer travel before a press becomes a drag rather than a tap.
constexpr qreal DragThreshold = 6;
// A wheel notch moves the content this far.
constexpr int WheelStep = 40;
} // namespace

ScrollView::ScrollView(QWidget* parent) : QAbstractScrollArea(parent) {
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    viewport()->setAutoFillBackground(false);
}

QPoint ScrollView::minimumOffset() const {
    // A top inset of 50 lets the content rest at y = -50, that is 50 pixels down.
    return QPoint(-m_inset.left(), -m_inset.top());
}

QPoint ScrollView::maximumOffset() const {
    const QSize vp = viewport()->size();
    const QPoint min = minimumOffset();
    // Content smaller than the viewport would put the maximum below the minimum, which std::clamp
    // does not allow. At 300 high in a viewport of 500 without insets, both are 0 and the content
    // stays at the top.
    return QPoint(std::max(min.x(), m_contentSize.width() + m_inset.right() - vp.width()),
                  std::max(min.y(), m_contentSize.height() + m_inset.bottom() - vp.height()));
}

QPoint ScrollView::clamped(QPoint p) const {
    const QPoint min = minimumOffset(), max = maximumOffset();
    return QPoint(std::clamp(p.x(), min.x(), max.x()), std::clamp(p.y(), min.y(), max.y()));
}

QPoint ScrollView::rubberBanded(QPoint p) const {
    if (!m_bounces)
        return clamped(p);
    // Past an end the content follows the pointer at half speed.
    auto band = [](int v, int lo, int hi) {
        if (v < lo)
            return lo - (lo - v) / 2;
        if (v > hi)
            return hi + (v - hi) / 2;
        return v;
    };
    const QPoint min = minimumOffset(), max = maximumOffset();
    return QPoint(band(p.x(), min.x(), max.x()), band(p.y(), min.y(), max.y()));
}

void ScrollView::setContentSize(QSize size) {
    if (size == m_contentSize)
        return;
    m_contentSize = size;
    // A drag or glide under way keeps its position; endDrag() brings the content back into range.
    if (!m_dragging && !isScrollAnimating())
        m_offset = clamped(m_offset);
    layoutContent();
}

void ScrollView::setContentInset(const QMargins& inset) {
    // The offset is not clamped here, so a changed inset does not make the content jump.
    m_inset = inset;
    layoutContent();
}

void ScrollView::setContentOffsetNow(QPoint offset) {
    if (offset == m_offset)
        return;
    // Stored before layoutContent(), which places the content from it.
    m_offset = offset;
    layoutContent();
    Q_EMIT didScroll();
}

bool ScrollView::isScrollAnimating() const {
    return m_animation && m_animation->state() == QAbstractAnimation::Running;
}

void ScrollView::stopAnimation() {
    if (m_animation) {
        m_animation->stop();
        m_animation->deleteLater();
        m_animation = nullptr;
    }
}

void ScrollView::setContentOffset(QPoint offset, int animationMs) {
    // A glide still running would overwrite the new offset with its next frame.
    stopAnimation();
    if (animationMs <= 0 || !Animations::enabled() || offset == m_offset) {
        setContentOffsetNow(offset);
        return;
    }
    // Animates the contentOffset property, so each frame that changes the offset emits
    // didScroll().
    auto* anim = new QPropertyAnimation(this, "contentOffset", this);
    anim->setDuration(animationMs);
    anim->setStartValue(m_offset);
    anim->setEndValue(offset);
    anim->setEasingCurve(QEasingCurve::OutCubic);
    m_animation = anim;
    anim->start(QAbstractAnimation::DeleteWhenStopped);
}

void ScrollView::resizeEvent(QResizeEvent* e) {
    QAbstractScrollArea::resizeEvent(e);
    if (!m_dragging && !isScrollAnimating())
        m_offset = clamped(m_offset);
    layoutContent();
}

bool ScrollView::scrollsIn(Qt::Orientation o) const {
    return m_directions.testFlag(o);
}

ScrollView* ScrollView::dragOwnerFor(Qt::Orientation o) {
    // Starts with this view and climbs through the parents; plain widgets in between, such as
    // viewports, are passed over.
    for (QWidget* w = this; w; w = w->parentWidget())
        if (auto* s = qobject_cast<ScrollView*>(w); s && s->scrollsIn(o))
            return s;
    return nullptr;
}

void ScrollView::mousePressEvent(QMouseEvent* e) {
    if (e->button() != Qt::LeftButton) {
        e->ignore();
        return;
    }
    m_pressed = true;
    m_gestureDecided = false;
    m_gestureOwner = nullptr;
    m_pressGlobal = e->globalPosition();
    e->accept();
}

void ScrollView::mouseMoveEvent(QMouseEvent* e) {
    if (!m_pressed)
        return;
    const QPointF d = e->globalPosition() - m_pressGlobal;
    if (!m_gestureDecided) {
        // The two distances are added, so 4 across and 3 down already make a drag.
        if (std::abs(d.x()) + std::abs(d.y()) < DragThreshold)
            return;
        m_gestureDecided = true;
        // An exact diagonal counts as vertical. The choice holds until the release, even if the
        // pointer changes direction.
        const auto o = std::abs(d.y()) >= std::abs(d.x()) ? Qt::Vertical : Qt::Horizontal;
        m_gestureOwner = dragOwnerFor(o);
        // Begins at the press position, so the travel spent on reaching the threshold is not lost.
        if (m_gestureOwner)
            m_gestureOwner->beginDrag(m_pressGlobal);
    }
    if (m_gestureOwner)
        m_gestureOwner->dragTo(e->globalPosition());
}

void ScrollView::mouseReleaseEvent(QMouseEvent* e) {
    if (!m_pressed)
        return;
    m_pressed = false;
    // With an owner, the drag ends there. Without one, an undecided gesture was a tap and a
    // decided one a swipe.
    if (m_gestureOwner)
        m_gestureOwner->endDrag();
    else if (!m_gestureDecided)
        tapped(viewport()->mapFromGlobal(e->globalPosition()).toPoint());
    else
        swiped(viewport()->mapFromGlobal(m_pressGlobal).toPoint(), (e->globalPosition() - m_pressGlobal).toPoint());
    m_gestureOwner = nullptr;
}

void ScrollView::beginDrag(QPointF globalPos) {
    stopAnimation();
    m_dragging = true;
    m_dragStartGlobal = globalPos;
    m_dragStartOffset = m_offset;
}

void ScrollView::dragTo(QPointF globalPos) {
    // Measured from the start of the drag, not from the last move, so rounding and the halved pull
    // past an end do not add up.
    const QPointF d = globalPos - m_dragStartGlobal;
    QPoint p = m_dragStartOffset;
    if (m_directions.testFlag(Qt::Horizontal))
        p.rx() -= qRound(d.x());
    if (m_directions.testFlag(Qt::Vertical))
        p.ry() -= qRound(d.y());
    setContentOffsetNow(rubberBanded(p));
}

void ScrollView::endDrag() {
    auto target = [this] {
        if (!m_paging)
            return clamped(m_offset);
        const QSize page = viewport()->size();
        QPoint t = m_offset;
        // Rounds to the nearest page: offset 650 with pages 400 wide is 1.625, so page 2 at 800.
        if (page.width() > 0)
            t.setX(int(std::lround(double(m_offset.x()) / page.width())) * page.width());
        if (page.height() > 0 && m_directions.testFlag(Qt::Vertical))
            t.setY(int(std::lround(double(m_offset.y()) / page.height())) * page.height());
        return clamped(t);
    };
    // Sent while isDragging() is still true, so a content size set by a handler does not clamp the
    // offset before the glide starts.
    Q_EMIT willEndDragging(target());
    m_dragging = false;
    // A handler may have changed the insets (a pull-down control holding the
    // content open), so the resting place is worked out again.
    setContentOffset(target(), SettleMs);
}

void ScrollView::wheelEvent(QWheelEvent* e) {
    const QPoint px = e->pixelDelta();
    // Without pixel deltas, an angle of 120 moves 40 pixels and one of 60 moves 20.
    const QPoint steps = px.isNull() ? e->angleDelta() * WheelStep / 120 : px;
    QPoint p = m_offset;
    bool used = false;
    if (scrollsIn(Qt::Vertical) && steps.y() != 0) {
        p.ry() -= steps.y();
        used = true;
    }
    if (scrollsIn(Qt::Horizontal) && steps.x() != 0) {
        p.rx() -= steps.x();
        used = true;
    }
    // A turn in a direction this view does not scroll is left to the parent. A view already at its
    // end still accepts its own.
    if (!used) {
        e->ignore();
        return;
    }
    stopAnimation();
    setContentOffsetNow(clamped(p));
    e->accept();
}

} // namespace kvr
