#include "platform/Application.h"

#include "platform/Animations.h"
#include "platform/Clock.h"
#include "platform/Log.h"
#include "platform/Settings.h"
#include "platform/Window.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QFileInfo>
#include <QGuiApplication>
#include <QLibraryInfo>
#include <QProcess>
#include <QPropertyAnimation>
#include <QTimer>
#include <QTranslator>

namespace kvr {

namespace {
const QString kPortal = QStringLiteral("portal");
const QString kPortalService = QStringLiteral("org.freedesktop.portal.Desktop");

QString opener() {
    const QString configured = Settings::value(QString::fromLatin1(Application::OpenerKey)).trimmed();
    if (!configured.isEmpty())
        return configured;
    // A sandbox has no xdg-open that reaches the desktop; its portal does.
    const bool sandboxed = QFileInfo::exists(QStringLiteral("/.flatpak-info")) || qEnvironmentVariableIsSet("SNAP");
    return sandboxed ? kPortal : QStringLiteral("xdg-open");
}

// Hears the portal's answer to one OpenURI call: 0 is taken, anything else refused.
class PortalRequest : public QObject {
    Q_OBJECT
public:
    PortalRequest(std::function<void(bool)> answer, QObject* parent) : QObject(parent), m_answer(std::move(answer)) {}
    void answer(bool taken) {
        m_answer(taken);
        deleteLater();
    }
public Q_SLOTS:
    void response(uint code, const QVariantMap&) { answer(code == 0); }

private:
    std::function<void(bool)> m_answer;
};
} // namespace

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
    if (m_watched)
        m_watched->removeEventFilter(this);
    m_window = w;
    m_watched = w;
    // Its first showing is no return.
    m_away = false;
    if (w)
        w->installEventFilter(this);
}

bool Application::eventFilter(QObject* watched, QEvent* event) {
    // Through a QWidget: a window being destroyed is no Window any more, yet
    // still gets its last hide.
    if (m_watched && watched == m_watched.data()) {
        QWidget* const window = m_watched.data();
        switch (event->type()) {
        case QEvent::Hide:
            // Also sent (spontaneously) when the window is minimised.
            m_away = true;
            break;
        case QEvent::Show:
        case QEvent::WindowStateChange:
            if (window->isMinimized()) {
                m_away = true;
            } else if (m_away && window->isVisible()) {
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
        QDBusMessage msg =
            QDBusMessage::createSignal(QStringLiteral("/org/kvr/launcher"),
                                       QStringLiteral("com.canonical.Unity.LauncherEntry"), QStringLiteral("Update"));
        QVariantMap props{{QStringLiteral("count"), qint64(m_badge)}, {QStringLiteral("count-visible"), m_badge > 0}};
        msg << QStringLiteral("application://kvr.desktop") << props;
        bus.send(msg);
    }
    Q_EMIT badgeNumberChanged(m_badge);
}

void Application::openURL(const QUrl& url, std::function<void(bool taken)> completion) {
    ++m_handOvers;
    // One answer per hand-over, whichever comes first: the opener's end, its
    // failure to start, the portal's answer or the grace.
    auto answered = std::make_shared<bool>(false);
    auto answer = [this, url, completion = std::move(completion), answered](bool taken) {
        if (*answered)
            return;
        *answered = true;
        --m_handOvers;
        qCInfo(lcApp) << "link hand-over" << url.scheme() << url.host() << (taken ? "taken" : "refused");
        Q_EMIT urlOpened(url, taken);
        if (completion)
            completion(taken);
    };
    if (!url.isValid() || url.scheme().isEmpty()) {
        QMetaObject::invokeMethod(
            this, [answer] { answer(false); }, Qt::QueuedConnection);
        return;
    }
    const QString program = opener();
    if (program == kPortal)
        handOverToPortal(url, std::move(answer));
    else
        handOverWithProgram(url, program, std::move(answer));
}

void Application::handOverWithProgram(const QUrl& url, const QString& program, std::function<void(bool)> answer) {
    auto* process = new QProcess(this);
    process->setProgram(program);
    // A valid link with a scheme never starts with '-', so it is never read as an option.
    process->setArguments({QString::fromLatin1(url.toEncoded())});
    process->setStandardInputFile(QProcess::nullDevice());
    process->setStandardOutputFile(QProcess::nullDevice());
    process->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    auto* grace = new Timer(process);
    connect(grace, &Timer::timeout, process, [answer] { answer(true); });
    connect(process, &QProcess::finished, process, [process, answer](int code, QProcess::ExitStatus status) {
        if (code != 0 || status != QProcess::NormalExit)
            qCInfo(lcApp) << "link opener ended with" << code << (status == QProcess::NormalExit ? "" : "(crashed)");
        answer(status == QProcess::NormalExit && code == 0);
        process->deleteLater();
    });
    // Queued: a failed start may be reported inside start().
    connect(
        process, &QProcess::errorOccurred, process,
        [process, answer](QProcess::ProcessError error) {
            if (error != QProcess::FailedToStart)
                return; // a crash ends in finished
            qCWarning(lcApp) << "link opener could not start:" << process->program();
            answer(false);
            process->deleteLater();
        },
        Qt::QueuedConnection);
    grace->start(HandOverGraceMs, false);
    process->start();
}

void Application::handOverToPortal(const QUrl& url, std::function<void(bool)> answer) {
    QDBusConnection bus = QDBusConnection::sessionBus();
    auto* request = new PortalRequest(std::move(answer), this);
    if (!bus.isConnected()) {
        qCWarning(lcApp) << "link hand-over: no session bus for the portal";
        QMetaObject::invokeMethod(
            request, [request] { request->answer(false); }, Qt::QueuedConnection);
        return;
    }
    // The request's path is known before the call (handle_token), so its
    // answer cannot come before we listen.
    static quint64 serial = 0;
    const QString token = QStringLiteral("kvr%1").arg(++serial);
    QString sender = bus.baseService().mid(1);
    sender.replace(QLatin1Char('.'), QLatin1Char('_'));
    const QString path = QStringLiteral("/org/freedesktop/portal/desktop/request/%1/%2").arg(sender, token);
    bus.connect(kPortalService, path, QStringLiteral("org.freedesktop.portal.Request"), QStringLiteral("Response"),
                request, SLOT(response(uint, QVariantMap)));
    QDBusMessage call =
        QDBusMessage::createMethodCall(kPortalService, QStringLiteral("/org/freedesktop/portal/desktop"),
                                       QStringLiteral("org.freedesktop.portal.OpenURI"), QStringLiteral("OpenURI"));
    call << QString() << QString::fromLatin1(url.toEncoded()) << QVariantMap{{QStringLiteral("handle_token"), token}};
    auto* watcher = new QDBusPendingCallWatcher(bus.asyncCall(call), request);
    connect(watcher, &QDBusPendingCallWatcher::finished, request, [request](QDBusPendingCallWatcher* w) {
        if (w->isError()) {
            qCWarning(lcApp) << "link hand-over: the portal refused:" << w->error().name();
            request->answer(false);
        }
    });
    // The portal may ask the member which program to use: no answer within the grace counts as taken.
    auto* grace = new Timer(request);
    connect(grace, &Timer::timeout, request, [request] { request->answer(true); });
    grace->start(HandOverGraceMs, false);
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

#include "Application.moc"
