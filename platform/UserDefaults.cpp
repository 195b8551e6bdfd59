#include "platform/UserDefaults.h"

#include <QSettings>

namespace kvr {
namespace {
QSettings& store() {
    // Created on first use so tests can point XDG_CONFIG_HOME elsewhere first.
    static QSettings s(QSettings::NativeFormat, QSettings::UserScope, QStringLiteral("kvr"), QStringLiteral("kvr"));
    return s;
}
} // namespace

bool UserDefaults::contains(const QString& key) {
    return store().contains(key);
}

QVariant UserDefaults::value(const QString& key) {
    return store().value(key);
}

void UserDefaults::setValue(const QString& key, const QVariant& value) {
    store().setValue(key, value);
    store().sync();
}

void UserDefaults::remove(const QString& key) {
    store().remove(key);
    store().sync();
}

} // namespace kvr
