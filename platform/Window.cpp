/*
 * Keeps one stack of screens inside a fixed-size window: the root lowest, presented screens over
 * it in the order they came, overlays on top. The screen lists hold QPointers, so a screen deleted
 * elsewhere turns null and is skipped. Appearance calls come in begin/end pairs, and a root set
 * before makeKeyAndVisible() gets its pair there. Whatever changes the order of the screens ends
 * by raising the overlays again.
 */
#include "platform/Window.h"

#include "platform/Animations.h"
#include "platform/Settings.h"
#include "platform/ViewController.h"

#include <QPropertyAnimation>

namespace kvr {

Window::Window(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("Window"));
    // Stored sizes have a floor: a width of 100 becomes 240, a height of 300 becomes 400.
    const int w = std::max(240, Settings::intValue(QString::fromLatin1(Settings::WindowWidth)));
    const int h = std::max(400, Settings::intValue(QString::fromLatin1(Settings::WindowHeight)));
    setFixedSize(w, h);
    setAutoFillBackground(true);
    QPalette p = palette();
    p.setColor(QPalette::Window, Qt::black);
    setPalette(p);
}

void Window::setRootViewController(ViewController* vc) {
    if (vc == m_root)
        return;
    ViewController* old = m_root;
    // Screens presented over the old root go with it.
    const auto presented = presentedViewControllers();
    // Emptied before the screens retire, so code run by their appearance calls no longer finds
    // them among the presented.
    m_presented.clear();
    for (ViewController* p : presented)
        retire(p);
    m_root = vc;
    if (vc) {
        vc->setParent(this);
        vc->setGeometry(rect());
        vc->loadViewIfNeeded();
    }
    // The old root finishes disappearing before the new one begins to appear.
    if (old)
        retire(old);
    if (vc) {
        if (m_keyAndVisible)
            vc->beginAppearance(true, false);
        // setParent() hides a widget, so it needs show() again; lower() then puts it beneath its
        // siblings.
        vc->show();
        vc->lower();
        if (m_keyAndVisible)
            vc->endAppearance(true, false);
    }
    raiseOverlays();
    Q_EMIT rootChanged(vc);
}

void Window::retire(ViewController* vc) {
    if (vc->isAppeared()) {
        vc->beginAppearance(false, false);
        vc->endAppearance(false, false);
    }
    vc->hide();
    vc->deleteLater();
}

void Window::makeKeyAndVisible() {
    m_keyAndVisible = true;
    show();
    if (m_root && !m_root->isAppeared()) {
        m_root->beginAppearance(true, false);
        m_root->endAppearance(true, false);
    }
}

ViewController* Window::topPresentedViewController() const {
    const auto p = presentedViewControllers();
    return p.isEmpty() ? m_root.data() : p.last();
}

QList<ViewController*> Window::presentedViewControllers() const {
    QList<ViewController*> out;
    for (const auto& p : m_presented)
        if (p)
            out.append(p);
    return out;
}

void Window::addOverlay(QWidget* w) {
    if (!m_overlays.contains(w))
        m_overlays.append(w);
    raiseOverlays();
}

// Raising in list order leaves the overlay added last uppermost. One that has moved to another
// parent is left alone.
void Window::raiseOverlays() {
    for (const auto& o : m_overlays)
        if (o && o->parentWidget() == this)
            o->raise();
}

void Window::showPresented(ViewController* vc, bool animated) {
    // Read before vc joins the list, or vc would be found as the screen under itself.
    ViewController* under = topPresentedViewController();
    vc->setParent(this);
    vc->setGeometry(rect());
    m_presented.append(vc);
    animated = animated && m_keyAndVisible && Animations::enabled();
    if (under && under->isAppeared())
        under->beginAppearance(false, animated);
    vc->beginAppearance(true, animated);
    vc->show();
    vc->raise();
    raiseOverlays();
    // Either screen may be deleted while the slide runs, hence the QPointers.
    auto finish = [under = QPointer<ViewController>(under), vc = QPointer<ViewController>(vc), animated] {
        if (under && under->isAppeared())
            under->endAppearance(false, animated);
        if (vc)
            vc->endAppearance(true, animated);
    };
    if (!animated) {
        finish();
        return;
    }
    auto* anim = new QPropertyAnimation(vc, "pos", this);
    anim->setDuration(Animations::Push);
    // In a window 600 high the screen slides from y = 600, just below the edge, up to 0.
    anim->setStartValue(QPoint(0, height()));
    anim->setEndValue(QPoint(0, 0));
    connect(anim, &QPropertyAnimation::finished, this, finish);
    anim->start(QAbstractAnimation::DeleteWhenStopped);
}

void Window::hidePresented(ViewController* vc, bool) {
    m_presented.removeAll(vc);
    retire(vc);
    // With vc out of the list, the top is the screen it covered, which appears again only if it
    // had disappeared.
    if (ViewController* top = topPresentedViewController(); top && !top->isAppeared() && m_keyAndVisible) {
        top->beginAppearance(true, false);
        top->endAppearance(true, false);
    }
}

void Window::setBaseTitle(const QString& t) {
    m_baseTitle = t;
    updateTitle();
}

void Window::setBadgeText(const QString& badge) {
    m_badge = badge;
    updateTitle();
}

void Window::updateTitle() {
    // Badge "3" and title "News" give "(3) News". The two-argument arg() fills both places in one
    // pass, so a "%2" inside the badge stays as it is.
    setWindowTitle(m_badge.isEmpty() ? m_baseTitle : QStringLiteral("(%1) %2").arg(m_badge, m_baseTitle));
}

void Window::resizeEvent(QResizeEvent*) {
    if (m_root)
        m_root->setGeometry(rect());
    for (ViewController* p : presentedViewControllers())
        p->setGeometry(rect());
}

} // namespace kvr
