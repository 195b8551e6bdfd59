/*
 * Holds several child controllers and shows the selected one, with a bar at the bottom.
 * setSelectedIndex swaps the shown child and, while this controller is on screen, wraps the swap
 * in begin and end appearance calls. Later appearance changes of this controller reach the
 * selected child through forwardAppearance. A navigation stack that reports stackChanged runs
 * layoutSubviews again, so the bar follows its pushes and pops.
 */
#include "platform/TabBarController.h"

#include "platform/NavigationController.h"

namespace kvr {

TabBarController::TabBarController(QWidget* parent) : ViewController(parent) {
    setObjectName(QStringLiteral("TabBarController"));
    m_bar = new QWidget(this);
    m_bar->setObjectName(QStringLiteral("TabBar"));
    m_bar->setAutoFillBackground(true);
}

void TabBarController::setViewControllers(const QList<ViewController*>& vcs) {
    // Controllers that are also in the new list are kept; the others are deleted once control is
    // back in the event loop.
    for (auto& old : m_vcs)
        if (old && !vcs.contains(old))
            old->deleteLater();
    m_vcs.clear();
    for (ViewController* vc : vcs) {
        vc->setParent(this);
        vc->setParentController(this);
        vc->hide();
        m_vcs.append(vc);
        if (auto* nav = qobject_cast<NavigationController*>(vc))
            connect(nav, &NavigationController::stackChanged, this, &TabBarController::layoutSubviews);
    }
    // With the old index left in place, setSelectedIndex(0) could take the new first controller
    // for the one already selected and return.
    m_selected = -1;
    if (!vcs.isEmpty())
        setSelectedIndex(0);
}

QList<ViewController*> TabBarController::viewControllers() const {
    QList<ViewController*> out;
    for (const auto& p : m_vcs)
        if (p)
            out.append(p);
    return out;
}

ViewController* TabBarController::selectedViewController() const {
    if (m_selected < 0 || m_selected >= m_vcs.size())
        return nullptr;
    return m_vcs[m_selected];
}

void TabBarController::setSelectedIndex(int index) {
    if (index < 0 || index >= m_vcs.size() || index == m_selected)
        return;
    ViewController* from = selectedViewController();
    ViewController* to = m_vcs[index];
    const bool visible = isAppeared();
    // Set before the layout below, which finds the child to size and the bar's state through
    // m_selected.
    m_selected = index;
    if (visible) {
        if (from)
            from->beginAppearance(false, false);
        to->beginAppearance(true, false);
    } else {
        // Off screen the child is only loaded; its appearance calls come from forwardAppearance.
        to->loadViewIfNeeded();
    }
    if (from)
        from->hide();
    to->show();
    layoutSubviews();
    if (visible) {
        if (from)
            from->endAppearance(false, false);
        to->endAppearance(true, false);
    }
    Q_EMIT selectedIndexChanged(index);
}

bool TabBarController::isTabBarHidden() const {
    auto* nav = qobject_cast<NavigationController*>(selectedViewController());
    if (!nav)
        return false;
    const auto stack = nav->viewControllers();
    // The root at index 0 does not count, but each screen above it does, not just the top one: a
    // hiding screen keeps the bar hidden under a later one that does not ask for it.
    for (int i = 1; i < stack.size(); ++i)
        if (stack[i]->hidesBottomBarWhenPushed())
            return true;
    return false;
}

void TabBarController::forwardAppearance(bool appearing, bool animated, bool begin) {
    if (ViewController* vc = selectedViewController()) {
        if (begin) {
            vc->show();
            vc->beginAppearance(appearing, animated);
        } else {
            vc->endAppearance(appearing, animated);
        }
    }
}

// At a height of 640 the bar starts at 591 and the child is 591 high, or the full 640 while the
// bar is hidden.
void TabBarController::layoutSubviews() {
    const bool hidden = isTabBarHidden();
    m_bar->setGeometry(0, height() - BarHeight, width(), BarHeight);
    m_bar->setVisible(!hidden);
    if (ViewController* vc = selectedViewController())
        vc->setGeometry(0, 0, width(), hidden ? height() : height() - BarHeight);
    m_bar->raise();
}

} // namespace kvr
