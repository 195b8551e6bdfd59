#pragma once
#include <QHash>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <optional>

class QWidget;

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

    // Share targets: "sina", "qq", "wxtimeline", "wxsession", "qzone".
    // The link a target passes on with the next share; cleared when that
    // share's sheet closes.
    static void setShareUrl(const QString& target, const QString& url);
    // The Chinese name a target shows under its icon ("" for an unknown one).
    static QString targetTitle(const QString& target);

    struct Share {
        QString appKey, text, imageName;
        QStringList targets;
        QHash<QString, QString> urls; // the links set for this share, by target
    };
    // Presents the sheet over the presenter's window: the targets in the given
    // order, each with our own icon and its name. Choosing one copies the text
    // and that target's link (when one was set) to the clipboard and toasts
    // that it was copied; no target application runs on this desktop.
    static void presentSnsIconSheetView(QWidget* presenter, const QString& appKey, const QString& text,
                                        const QString& imageName, const QStringList& targets);
    // The share last presented, for tests and the log.
    static std::optional<Share> lastShare();
    // What choosing a target puts on the clipboard.
    static QString clipboardText(const Share& share, const QString& target);
};

} // namespace kvr
