/*
 * Runs the start-up sequence behind the splash: version check, update offer if needed, then the
 * choice of the window's next root. The first appearance sends the version request, and its answer
 * leads either to offerUpdate or to _initRootCtrl. From there a remembered login is tried, ending
 * in the tab shell or the login screen. m_waiting names the outstanding step, so that a completion
 * and the sessionExpired signal cannot both act on it; m_rootChosen lets the choice of root run
 * once.
 */
#include "app/KVRInitViewController.h"

#include "app/core/AppDelegate.h"
#include "app/core/AppVersion.h"
#include "app/core/DataService.h"
#include "app/account/KVRLoginViewController.h"
#include "platform/AlertView.h"
#include "platform/Application.h"
#include "platform/KeychainItem.h"
#include "platform/Log.h"
#include "platform/NavigationController.h"
#include "platform/Reachability.h"
#include "platform/UserDefaults.h"
#include "platform/Window.h"

namespace kvr {

namespace {
// The tag tells updateAlertAnswered which alert was answered, as button 0 means upgrade in one and
// later in the other.
constexpr int kWifiAlertTag = 100;
constexpr int kMobileAlertTag = 200;
} // namespace

KVRInitViewController::KVRInitViewController(QWidget* parent)
    : KVRBaseViewController(parent), m_appVersion(AppVersion::current()) {
    setObjectName(QStringLiteral("KVRInitViewController"));
    // A session-expiry answer reaches no completion; without this the splash
    // would stay for good.
    connect(AppDelegate::shared(), &AppDelegate::sessionExpired, this, [this] {
        if (m_waiting == Waiting::Version) {
            // Cleared before _initRootCtrl, which may itself set Waiting::Login; in the other
            // order that new state would be lost.
            m_waiting = Waiting::Nothing;
            _initRootCtrl();
        } else if (m_waiting == Waiting::Login) {
            // An expired automatic login is not tried again; the member gets the login screen.
            m_waiting = Waiting::Nothing;
            showLoginStack();
        }
    });
}

// The result is kept in m_networkKind and compared in offerUpdate, where only "2" counts as Wi-Fi.
// "1", "0" and the empty string all lead to the alert that warns of data use.
QString KVRInitViewController::isReachabilityNetwork() {
    switch (Reachability::currentKind()) {
    case Reachability::Kind::WiFi:
        return QStringLiteral("2");
    case Reachability::Kind::Mobile:
        return QStringLiteral("1");
    case Reachability::Kind::None:
        return QStringLiteral("0");
    default:
        return {};
    }
}

// A screen can appear more than once; m_sent keeps the version check to the first time.
void KVRInitViewController::viewDidAppear(bool animated) {
    KVRBaseViewController::viewDidAppear(animated);
    if (m_sent)
        return;
    m_sent = true;
    m_networkKind = isReachabilityNetwork();
    _loadAppVersionData();
}

void KVRInitViewController::_loadAppVersionData() {
    m_waiting = Waiting::Version;
    DataService::requestData(
        DataService::versionCheck(), this, [](KVRInitViewController* self, bool ok, const Answer& answer) {
            // If sessionExpired has already dealt with this step, a late answer must not choose a
            // second path.
            if (self->m_waiting != Waiting::Version)
                return;
            self->m_waiting = Waiting::Nothing;
            // A missing or wrongly typed "data" becomes an empty map, and so an empty version,
            // which the test below treats as a failed check.
            const QVariantMap data = answer.value(QStringLiteral("data")).toMap();
            const QString server = data.value(QStringLiteral("apkVersion")).toString();
            // A success without a version is a failed check: offering the
            // update for it would lock every member out at every start.
            if (!ok || server.isEmpty() || !AppVersion::differsInMajorOrMinor(server, self->m_appVersion)) {
                self->_initRootCtrl();
                return;
            }
            self->m_downloadUrl = data.value(QStringLiteral("downloadUrl")).toString();
            self->offerUpdate();
        });
}

// Wi-Fi gets a single confirm button, other networks a choice between later and upgrade. The
// network kind is the one sampled before the version request.
void KVRInitViewController::offerUpdate() {
    QPointer<KVRInitViewController> self = this;
    const bool wifi = m_networkKind == QLatin1String("2");
    const int tag = wifi ? kWifiAlertTag : kMobileAlertTag;
    const QString message = wifi ? QStringLiteral("有重要功能的更新，请确定升级！")
                                 : QStringLiteral("有重要功能的更新，更新会消耗流量，是否升级！");
    const QStringList buttons =
        wifi ? QStringList{QStringLiteral("确定")} : QStringList{QStringLiteral("稍后升级"), QStringLiteral("升级")};
    auto* alert = new AlertView(
        QStringLiteral("提示"), message, buttons,
        [self, tag](int index) {
            if (self)
                self->updateAlertAnswered(tag, index);
        },
        tag);
    alert->show();
}

// Tag 100 with index 0 and tag 200 with index 1 mean upgrade. Any other pair, such as tag 200 with
// index 0 for later, ends the application.
void KVRInitViewController::updateAlertAnswered(int tag, int index) {
    const bool upgrade = (tag == kWifiAlertTag && index == 0) || (tag == kMobileAlertTag && index == 1);
    if (!upgrade) {
        exitApplication();
        return;
    }
    const QUrl link = AppVersion::manifestLink(m_downloadUrl);
    if (link.isEmpty()) {
        qCWarning(lcApp) << "update offered without a web address to install from";
        updateNotHandedOver();
        return;
    }
    // Once the link is taken the application ends even if this screen has gone. A refusal needs
    // the screen, because the start-up goes on from there.
    QPointer<KVRInitViewController> self = this;
    Application::shared()->openURL(link, [self](bool taken) {
        if (taken)
            Application::shared()->fadeOutAndTerminate(0); // as exitApplication, with or without the screen
        else if (self)
            self->updateNotHandedOver();
    });
}

void KVRInitViewController::updateNotHandedOver() {
    // Exiting here would lock the member out at every start: go on as after a failed check.
    DataService::alertMessage(QStringLiteral("无法打开下载链接"));
    _initRootCtrl();
}

void KVRInitViewController::exitApplication() {
    Application::shared()->fadeOutAndTerminate(0);
}

void KVRInitViewController::showLoginStack() {
    if (Window* w = AppDelegate::shared()->window())
        w->setRootViewController(new NavigationController(new KVRLoginViewController));
}

// Reached after a failed or matching version check, an expired session or an update that could not
// be opened. Only the first call chooses a root.
void KVRInitViewController::_initRootCtrl() {
    if (m_rootChosen)
        return;
    m_rootChosen = true;
    // From here on AppDelegate::applicationDidBecomeActive may refill the login form.
    AppDelegate::shared()->onStart = true;
    // Only the presence of the key counts here, not its value.
    if (!UserDefaults::contains(QLatin1String(UserDefaults::AutoLogin))) {
        showLoginStack();
        return;
    }
    // Set before the keychain read, so a session expiry is handled from this point until the login
    // answers.
    m_waiting = Waiting::Login;
    KeychainItem::read(this, [this](const RememberedLogin& r) {
        // Both parts are needed for an automatic login; a remembered account alone leads to the
        // login screen.
        if (r.account.isEmpty() || r.password.isEmpty()) {
            m_waiting = Waiting::Nothing;
            showLoginStack();
            return;
        }
        DataService::loginWithName(r.account, r.password, this, [](KVRInitViewController* self, bool ok) {
            // Skips the answer if sessionExpired has already shown the login screen, which the tab
            // shell would otherwise replace.
            if (self->m_waiting != Waiting::Login)
                return;
            self->m_waiting = Waiting::Nothing;
            if (!ok) {
                self->showLoginStack();
                return;
            }
            AppDelegate::shared()->showTabShell();
        });
    });
}

} // namespace kvr
