/*
 * The base of a screen: it loads its content once, finds its enclosing controllers, describes its
 * navigation bar and can present another screen over itself. Presented screens form a chain
 * through m_presented and m_presenting, and the key window does the showing and hiding.
 * beginAppearance() and endAppearance() bracket each change of visibility and pass it on through
 * forwardAppearance().
 */
#include "platform/ViewController.h"

#include "platform/Application.h"
#include "platform/NavigationController.h"
#include "platform/TabBarController.h"
#include "platform/Window.h"

namespace kvr {

ViewController::ViewController(QWidget* parent) : QWidget(parent) {
    setAttribute(Qt::WA_StyledBackground, true);
    setAutoFillBackground(true);
}

ViewController::~ViewController() {
    if (m_presented)
        m_presented->deleteLater();
    // The bar items live in the stack's bar while the screen is on top, so
    // their parent is not the screen: they go with it here.
    delete m_item.leftItem.data();
    delete m_item.rightItem.data();
}

void ViewController::loadViewIfNeeded() {
    if (m_loaded)
        return;
    // Set before viewDidLoad(), so that a call back into this method from there does not load
    // twice.
    m_loaded = true;
    viewDidLoad();
}

NavigationController* ViewController::navigationController() const {
    // The search starts at the parent, so a navigation controller asking for its own gets an outer
    // one or nullptr.
    for (ViewController* p = m_parentController; p; p = p->m_parentController)
        if (auto* nav = qobject_cast<NavigationController*>(p))
            return nav;
    return nullptr;
}

TabBarController* ViewController::tabBarController() const {
    for (ViewController* p = m_parentController; p; p = p->m_parentController)
        if (auto* tab = qobject_cast<TabBarController*>(p))
            return tab;
    return nullptr;
}

void ViewController::setTitle(const QString& title) {
    m_item.title = title;
    Q_EMIT navigationItemChanged();
}

void ViewController::setLeftBarItem(QWidget* item) {
    m_item.leftItem = item;
    Q_EMIT navigationItemChanged();
}

void ViewController::setRightBarItem(QWidget* item) {
    m_item.rightItem = item;
    Q_EMIT navigationItemChanged();
}

void ViewController::setHidesBackButton(bool hide) {
    m_item.hidesBackButton = hide;
    Q_EMIT navigationItemChanged();
}

void ViewController::presentViewController(ViewController* vc, bool animated) {
    Window* window = Application::shared()->keyWindow();
    if (!vc || !window)
        return;
    // Present from the top of any existing chain, as the platform does.
    ViewController* presenter = this;
    // If A already shows B, a call on A to present C hangs C on B, keeping the chain unbranched.
    while (presenter->m_presented)
        presenter = presenter->m_presented;
    presenter->m_presented = vc;
    vc->m_presenting = presenter;
    window->showPresented(vc, animated);
}

void ViewController::dismissViewController(bool animated) {
    // Called on the presenter or on the presented screen itself.
    ViewController* presented = m_presented ? m_presented.data() : this;
    // In a chain A, B, C, a call on A takes down B, while calls on B or C both take down C. A
    // screen that neither presents nor was presented has no presenter, and nothing happens.
    ViewController* presenter = presented->m_presenting;
    if (!presenter)
        return;
    if (Window* window = Application::shared()->keyWindow())
        window->hidePresented(presented, animated);
    presenter->m_presented = nullptr;
}

bool ViewController::interactivePopShouldBegin() const {
    NavigationController* nav = navigationController();
    // The stack's root has nothing beneath it to go back to; a screen outside any stack is not
    // held back here.
    return !nav || nav->viewControllers().size() > 1;
}

void ViewController::beginAppearance(bool appearing, bool animated) {
    // Loading comes first, so viewWillAppear() can count on viewDidLoad() having run. The screen's
    // own callback precedes the forwarding, here and in endAppearance().
    if (appearing) {
        loadViewIfNeeded();
        viewWillAppear(animated);
    } else {
        viewWillDisappear(animated);
    }
    forwardAppearance(appearing, animated, true);
}

void ViewController::endAppearance(bool appearing, bool animated) {
    // Updated before the callbacks, so they already see the new state.
    m_appeared = appearing;
    if (appearing)
        viewDidAppear(animated);
    else
        viewDidDisappear(animated);
    forwardAppearance(appearing, animated, false);
}

void ViewController::resizeEvent(QResizeEvent* e) {
    QWidget::resizeEvent(e);
    layoutSubviews();
}

} // namespace kvr
