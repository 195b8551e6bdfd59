#pragma once
#include <QAbstractScrollArea>
#include <QMargins>
#include <QPoint>
#include <QPointer>
#include <QSize>

class QPropertyAnimation;

namespace kvr {

// A scroll view that behaves like the phone's: the member drags the content
// with the pointer (or turns the wheel), may pull it past its ends while
// dragging, and it settles back, or onto a page, when let go. Subclasses place
// their content in the viewport from contentOffset() in layoutContent().
//
// A drag that starts inside nested scroll views goes to the innermost one that
// scrolls in the drag's direction, so a table inside a horizontal pager scrolls
// up and down while the pager turns pages. A press and release without a drag
// is a tap (tapped()).
class ScrollView : public QAbstractScrollArea {
    Q_OBJECT
    Q_PROPERTY(QPoint contentOffset READ contentOffset WRITE setContentOffsetNow)
public:
    explicit ScrollView(QWidget* parent = nullptr);

    QPoint contentOffset() const { return m_offset; }
    // Moves the content; with animationMs > 0 (and animations on) it glides there.
    void setContentOffset(QPoint offset, int animationMs = 0);

    QSize contentSize() const { return m_contentSize; }
    QMargins contentInset() const { return m_inset; }
    void setContentInset(const QMargins& inset);

    // The directions the member can drag in.
    void setScrollDirections(Qt::Orientations o) { m_directions = o; }
    void setPagingEnabled(bool on) { m_paging = on; }
    // Whether a drag may pull the content past its ends.
    void setBounces(bool on) { m_bounces = on; }
    bool isDragging() const { return m_dragging; }

    // The range the content rests in, with the insets.
    QPoint minimumOffset() const;
    QPoint maximumOffset() const;

    static constexpr int SettleMs = 300;

Q_SIGNALS:
    void didScroll();
    // The member let go; the content comes to rest at target.
    void willEndDragging(QPoint target);

protected:
    void setContentSize(QSize size);
    // Places the content for the current offset and size.
    virtual void layoutContent() {}
    virtual void tapped(QPoint viewportPos) { Q_UNUSED(viewportPos) }
    // A drag that no scroll view took (across a view that scrolls only the
    // other way) ended; from and delta in viewport coordinates.
    virtual void swiped(QPoint from, QPoint delta) {
        Q_UNUSED(from)
        Q_UNUSED(delta)
    }

    void resizeEvent(QResizeEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void wheelEvent(QWheelEvent* e) override;
    void scrollContentsBy(int, int) override {}

private:
    void setContentOffsetNow(QPoint offset);
    bool scrollsIn(Qt::Orientation o) const;
    ScrollView* dragOwnerFor(Qt::Orientation o);
    void beginDrag(QPointF globalPos);
    void dragTo(QPointF globalPos);
    void endDrag();
    QPoint clamped(QPoint p) const;
    QPoint rubberBanded(QPoint p) const;
    void stopAnimation();
    bool isScrollAnimating() const;

    QPoint m_offset;
    QSize m_contentSize;
    QMargins m_inset;
    Qt::Orientations m_directions = Qt::Vertical;
    bool m_paging = false;
    bool m_bounces = true;

    // The pointer gesture that this view received the press of.
    bool m_pressed = false;
    bool m_gestureDecided = false;
    QPointF m_pressGlobal;
    QPointer<ScrollView> m_gestureOwner;

    // This view being dragged (possibly on behalf of a nested view).
    bool m_dragging = false;
    QPointF m_dragStartGlobal;
    QPoint m_dragStartOffset;

    QPointer<QPropertyAnimation> m_animation;
};

} // namespace kvr
