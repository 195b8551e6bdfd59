#pragma once
#include <QString>
#include <QVariant>

namespace kvr {

// Configuration of the client: built-in defaults, overridden by the settings
// file, overridden in turn by environment variables. Nothing secret has a
// built-in value; keys for outside services default to empty.
class Settings {
public:
    // Keys, with their environment variable (KVR_ + upper-cased, '/' -> '_').
    static constexpr const char* BaseUrl = "server/baseUrl";               // KVR_SERVER_BASEURL or KVR_BASE_URL
    static constexpr const char* TimeoutSeconds = "server/timeoutSeconds"; // a whole transfer, fractions allowed
    static constexpr const char* MaxAnswerBytes = "server/maxAnswerBytes"; // larger answers are refused while read
    static constexpr const char* MapKey = "map/key";
    static constexpr const char* TileUrl = "map/tileUrl";          // XYZ tiles, else our street map
    static constexpr const char* LocationFixed = "location/fixed"; // "lat,lng"
    static constexpr const char* LocationNmeaFile = "location/nmeaFile";
    static constexpr const char* ShareAppKey = "share/appKey"; // also the analytics key
    static constexpr const char* WechatAppId = "share/messagingAppId";
    static constexpr const char* WechatSecret = "share/messagingAppSecret";
    static constexpr const char* WechatUrl = "share/messagingAppUrl";
    static constexpr const char* WeiboRedirect = "share/microBlogRedirectUrl";
    static constexpr const char* QQAppId = "share/qqAppId";
    static constexpr const char* QQAppKey = "share/qqAppKey";
    static constexpr const char* QQUrl = "share/qqUrl";
    static constexpr const char* DownloadPage = "share/downloadPage";
    static constexpr const char* Machine = "device/machine";
    static constexpr const char* PhotosFolder = "photos/startFolder"; // where the photo library opens
    static constexpr const char* WindowWidth = "window/width";
    static constexpr const char* WindowHeight = "window/height";
    static constexpr const char* Animations = "window/animations";
    static constexpr const char* WebEngineModule = "web/engineModule"; // "" = kvr_webengine beside the program
    static constexpr const char* MediaModule = "media/module";         // "" = kvr_media beside the program
    static constexpr const char* WebHelper = "web/helper";             // "" = kvr-web beside the program
    // The remembered login's "generic" attribute in the Secret Service.
    static constexpr const char* KeychainIdentifier = "keychain/identifier";

    static QString value(const QString& key);
    // A program or module of ours: the path the setting `key` gives, else `name` beside the
    // running program.
    static QString programFile(const char* key, const char* name);
    static int intValue(const QString& key);
    static bool boolValue(const QString& key);

    // The server's base address, always ending in '/'.
    static QString baseUrl();

    // Where the settings file is read from: $KVR_CONFIG, else
    // $XDG_CONFIG_HOME/kvr/settings.ini.
    static QString filePath();

    // Forget what was read, so the next value() reads file and environment again.
    static void reload();
    // Tests set values directly; they win over file and environment.
    static void setOverride(const QString& key, const QString& value);
    static void clearOverrides();
};

} // namespace kvr
