/*
 * Starts the map, share and analytics services from stored settings, and routes the links that
 * open the application to the payment handlers and the share service. The delegate is made on
 * first use by shared(), which registers it with Application so that later calls find the same
 * object. Payment results leave through the paySucceedNOtifi signal, while the value openURL
 * returns is the share service's answer whichever branch was taken.
 */
#include "app/core/AppDelegate.h"

#include "platform/AlertView.h"
#include "platform/Analytics.h"
#include "platform/Application.h"
#include "platform/Log.h"
#include "platform/MapServices.h"
#include "platform/Settings.h"
#include "platform/ShareService.h"
#include "platform/WalletPayment.h"

namespace kvr {

namespace {
QString setting(const char* key) {
    return Settings::value(QString::fromLatin1(key));
}
} // namespace

AppDelegate::AppDelegate() : m_session(new Session(this)) {}
AppDelegate::~AppDelegate() = default;

// The cast gives null when no delegate is set and also when the one set has another type; in both
// cases a new AppDelegate takes its place.
AppDelegate* AppDelegate::shared() {
    auto* d = qobject_cast<AppDelegate*>(Application::shared()->delegate());
    if (!d) {
        d = new AppDelegate;
        Application::shared()->setDelegate(d);
    }
    return d;
}

// m_window is a QPointer, so it reads null again once the window is destroyed, and the key window
// answers from then on.
Window* AppDelegate::window() const {
    return m_window ? m_window.data() : Application::shared()->keyWindow();
}

void AppDelegate::initMapKit() {
    const QString key = setting(Settings::MapKey);
    MapManager::shared()->start(key);
    NavigationServices::initServices(key);
}

void AppDelegate::initUMentSDK() {
    const QString key = setting(Settings::ShareAppKey);
    ShareService::setAppKey(key);
    Analytics::start(key, 1, QStringLiteral("Web"));
    ShareService::setMessagingApp(setting(Settings::WechatAppId), setting(Settings::WechatSecret),
                                  setting(Settings::WechatUrl));
    ShareService::setMicroBlogSso(true, setting(Settings::WeiboRedirect));
    ShareService::setQQ(setting(Settings::QQAppId), setting(Settings::QQAppKey), setting(Settings::QQUrl));
    ShareService::hideNotInstalledPlatforms(
        {QStringLiteral("qq"), QStringLiteral("qzone"), QStringLiteral("wxsession"), QStringLiteral("wxtimeline")});
}

void AppDelegate::registerRemoteNotification() {
    // No push service reaches a desktop; local notifications need no registration.
    qCInfo(lcApp) << "remote notifications: none on this platform";
}

void AppDelegate::didFailToRegisterForRemoteNotifications(const QString& error) {
    auto* alert = new AlertView(tr("注册推送通知失败"), error, {tr("确定")});
    alert->show();
}

bool AppDelegate::handleOpenURL(const QUrl& url) {
    return ShareService::handleOpenURL(url);
}

bool AppDelegate::openURL(const QUrl& url, const QString& sourceApplication) {
    // The query carries payment results; only where the link came from is logged.
    qCInfo(lcApp) << "opened by link" << url.scheme() << url.host() << sourceApplication;
    // A QPointer captured by value reads null once the delegate is destroyed, so a result that
    // arrives late emits nothing instead of using a dead object.
    QPointer<AppDelegate> self = this;
    if (url.host() == QLatin1String("safepay")) {
        // A link without a status raises no payment signal and is offered to the share service
        // alone.
        if (!WalletPayment::resultFromUrl(url).contains(QStringLiteral("resultStatus"))) {
            qCInfo(lcApp) << "payment result without a status ignored" << url.scheme() << url.host();
            return ShareService::handleOpenURL(url);
        }
        WalletPayment::processOrderWithPaymentResult(url, [self](const QVariantMap& resultDic) {
            if (self)
                Q_EMIT self->paySucceedNOtifi(resultDic);
        });
    } else if (url.host() == QLatin1String("platformapi")) {
        // Listeners tell an authorisation from a payment by the empty map, so the handler's own
        // result is dropped here.
        WalletPayment::processAuthResult(url, [self](const QVariantMap&) {
            if (self)
                Q_EMIT self->paySucceedNOtifi({});
        });
    } else if (url.host() == QLatin1String("cardpay")) {
        CardPayment::handlePaymentResult(url);
    }
    return ShareService::handleOpenURL(url);
}

} // namespace kvr
