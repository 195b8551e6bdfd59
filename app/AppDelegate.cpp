// The parts of the application delegate that know every screen: the launch,
// the login screen's refill and the answers to the screen requests that the
// server client and the account screens raise.
#include "app/core/AppDelegate.h"

#include "app/KVRInitViewController.h"
#include "app/KVRTabBarController.h"
#include "app/account/KVRDeviceViewController.h"
#include "app/account/KVRLoginViewController.h"
#include "app/core/DataService.h"
#include "platform/AlertView.h"
#include "platform/Application.h"
#include "platform/KeychainItem.h"
#include "platform/NavigationController.h"
#include "platform/Widgets.h"

namespace kvr {

// Wires the screen signals first, so a request raised later in the launch already has its
// receiver. The window comes before the splash because the splash takes its size from it.
bool AppDelegate::didFinishLaunching() {
    connectScreens();
    initMapKit();
    initUMentSDK();

    m_window = new Window;
    m_window->setBaseTitle(QStringLiteral("澜途达租赁"));
    Application::shared()->setKeyWindow(m_window);
    m_session->setUnreadCount(0);

    auto* init = new KVRInitViewController;
    auto* splash = new ImageView(init);
    splash->setObjectName(QStringLiteral("splash"));
    splash->setImageName(QStringLiteral("租赁引导页3"));
    splash->setGeometry(m_window->rect());
    m_window->setRootViewController(init);

    registerRemoteNotification();
    Application::shared()->setApplicationIconBadgeNumber(0);
    // The unique connection keeps a repeated launch call from adding a second refill for each
    // activation.
    connect(Application::shared(), &Application::didBecomeActive, this, &AppDelegate::applicationDidBecomeActive,
            Qt::UniqueConnection);
    m_window->makeKeyAndVisible();
    return true;
}

// Refills the login form from the keychain on activation. It acts only with no session, after
// KVRInitViewController::_initRootCtrl has set onStart, and with the login screen on top of a root
// navigation stack.
void AppDelegate::applicationDidBecomeActive() {
    if (userSession() || !onStart)
        return;
    Window* w = window();
    auto* nav = w ? qobject_cast<NavigationController*>(w->rootViewController()) : nullptr;
    auto* login = nav ? qobject_cast<KVRLoginViewController*>(nav->topViewController()) : nullptr;
    if (!login)
        return;
    QPointer<NavigationController> stack = nav;
    // The values arrive in a callback, so the stack is held weakly and tested again. An empty
    // account leaves both fields as they are.
    KeychainItem::read(login, [this, stack, login](const RememberedLogin& r) {
        if (r.account.isEmpty() || !stack)
            return;
        login->userNameTF()->setText(r.account);
        login->pwdTF()->setText(r.password);
        if (Window* w = window())
            w->setRootViewController(stack);
    });
}

// Connects the delegate's signals to lambdas once. Qt::UniqueConnection does not work with
// lambdas, so the flag is what keeps a second call from running each reaction twice.
void AppDelegate::connectScreens() {
    if (m_screensConnected)
        return;
    m_screensConnected = true;

    connect(this, &AppDelegate::tabShellRequested, this, [this] {
        if (Window* w = window())
            w->setRootViewController(new KVRTabBarController);
    });

    // With a tab shell, its heartbeat stops and a new login stack is presented over it. Without
    // one, a root navigation stack goes back to its first screen, and another kind of root, such
    // as the splash, is left alone.
    connect(this, &AppDelegate::loginScreenRequested, this, [this] {
        Window* w = window();
        if (!w)
            return;
        if (KVRTabBarController* shell = KVRTabBarController::root()) {
            shell->stopHeartbeat();
            shell->presentViewController(new NavigationController(new KVRLoginViewController), true);
            return;
        }
        if (auto* nav = qobject_cast<NavigationController*>(w->rootViewController()))
            nav->popToRootViewController(true);
    });

    // The message is shown in either case, but the jump to login needs a tab shell. During
    // start-up KVRInitViewController picks the next screen itself on sessionExpired.
    connect(this, &AppDelegate::sessionExpiryAlertRequested, this, [](const QString& msg) {
        AlertView::showMessage(msg);
        if (KVRTabBarController::root())
            DataService::jumpToLogin();
    });

    connect(this, &AppDelegate::notLoggedInAnswered, this, [] {
        if (KVRTabBarController::root())
            DataService::jumpToLogin();
    });

    connect(this, &AppDelegate::deviceBindingRequested, this, [this](const QString& loginName, const QString& msg) {
        // The screen opens at once; the alert's buttons only dismiss it.
        KVRDeviceViewController::showBindingAlert(msg);
        // The login screen goes beneath the device screen, so the pop to root after a successful
        // binding lands on it.
        auto* nav = new NavigationController(new KVRLoginViewController);
        if (Window* w = window())
            w->setRootViewController(nav);
        auto* device = new KVRDeviceViewController;
        // The number must be set before the push, since the device screen's viewDidLoad uses it to
        // decide whether the phone field is locked.
        device->setPhoneNO(loginName);
        device->setHidesBackButton(true);
        nav->pushViewController(device, true);
    });

    // This signal only turns the dot on; unreadDotRequested below can also turn it off.
    connect(this, &AppDelegate::unreadCountRose, this, [] {
        if (KVRTabBarController* shell = KVRTabBarController::root())
            shell->showUnreadDot(true);
    });

    connect(this, &AppDelegate::unreadDotRequested, this, [](bool shown) {
        if (KVRTabBarController* shell = KVRTabBarController::root())
            shell->showUnreadDot(shown);
    });
}

} // namespace kvr
