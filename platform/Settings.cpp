/*
 * Resolves configuration keys to strings by asking several sources in a fixed order, the first
 * that has the key winning. One process-wide store keeps the overrides and the settings file,
 * which is read on the first lookup and again after a reload; the environment is consulted anew on
 * each lookup that no override answers. The typed getters are conversions on top of that lookup.
 */
#include "platform/Settings.h"

#include <QCoreApplication>
#include <QDir>
#include <QHash>
#include <QSettings>
#include <QStandardPaths>

namespace kvr {
namespace {

struct Store {
    bool loaded = false;
    QHash<QString, QString> file;
    QHash<QString, QString> overrides;
};

Store& store() {
    static Store s;
    return s;
}

const QHash<QString, QString>& defaults() {
    static const QHash<QString, QString> d = {
        {Settings::BaseUrl, QStringLiteral("http://127.0.0.1:5131/")},
        {Settings::TimeoutSeconds, QStringLiteral("60")},
        {Settings::MaxAnswerBytes, QStringLiteral("8388608")},
        {Settings::DownloadPage, QStringLiteral("http://127.0.0.1:5131/comment/AppDownload")},
        {Settings::WindowWidth, QStringLiteral("375")},
        {Settings::WindowHeight, QStringLiteral("667")},
        {Settings::Animations, QStringLiteral("1")},
    };
    return d;
}

// "server/timeoutSeconds" becomes "KVR_SERVER_TIMEOUTSECONDS".
QString envName(const QString& key) {
    QString n = key.toUpper();
    n.replace(QLatin1Char('/'), QLatin1Char('_'));
    return QStringLiteral("KVR_") + n;
}

void load() {
    Store& s = store();
    if (s.loaded)
        return;
    s.loaded = true;
    s.file.clear();
    QSettings ini(Settings::filePath(), QSettings::IniFormat);
    for (const QString& k : ini.allKeys())
        s.file.insert(k, ini.value(k).toString());
}

} // namespace

QString Settings::filePath() {
    const QString explicitPath = qEnvironmentVariable("KVR_CONFIG");
    if (!explicitPath.isEmpty())
        return explicitPath;
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation)
           + QStringLiteral("/kvr/settings.ini");
}

QString Settings::programFile(const char* key, const char* name) {
    const QString path = value(QString::fromLatin1(key));
    return path.isEmpty() ? QDir(QCoreApplication::applicationDirPath()).filePath(QString::fromLatin1(name)) : path;
}

// Order: override, derived environment name, the short name for the base address, file, default. A
// source that holds an empty string still wins, because presence is tested and not content. A key
// found nowhere gives an empty string.
QString Settings::value(const QString& key) {
    load();
    const Store& s = store();
    if (auto it = s.overrides.find(key); it != s.overrides.end())
        return *it;
    if (const QString env = envName(key); qEnvironmentVariableIsSet(env.toLocal8Bit().constData()))
        return qEnvironmentVariable(env.toLocal8Bit().constData());
    if (key == QLatin1String(BaseUrl) && qEnvironmentVariableIsSet("KVR_BASE_URL"))
        return qEnvironmentVariable("KVR_BASE_URL");
    if (auto it = s.file.find(key); it != s.file.end())
        return *it;
    return defaults().value(key);
}

// Gives 0 for text that is not a whole number, so "1.5" yields 0; a setting that allows fractions
// has to be read through value().
int Settings::intValue(const QString& key) {
    return value(key).toInt();
}

bool Settings::boolValue(const QString& key) {
    const QString v = value(key).trimmed().toLower();
    return v == QLatin1String("1") || v == QLatin1String("true") || v == QLatin1String("yes")
           || v == QLatin1String("on");
}

QString Settings::baseUrl() {
    QString url = value(BaseUrl);
    if (!url.endsWith(QLatin1Char('/')))
        url += QLatin1Char('/');
    return url;
}

// Drops no data itself: the next load() clears and refills the file table. Overrides survive until
// clearOverrides().
void Settings::reload() {
    store().loaded = false;
}

void Settings::setOverride(const QString& key, const QString& value) {
    store().overrides.insert(key, value);
}

void Settings::clearOverrides() {
    store().overrides.clear();
}

} // namespace kvr
