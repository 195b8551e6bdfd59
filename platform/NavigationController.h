#pragma once
#include "platform/ViewController.h"

#include <QList>
#include <QPointer>

namespace kvr {

class NavigationBar;

// A stack of screens with a system bar on top. Only the top screen is shown;
// screens popped off are deleted once they are out of sight.
class NavigationController : public ViewController {
    Q_OBJECT
public:
    explicit NavigationController(ViewController* root, QWidget* parent = nullptr);

    void pushViewController(ViewController* vc, bool animated);
    ViewController* popViewController(bool animated); // the popped screen, deleted later
    void popToRootViewController(bool animated);
    void popToViewController(ViewController* vc, bool animated);

    QList<ViewController*> viewControllers() const;
    ViewController* topViewController() const;
    ViewController* rootViewController() const;

    NavigationBar* navigationBar() const { return m_bar; }
    void setNavigationBarHidden(bool hidden, bool animated = false);
    bool isNavigationBarHidden() const { return m_barHidden; }

    // The screen asked before a swipe from the left edge; by default the top screen.
    void setInteractivePopDelegate(ViewController* vc) { m_popDelegate = vc; }
    ViewController* interactivePopDelegate() const { return m_popDelegate; }
    // A swipe from the left edge (a rightward drag of a quarter of the width
    // starting in the 12 points below the bar), as the gesture delivers it:
    // back to the asked screen's interactivePopTarget(), else one screen.
    // True when it popped.
    bool handleEdgeSwipe();

Q_SIGNALS:
    void stackChanged();

protected:
    void forwardAppearance(bool appearing, bool animated, bool begin) override;
    void layoutSubviews() override;

private:
    void transition(ViewController* from, ViewController* to, bool forward, bool animated,
                    QList<ViewController*> removed);
    void updateBar();
    QRect contentRect() const;

    QList<QPointer<ViewController>> m_stack;
    NavigationBar* m_bar;
    bool m_barHidden = false;
    QPointer<ViewController> m_popDelegate;
};

} // namespace kvr
