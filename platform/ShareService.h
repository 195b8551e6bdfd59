#pragma once
#include <QString>
#include <QStringList>
#include <QUrl>

namespace kvr {

// The social-share service: application keys and the per-target settings
// given at launch, and the links that targets send back.
class ShareService {
public:
    struct Target {
        QString appId, appKey, url;
    };

    static void setAppKey(const QString& key);
    static QString appKey();
    static void setMessagingApp(const QString& appId, const QString& secret, const QString& url);
    static void setMicroBlogSso(bool on, const QString& redirectUrl);
    static void setQQ(const QString& appId, const QString& appKey, const QString& url);
    // Targets hidden from the share sheet while their application is missing.
    static void hideNotInstalledPlatforms(const QStringList& targets);
    static QStringList hiddenWhenNotInstalled();
    static Target messagingApp();
    static Target qq();
    static QString microBlogRedirect();

    // A link a share target called back with; true when it was one of ours.
    static bool handleOpenURL(const QUrl& url);
};

} // namespace kvr
