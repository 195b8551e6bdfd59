/*
 * Sets up the navigation chrome for screens in two styles: one uses the navigation controller's
 * shared bar, the other hides it and draws a green strip of its own. Loading builds the buttons
 * and colours, and each appearance then reapplies what depends on the current screen or its width.
 * Both back buttons end in backAction, which pops the stack. Without a navigation controller the
 * bar and pop steps are skipped.
 */
#include "app/core/KVRBaseViewController.h"

#include "platform/Log.h"
#include "platform/NavigationBar.h"
#include "platform/NavigationController.h"
#include "platform/Widgets.h"

#include <QLabel>

namespace kvr {

KVRBaseViewController::KVRBaseViewController(QWidget* parent) : ViewController(parent) {}

// A screen outside any navigation controller also counts as first, so it gets no back button in
// the bar.
bool KVRBaseViewController::isFirstOfStack() const {
    NavigationController* nav = navigationController();
    return !nav || nav->rootViewController() == this;
}

void KVRBaseViewController::viewDidLoad() {
    qCDebug(lcUi) << metaObject()->className();
    setBackgroundColor(this, Colors::background());
    if (!isFirstOfStack()) {
        setHidesBackButton(true);
        m_back = new Button;
        m_back->setObjectName(QStringLiteral("nav_back"));
        m_back->setImageName(QStringLiteral("nav_back"));
        m_back->resize(22, 22);
        connect(m_back, &Button::clicked, this, [this] { backAction(); });
        setLeftBarItem(m_back);
    }
    if (NavigationController* nav = navigationController()) {
        NavigationBar* bar = nav->navigationBar();
        bar->setBarTintColor(Colors::green());
        bar->setTranslucent(false);
        bar->setShadowHidden(true);
        bar->setTitleTextAttributes(Qt::white, systemFont(20, true));
    }
}

void KVRBaseViewController::viewWillAppear(bool animated) {
    ViewController::viewWillAppear(animated);
    // The bar's visibility belongs to the screen on top, not to the stack.
    if (NavigationController* nav = navigationController())
        nav->setNavigationBarHidden(prefersNavigationBarHidden(), false);
}

void KVRBaseViewController::viewDidAppear(bool) {
    // Set on each appearance, so the delegate moves back to this screen when one above it is
    // popped.
    if (NavigationController* nav = navigationController())
        nav->setInteractivePopDelegate(this);
}

void KVRBaseViewController::backAction() {
    if (NavigationController* nav = navigationController())
        nav->popViewController(true);
}

KVRMyBaseViewController::KVRMyBaseViewController(QWidget* parent) : KVRBaseViewController(parent) {}

void KVRMyBaseViewController::viewDidLoad() {
    KVRBaseViewController::viewDidLoad();
    qCDebug(lcUi) << metaObject()->className();
    // Lasts only until viewWillAppear, which sets the bar again from prefersNavigationBarHidden().
    if (NavigationController* nav = navigationController())
        nav->setNavigationBarHidden(true, false);
    m_naviH = 64;
    m_naviView = makeView(this, QRect(0, 0, width(), m_naviH), Colors::green());
    m_naviView->setObjectName(QStringLiteral("naviView"));
    m_naviBack = new Button(m_naviView);
    m_naviBack->setObjectName(QStringLiteral("naviBack"));
    m_naviBack->setImageName(QStringLiteral("nav_back"));
    m_naviBack->setGeometry(0, 20, 60, 44);
    // The insets leave a 22 x 22 picture (60 - 15 - 23 by 44 - 11 - 11) inside a larger touch
    // area.
    m_naviBack->setImageInsets(QMargins(15, 11, 23, 11));
    connect(m_naviBack, &Button::clicked, this, [this] { backAction(); });
    m_titleLabel =
        makeLabel(m_naviView, QRect(0, 20, m_naviView->width(), 44), m_titleLabStr, 20, Qt::white, Qt::AlignCenter);
    m_titleLabel->setObjectName(QStringLiteral("naviTitle"));
    m_titleLabel->setFont(systemFont(20, true));
    m_titleLabel->setAttribute(Qt::WA_TransparentForMouseEvents);
    // The title spans the full width to stay centred, so it overlaps the button and was created
    // above it.
    m_naviBack->raise();
}

void KVRMyBaseViewController::viewWillAppear(bool animated) {
    KVRBaseViewController::viewWillAppear(animated);
    // The width may have changed since loading. The label is created together with the strip, so
    // one check covers both.
    if (m_naviView) {
        m_naviView->setGeometry(0, 0, width(), m_naviH);
        m_titleLabel->setGeometry(0, 20, width(), 44);
    }
}

// Null until viewDidLoad has created the label.
QString KVRMyBaseViewController::shownTitle() const {
    return m_titleLabel ? m_titleLabel->text() : QString();
}

} // namespace kvr
