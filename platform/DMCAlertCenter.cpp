/*
 * Shows queued messages one after another as a toast over the key window. A post appends to the
 * queue and starts the chain if it is idle: showAlerts fades the first message in, animationStep2
 * waits and fades it out, animationStep3 removes it and calls showAlerts again. The shown message
 * stays at the head of the queue until it is hidden, and the active flag keeps a second chain from
 * starting. Keyboard and orientation changes adjust the frame and rotation that the toasts use.
 */
#include "platform/DMCAlertCenter.h"

#include "platform/Animations.h"
#include "platform/Application.h"
#include "platform/Clock.h"
#include "platform/DMCAlertView.h"
#include "platform/TextBlock.h"
#include "platform/Window.h"

#include <QGuiApplication>
#include <QInputMethod>
#include <QPropertyAnimation>
#include <QParallelAnimationGroup>
#include <QScreen>
#include <cmath>

namespace kvr {

namespace {
constexpr int kAppearMs = 150;
const QString kNetworkError = QStringLiteral("网络错误");
} // namespace

DMCAlertCenter* DMCAlertCenter::defaultCenter() {
    static DMCAlertCenter* c = new DMCAlertCenter;
    return c;
}

DMCAlertCenter::DMCAlertCenter() {
    m_alertFrame = windowBounds();
    // The cast yields null without a GUI application; the keyboard and the screen are then not
    // followed.
    if (auto* gui = qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
        QInputMethod* im = gui->inputMethod();
        connect(im, &QInputMethod::visibleChanged, this, [this, im] {
            Window* w = Application::shared()->keyWindow();
            if (im->isVisible() && w)
                keyboardWillAppear(im->keyboardRectangle().translated(-w->mapToGlobal(QPoint(0, 0))));
            else
                keyboardWillDisappear();
        });
        if (QScreen* s = gui->primaryScreen())
            connect(s, &QScreen::orientationChanged, this, &DMCAlertCenter::orientationWillChange);
    }
}

// An empty rectangle when there is no key window.
QRect DMCAlertCenter::windowBounds() const {
    Window* w = Application::shared()->keyWindow();
    return w ? w->rect() : QRect();
}

void DMCAlertCenter::postAlertWithMessage(const std::optional<QString>& message) {
    // Only what can be shown is kept: the stay, too, follows the shown text.
    const std::optional<QString> shown = message ? std::optional(boundedText(*message)) : std::nullopt;
    m_alerts.append(shown);
    // Goes out before the toast is shown, so posted comes ahead of shown for the same message.
    Q_EMIT posted(shown.value_or(kNetworkError));
    if (!m_active)
        showAlerts();
}

std::optional<QString> DMCAlertCenter::currentText() const {
    if (!m_active || m_alerts.isEmpty())
        return std::nullopt;
    return m_alerts.first().value_or(kNetworkError);
}

// Counts white-space characters plus one: "a b" gives 2, two spaces in a row add an extra piece,
// and text without spaces, even empty text, is 1.
int DMCAlertCenter::pieceCount(const std::optional<QString>& text) {
    if (!text)
        return 0;
    int pieces = 1;
    for (QChar c : *text)
        pieces += c.isSpace() ? 1 : 0;
    return pieces;
}

// 300 ms per piece with a floor of one second: 3 pieces give 900 and so stay 1000, 4 pieces stay
// 1200. A missing message has 0 pieces and also stays 1000.
qint64 DMCAlertCenter::stayMilliseconds(const std::optional<QString>& text) {
    return std::max<qint64>(1000, qint64(pieceCount(text)) * 60 * 1000 / 200);
}

// In radians, as the view's setRotation takes them; portrait and unlisted orientations give 0.
qreal DMCAlertCenter::rotationFor(Qt::ScreenOrientation o) {
    switch (o) {
    case Qt::InvertedPortraitOrientation:
        return M_PI;
    case Qt::LandscapeOrientation:
        return -M_PI / 2;
    case Qt::InvertedLandscapeOrientation:
        return M_PI / 2;
    default:
        return 0;
    }
}

void DMCAlertCenter::showAlerts() {
    if (m_alerts.isEmpty()) {
        m_active = false;
        return;
    }
    Window* window = Application::shared()->keyWindow();
    if (!window) {
        // Nothing to show on; keep the order but do not stall the queue.
        m_alerts.clear();
        m_active = false;
        return;
    }
    m_active = true;
    // While the keyboard is up, the frame set by keyboardWillAppear stays in force.
    if (!m_keyboardShown)
        m_alertFrame = window->rect();
    // One view is reused for successive toasts and rebuilt when the key window has changed or has
    // taken the old view with it.
    if (!m_alertView || m_alertView->parentWidget() != window) {
        delete m_alertView.data();
        m_alertView = new DMCAlertView(window);
        window->addOverlay(m_alertView);
    }
    m_alertView->setScale(1);
    m_alertView->setAlpha(0);
    const QString text = m_alerts.first().value_or(kNetworkError);
    // Resizes the view to the text, so its geometry may be read for centring only after this.
    m_alertView->setMessageText(text);
    QRect g = m_alertView->geometry();
    g.moveCenter(m_alertFrame.center());
    // Cut to whole pixels: a box 200 wide in a frame 375 wide starts at 87, not 87.5.
    m_alertView->move(QPoint(int(std::trunc(m_alertFrame.x() + (m_alertFrame.width() - g.width()) / 2.0)),
                             int(std::trunc(m_alertFrame.y() + (m_alertFrame.height() - g.height()) / 2.0))));
    m_alertView->setRotation(rotationFor(m_orientation));
    // The view caps its drawn scale at 1, so going from 2 to 1 shows as a plain fade in; the later
    // run to 0.5 does shrink the box.
    m_alertView->setScale(2);
    m_alertView->show();
    m_alertView->raise();
    Q_EMIT shown(text);
    animate(1, 1, kAppearMs);
    // The steps are timed by Clock, not by the end of the animation, so the queue also runs under
    // manual time and with animations switched off.
    Clock::singleShot(kAppearMs, this, [this] { animationStep2(); });
}

void DMCAlertCenter::animationStep2() {
    const qint64 stay = m_alerts.isEmpty() ? 1000 : stayMilliseconds(m_alerts.first());
    Clock::singleShot(int(stay), this, [this] {
        animate(0.5, 0, Animations::Default);
        Clock::singleShot(Animations::Default, this, [this] { animationStep3(); });
    });
}

void DMCAlertCenter::animationStep3() {
    QString text;
    if (!m_alerts.isEmpty())
        text = m_alerts.takeFirst().value_or(kNetworkError);
    if (m_alertView)
        m_alertView->hide();
    // The queue still counts as active here, so a message posted by a handler is just appended,
    // and the showAlerts call below picks it up.
    Q_EMIT hidden(text);
    showAlerts();
}

// With animations off the end values apply at once. Otherwise no start value is set, so each
// property runs from its current value.
void DMCAlertCenter::animate(qreal toScale, qreal toAlpha, int ms) {
    if (!m_alertView)
        return;
    if (!Animations::enabled()) {
        m_alertView->setScale(toScale);
        m_alertView->setAlpha(toAlpha);
        return;
    }
    auto* group = new QParallelAnimationGroup(m_alertView);
    for (auto [prop, to] : {std::pair{"scale", toScale}, std::pair{"alpha", toAlpha}}) {
        auto* a = new QPropertyAnimation(m_alertView, prop, group);
        a->setDuration(ms);
        a->setEndValue(to);
        group->addAnimation(a);
    }
    group->start(QAbstractAnimation::DeleteWhenStopped);
}

void DMCAlertCenter::keyboardWillAppear(const QRectF& endFrame) {
    const QRect bounds = windowBounds();
    const QRect kb = endFrame.toAlignedRect().intersected(bounds);
    QRect free = bounds;
    if (!kb.isEmpty()) {
        // QRect edges are inclusive, hence the steps of one. In a 400 by 800 window a keyboard 300
        // high at the bottom has top 500 and leaves rows 0 to 499. The width test keeps a tall
        // keyboard at one side from being taken for a docked one; a floating one leaves the area
        // above it.
        if (kb.bottom() >= bounds.bottom() && kb.width() >= kb.height())
            free.setBottom(kb.top() - 1); // docked at the bottom
        else if (kb.left() <= bounds.left())
            free.setLeft(kb.right() + 1); // at the left side
        else if (kb.right() >= bounds.right())
            free.setRight(kb.left() - 1); // at the right side
        else
            free.setBottom(kb.top() - 1);
    }
    m_keyboardShown = true;
    m_alertFrame = free;
    if (m_alertView && m_alertView->isVisible()) {
        QRect g = m_alertView->geometry();
        g.moveCenter(m_alertFrame.center());
        m_alertView->move(g.topLeft());
    }
}

// A toast already on screen is not moved; the next one is centred in the whole window.
void DMCAlertCenter::keyboardWillDisappear() {
    m_keyboardShown = false;
    m_alertFrame = windowBounds();
}

// Remembered for later toasts as well as applied to the present one.
void DMCAlertCenter::orientationWillChange(Qt::ScreenOrientation o) {
    m_orientation = o;
    if (m_alertView)
        m_alertView->setRotation(rotationFor(o));
}

} // namespace kvr
