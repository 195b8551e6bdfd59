#include "platform/Application.h"

#include "platform/Animations.h"
#include "platform/Clock.h"
#include "platform/Log.h"
#include "platform/Window.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDesktopServices>
#include <QLibraryInfo>
#include <QPropertyAnimation>
#include <QTimer>
#include <QTranslator>

namespace kvr {

bool Application::installQtTranslations() {
    auto* app = QCoreApplication::instance();
    auto* translator = new QTranslator(app);
    if (!translator->load(QLocale(QLocale::Chinese, QLocale::China), QStringLiteral("qtbase"), QStringLiteral("_"),
                          QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        qCWarning(lcApp) << "Qt's Chinese translations are not installed; Qt's dialogs stay in English";
        delete translator;
        return false;
    }
    return QCoreApplication::installTranslator(translator);
}

Application* Application::shared() {
    static Application* app = new Application;
    return app;
}

Application::Application() {
    // An unlocked session brings the window back as a restore does. Desktops
    // announce it under one of these two names; without a session bus the
    // window's own states still count.
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (bus.isConnected()) {
        for (const char* iface : {"org.freedesktop.ScreenSaver", "org.gnome.ScreenSaver"})
            bus.connect(QString(), QString(), QString::fromLatin1(iface), QStringLiteral("ActiveChanged"), this,
                        SLOT(screenSaverChanged(bool)));
    }
}

void Application::setKeyWindow(Window* w) {
    if (m_window == w)
        return;
    if (m_window)
        m_window->removeEventFilter(this);
    m_window = w;
    // Its first showing is no return.
    m_away = false;
    if (w)
        w->installEventFilter(this);
}

bool Application::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_window) {
        switch (event->type()) {
        case QEvent::Hide:
            // Also sent (spontaneously) when the window is minimised.
            m_away = true;
            break;
        case QEvent::Show:
        case QEvent::WindowStateChange:
            if (m_window->isMinimized()) {
                m_away = true;
            } else if (m_away && m_window->isVisible()) {
                m_away = false;
                // After the window has finished coming back.
                QTimer::singleShot(0, this, [this] { Q_EMIT didBecomeActive(); });
            }
            break;
        default:
            break;
        }
    }
    return QObject::eventFilter(watched, event);
}

void Application::screenSaverChanged(bool active) {
    const bool unlocked = m_screenSaverOn && !active;
    m_screenSaverOn = active;
    // A minimised or hidden window becomes active when it comes back instead.
    if (unlocked && m_window && !m_away && m_window->isVisible()) {
        qCInfo(lcApp) << "session unlocked";
        Q_EMIT didBecomeActive();
    }
}

void Application::raiseKeyWindow() {
    Window* w = m_window;
    if (!w)
        return;
    w->setWindowState((w->windowState() & ~Qt::WindowMinimized) | Qt::WindowActive);
    w->show();
    w->raise();
    w->activateWindow();
}

void Application::setApplicationIconBadgeNumber(int n) {
    m_badge = std::max(0, n);
    if (m_window)
        m_window->setBadgeText(m_badge > 0 ? QString::number(m_badge) : QString());
    // Launchers that show counts listen for this signal on the session bus.
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (bus.isConnected()) {
        QDBusMessage msg = QDBusMessage::createSignal(QStringLiteral("/org/kvr/launcher"),
                                                      QStringLiteral("com.canonical.Unity.LauncherEntry"),
                                                      QStringLiteral("Update"));
        QVariantMap props{{QStringLiteral("count"), qint64(m_badge)},
                          {QStringLiteral("count-visible"), m_badge > 0}};
        msg << QStringLiteral("application://kvr.desktop") << props;
        bus.send(msg);
    }
    Q_EMIT badgeNumberChanged(m_badge);
}

bool Application::openURL(const QUrl& url) {
    const bool handled = QDesktopServices::openUrl(url);
    qCInfo(lcApp) << "open link" << url.scheme() << url.host() << handled;
    Q_EMIT urlOpened(url, handled);
    return handled;
}

void Application::terminate(int status) {
    Q_EMIT terminating(status);
    QCoreApplication::exit(status);
}

void Application::fadeOutAndTerminate(int delayMs) {
    constexpr int kFadeMs = 1000;
    auto fade = [this] {
        if (Window* w = m_window) {
            if (Animations::enabled()) {
                auto* a = new QPropertyAnimation(w, "windowOpacity", w);
                a->setDuration(kFadeMs);
                a->setStartValue(1.0);
                a->setEndValue(0.0);
                a->start(QAbstractAnimation::DeleteWhenStopped);
            } else {
                w->setWindowOpacity(0.0);
            }
        }
        Clock::singleShot(kFadeMs, this, [this] { terminate(0); });
    };
    if (delayMs <= 0)
        fade();
    else
        Clock::singleShot(delayMs, this, fade);
}

} // namespace kvr
