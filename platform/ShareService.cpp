#include "platform/ShareService.h"

#include "platform/Log.h"

namespace kvr {

namespace {
struct State {
    QString appKey;
    ShareService::Target messaging, qq;
    bool microBlogSso = false;
    QString microBlogRedirect;
    QStringList hidden;
};
State& state() {
    static State s;
    return s;
}
} // namespace

void ShareService::setAppKey(const QString& key) {
    state().appKey = key;
    qCInfo(lcApp) << "share service configured" << (key.isEmpty() ? "without a key" : "with a key");
}

QString ShareService::appKey() {
    return state().appKey;
}

void ShareService::setMessagingApp(const QString& appId, const QString& secret, const QString& url) {
    state().messaging = {appId, secret, url};
}

void ShareService::setMicroBlogSso(bool on, const QString& redirectUrl) {
    state().microBlogSso = on;
    state().microBlogRedirect = redirectUrl;
}

void ShareService::setQQ(const QString& appId, const QString& appKey, const QString& url) {
    state().qq = {appId, appKey, url};
}

void ShareService::hideNotInstalledPlatforms(const QStringList& targets) {
    state().hidden = targets;
}

QStringList ShareService::hiddenWhenNotInstalled() {
    return state().hidden;
}

ShareService::Target ShareService::messagingApp() {
    return state().messaging;
}

ShareService::Target ShareService::qq() {
    return state().qq;
}

QString ShareService::microBlogRedirect() {
    return state().microBlogRedirect;
}

bool ShareService::handleOpenURL(const QUrl& url) {
    // No share target runs on this desktop, so no call-back is ever ours.
    Q_UNUSED(url)
    return false;
}

} // namespace kvr
