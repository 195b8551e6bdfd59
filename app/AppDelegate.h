#pragma once
#include <QObject>
#include <QPointer>
#include <QUrl>
#include <QVariantMap>
#include <optional>

namespace kvr {

}
#include "platform/Window.h"
namespace kvr {
class KVRTabBarController;

// The member's last location fix, written by the map home screen.
struct UserLocation {
    double lat = 0;
    double lng = 0;
    bool valid = false;
};

// The application delegate: it launches the application and holds the state
// that belongs to the whole run (the session, the unread count and flags).
class AppDelegate : public QObject {
    Q_OBJECT
public:
    AppDelegate();
    ~AppDelegate() override;
    static AppDelegate* shared();

    // Launch: SDKs, window, splash screen as root, notifications, badge.
    bool didFinishLaunching();
    void applicationDidBecomeActive();
    // URL call-backs; the answer is the share service's.
    bool handleOpenURL(const QUrl& url);
    bool openURL(const QUrl& url, const QString& sourceApplication = QString());
    void didFailToRegisterForRemoteNotifications(const QString& error);

    // The window made at launch; before launch (and in screen tests) the key window.
    Window* window() const;

    // The member session: the login answer's data. nullopt = none; an empty
    // map is the device-binding screen's empty session.
    std::optional<QVariantMap> userSession;
    UserLocation bmkUserLocation;
    int newMessageCount = 0;
    int alertCount = 0;
    bool onStart = false;
    bool isRecordPassword = false;

    // The tab shell when it is the window's root.
    KVRTabBarController* tabShellRoot() const;

Q_SIGNALS:
    // The wallet-payment result; user info is empty for an authorisation result.
    void paySucceedNOtifi(const QVariantMap& userInfo);
    // The server said the session is no longer valid. Such an answer reaches
    // no completion, so whoever waits on a request without a session (the
    // start-up screen) learns of it here.
    void sessionExpired();

private:
    void initMapKit();
    void initUMentSDK();
    void registerRemoteNotification();
    QPointer<Window> m_window;
};

} // namespace kvr
