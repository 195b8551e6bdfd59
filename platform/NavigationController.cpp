/*
 * Keeps a stack of screens, slides them in and out, and keeps the bar in line with the top one.
 * Push and pop first change m_stack and then call transition, which reads the new top from it, so
 * that order matters. A drag from the left edge is noticed by an application-wide event filter and
 * ends in the same pop methods through handleEdgeSwipe. While the controller is off screen, stack
 * changes skip animation and appearance calls; forwardAppearance passes those on to the top screen
 * later.
 */
#include "platform/NavigationController.h"

#include "platform/Animations.h"
#include "platform/NavigationBar.h"

#include <QApplication>
#include <QMouseEvent>
#include <QPointer>
#include <QPropertyAnimation>

namespace kvr {

// Watches presses that start in a thin strip along the left edge and turns a
// rightward drag into a pop. It only watches: every press still goes to the
// widget under it, so a tap at the edge reaches the control there.
class EdgeSwipe : public QObject {
public:
    static constexpr int Width = 12;

    // Mouse events go to the child widget under the pointer, so the filter sits on the
    // application, not on the controller. Being the controller's child, it is deleted with it,
    // which also removes the filter.
    explicit EdgeSwipe(NavigationController* nav) : QObject(nav), m_nav(nav) { qApp->installEventFilter(this); }

protected:
    bool eventFilter(QObject* watched, QEvent* e) override {
        const QEvent::Type t = e->type();
        if (t != QEvent::MouseButtonPress && t != QEvent::MouseButtonRelease)
            return false;
        auto* w = qobject_cast<QWidget*>(watched);
        if (!w || (w != m_nav && !m_nav->isAncestorOf(w)))
            return false;
        // An ignored press travels up to the parents: the global position is
        // the same at every step, so seeing it again changes nothing.
        const QPoint p = m_nav->mapFromGlobal(static_cast<QMouseEvent*>(e)->globalPosition()).toPoint();
        if (t == QEvent::MouseButtonPress) {
            // Each press decides afresh, so a press outside the strip or with another button ends
            // any earlier tracking.
            m_tracking = static_cast<QMouseEvent*>(e)->button() == Qt::LeftButton && inStrip(p);
            m_startX = p.x();
        } else if (m_tracking) {
            // Cleared before anything else: the cancelling release sent below passes through this
            // filter again and must go straight on to its widget.
            m_tracking = false;
            QPointer<QWidget> pressed = w;
            // The drag must exceed a quarter of the width. At 375 wide that is 93.75, so a press
            // at x 5 needs a release at 99 or beyond. A refused pop leaves the release to the
            // widget as usual.
            if (p.x() - m_startX > m_nav->width() / 4.0 && m_nav->handleEdgeSwipe()) {
                // The swipe took the touch: the pressed widget gets its release
                // far away, as a cancelled touch, so a button under it is not
                // tapped as well.
                auto* me = static_cast<QMouseEvent*>(e);
                QMouseEvent cancel(QEvent::MouseButtonRelease, QPointF(-1e5, -1e5), QPointF(-1e5, -1e5), me->button(),
                                   me->buttons(), me->modifiers());
                if (pressed)
                    QCoreApplication::sendEvent(pressed, &cancel);
                return true;
            }
        }
        return false;
    }

private:
    bool inStrip(const QPoint& p) const {
        const int top = NavigationBar::Height;
        return m_nav->isVisible() && p.x() >= 0 && p.x() < Width && p.y() >= top && p.y() < m_nav->height();
    }
    NavigationController* m_nav;
    bool m_tracking = false;
    int m_startX = 0;
};

// The root goes onto the stack without a transition and stays hidden until the controller itself
// appears or a transition shows it.
NavigationController::NavigationController(ViewController* root, QWidget* parent) : ViewController(parent) {
    setObjectName(QStringLiteral("NavigationController"));
    m_bar = new NavigationBar(this);
    new EdgeSwipe(this);
    connect(m_bar, &NavigationBar::backTapped, this, [this] { popViewController(true); });
    if (root) {
        root->setParent(this);
        root->setParentController(this);
        m_stack.append(root);
        connect(root, &ViewController::navigationItemChanged, this, &NavigationController::updateBar);
        root->hide();
    }
}

// Entries become null when a screen is destroyed elsewhere. They are skipped here, so callers get
// live screens only, in stack order from the root up.
QList<ViewController*> NavigationController::viewControllers() const {
    QList<ViewController*> out;
    for (const auto& p : m_stack)
        if (p)
            out.append(p);
    return out;
}

ViewController* NavigationController::topViewController() const {
    auto l = viewControllers();
    return l.isEmpty() ? nullptr : l.last();
}

ViewController* NavigationController::rootViewController() const {
    auto l = viewControllers();
    return l.isEmpty() ? nullptr : l.first();
}

// Null and screens already on the stack are ignored. The controller becomes the screen's parent
// and so owns it from here on.
void NavigationController::pushViewController(ViewController* vc, bool animated) {
    if (!vc || viewControllers().contains(vc))
        return;
    ViewController* from = topViewController();
    vc->setParent(this);
    vc->setParentController(this);
    vc->hide();
    m_stack.append(vc);
    connect(vc, &ViewController::navigationItemChanged, this, &NavigationController::updateBar);
    transition(from, vc, true, animated, {});
}

// The last remaining screen is never popped. The returned pointer is for immediate use only: the
// screen is deleted from the event loop, after the slide if there is one.
ViewController* NavigationController::popViewController(bool animated) {
    auto l = viewControllers();
    if (l.size() < 2)
        return nullptr;
    ViewController* from = l.last();
    m_stack.removeLast();
    transition(from, l[l.size() - 2], false, animated, {from});
    return from;
}

void NavigationController::popToRootViewController(bool animated) {
    auto l = viewControllers();
    if (l.size() < 2)
        return;
    popToViewController(l.first(), animated);
}

// Does nothing when the target is not on the stack or is already on top. With A, B, C, D and
// target B, i is 1 and removed holds C and D; only D slides away, as C was already covered.
void NavigationController::popToViewController(ViewController* target, bool animated) {
    auto l = viewControllers();
    const int i = l.indexOf(target);
    if (i < 0 || i == l.size() - 1)
        return;
    QList<ViewController*> removed = l.mid(i + 1);
    m_stack.clear();
    for (int k = 0; k <= i; ++k)
        m_stack.append(l[k]);
    transition(l.last(), target, false, animated, removed);
}

// Begin calls go out before the new screen is shown and end calls once it is in place. Both are
// skipped while the controller is off screen. stackChanged is emitted before the slide starts,
// when the removed screens still exist.
void NavigationController::transition(ViewController* from, ViewController* to, bool forward, bool animated,
                                      QList<ViewController*> removed) {
    const bool visible = isAppeared();
    animated = animated && visible && Animations::enabled();
    to->loadViewIfNeeded();
    to->setGeometry(contentRect());
    if (visible) {
        if (from)
            from->beginAppearance(false, animated);
        to->beginAppearance(true, animated);
    }
    updateBar();
    to->show();
    to->raise();
    Q_EMIT stackChanged();

    // Runs at once without animation, otherwise when the slide ends. By then the stack may have
    // changed: if B is pushed over A and popped straight away, A is on top again when the push
    // finishes, so it must not be hidden.
    auto finish = [this, from = QPointer<ViewController>(from), to = QPointer<ViewController>(to), removed, visible,
                   animated] {
        if (from && from != topViewController())
            from->hide();
        if (visible) {
            if (from)
                from->endAppearance(false, animated);
            if (to)
                to->endAppearance(true, animated);
        }
        for (ViewController* r : removed) {
            if (r) {
                r->hide();
                r->setParentController(nullptr);
                r->deleteLater();
            }
        }
    };
    if (!animated) {
        finish();
        return;
    }
    // A push moves the new screen in from the right; a pop moves the old one out, raised so that
    // it uncovers the one below. At 375 wide with the bar shown, home is (0, 64) and off is (375,
    // 64).
    QWidget* moving = forward ? static_cast<QWidget*>(to) : from;
    if (!forward && from)
        from->raise();
    auto* anim = new QPropertyAnimation(moving, "pos", this);
    const QPoint home = contentRect().topLeft();
    const QPoint off = home + QPoint(width(), 0);
    anim->setDuration(Animations::Push);
    anim->setStartValue(forward ? off : home);
    anim->setEndValue(forward ? home : off);
    anim->setEasingCurve(QEasingCurve::OutCubic);
    connect(anim, &QPropertyAnimation::finished, this, [finish, moving = QPointer<QWidget>(moving), home] {
        if (moving)
            moving->move(home);
        finish();
    });
    anim->start(QAbstractAnimation::DeleteWhenStopped);
}

void NavigationController::setNavigationBarHidden(bool hidden, bool) {
    if (m_barHidden == hidden)
        return;
    m_barHidden = hidden;
    layoutSubviews();
}

// The delegate is asked if it is set and still alive, otherwise the top screen. False means
// nothing was popped, and the filter then lets the release through.
bool NavigationController::handleEdgeSwipe() {
    ViewController* top = topViewController();
    if (!top)
        return false;
    ViewController* asked = m_popDelegate ? m_popDelegate.data() : top;
    if (viewControllers().size() < 2 || !asked->interactivePopShouldBegin())
        return false;
    ViewController* target = asked->interactivePopTarget();
    // A null target, the top screen itself or one not on the stack falls back to popping a single
    // screen.
    if (target && target != top && viewControllers().contains(target))
        popToViewController(target, true);
    else
        popViewController(true);
    return true;
}

// Only the top screen hears of the controller's own appearance. The begin half also sizes and
// shows it, which brings a root hidden by the constructor into view.
void NavigationController::forwardAppearance(bool appearing, bool animated, bool begin) {
    if (ViewController* top = topViewController()) {
        if (begin) {
            top->setGeometry(contentRect());
            top->show();
            top->beginAppearance(appearing, animated);
        } else {
            top->endAppearance(appearing, animated);
        }
    }
}

QRect NavigationController::contentRect() const {
    const int top = m_barHidden ? 0 : NavigationBar::Height;
    return QRect(0, top, width(), height() - top);
}

void NavigationController::layoutSubviews() {
    m_bar->setGeometry(0, 0, width(), NavigationBar::Height);
    m_bar->setVisible(!m_barHidden);
    for (ViewController* vc : viewControllers())
        vc->setGeometry(contentRect());
    m_bar->raise();
}

// Runs for a change in any stacked screen but always reads the top one's item, so a change in a
// covered screen does not alter what the bar shows.
void NavigationController::updateBar() {
    ViewController* top = topViewController();
    if (!top)
        return;
    const NavigationItem& item = top->navigationItem();
    const bool showBack = viewControllers().size() > 1 && !item.hidesBackButton;
    m_bar->setItems(item.title, item.leftItem, item.rightItem, showBack);
    layoutSubviews();
}

} // namespace kvr
