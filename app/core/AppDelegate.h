#pragma once
#include <QObject>
#include <QPointer>
#include <QUrl>
#include <QVariantMap>
#include <optional>

#include "app/core/Session.h"
#include "platform/LocationService.h"
#include "platform/Window.h"

namespace kvr {

// A location fix as the screens keep it.
using UserLocation = LocationFix;

// The application delegate: it launches the application and holds the state
// that belongs to the whole run (the session, the unread count and flags).
class AppDelegate : public QObject {
    Q_OBJECT
public:
    AppDelegate();
    ~AppDelegate() override;
    static AppDelegate* shared();

    // Launch (SDKs, window, splash screen as root, notifications, badge) and
    // the login screen's refill: defined in app/, which knows every screen.
    bool didFinishLaunching();
    void applicationDidBecomeActive();
    // Answers the screen requests below with the screens they need (app/).
    void connectScreens();
    // URL call-backs; the answer is the share service's.
    bool handleOpenURL(const QUrl& url);
    bool openURL(const QUrl& url, const QString& sourceApplication = QString());
    void didFailToRegisterForRemoteNotifications(const QString& error);

    // The window made at launch; before launch (and in screen tests) the key window.
    Window* window() const;

    // The member session and its unread count live in the Session; these
    // read it under the names the start-up and the heartbeat use.
    Session* session() const { return m_session; }
    const std::optional<QVariantMap>& userSession() const { return m_session->data(); }
    QString loginName() const { return m_session->loginName(); }
    int newMessageCount() const { return m_session->unreadCount(); }
    // The member's last location fix, written by the map home screen; none before the first.
    std::optional<UserLocation> bmkUserLocation;
    int alertCount = 0;
    bool onStart = false;
    bool isRecordPassword = false;

    // Makes a new tab shell the window's root (after a successful login).
    void showTabShell() { Q_EMIT tabShellRequested(); }

Q_SIGNALS:
    // The wallet-payment result; user info is empty for an authorisation result.
    void paySucceedNOtifi(const QVariantMap& userInfo);
    // An inspection item was submitted: the inspection scanner refreshes the checklist it pushed.
    void reloadValidateData();
    // The server said the session is no longer valid. Such an answer reaches
    // no completion, so whoever waits on a request without a session (the
    // start-up screen) learns of it here.
    void sessionExpired();

    // Screen requests. The server client and the account screens raise them;
    // app/ answers them through direct connections, so a request has been
    // carried out when its emit returns.
    void tabShellRequested();
    // jumpToLogin: present a login screen over the tab shell (stopping the
    // heartbeat), or return a navigation root to its first screen.
    void loginScreenRequested();
    // The first session-expiry answer since the last login: alert its message
    // and, while the tab shell is the root, jump to the login screen.
    void sessionExpiryAlertRequested(const QString& msg);
    // A failure answer "用户未登录": jump to the login screen while the tab shell is the root.
    void notLoggedInAnswered();
    // A programmatic login answered that this device is not the member's bound one.
    void deviceBindingRequested(const QString& loginName, const QString& msg);
    // The heartbeat's unread count rose: the shell shows its red dot.
    void unreadCountRose();
    // The Me tab read its messages: the shell shows or hides its red dot.
    void unreadDotRequested(bool shown);

private:
    void initMapKit();
    void initUMentSDK();
    void registerRemoteNotification();
    QPointer<Window> m_window;
    Session* m_session;
    bool m_screensConnected = false;
};

} // namespace kvr
