#pragma once
#include <QByteArray>
#include <QString>
#include <QVariant>

namespace kvr {

// The user defaults: a few flags and the cached head photo, kept in
// $XDG_CONFIG_HOME/kvr/kvr.conf. Every write reaches the disk at once.
class UserDefaults {
public:
    static constexpr const char* AutoLogin = "AUTOLOGIN";
    static constexpr const char* HeadImage = "USERHEADIMG";

    static bool contains(const QString& key);
    static QVariant value(const QString& key);
    static void setValue(const QString& key, const QVariant& value);
    static void remove(const QString& key);
};

} // namespace kvr
