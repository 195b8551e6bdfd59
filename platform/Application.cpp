#include "platform/Application.h"

#include "platform/Animations.h"
#include "platform/Clock.h"
#include "platform/Log.h"
#include "platform/Window.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDesktopServices>
#include <QGuiApplication>
#include <QLibraryInfo>
#include <QPropertyAnimation>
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
    if (auto* gui = qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
        connect(gui, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState s) {
            if (s == Qt::ApplicationActive)
                Q_EMIT didBecomeActive();
        });
    }
}

void Application::setKeyWindow(Window* w) {
    m_window = w;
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
