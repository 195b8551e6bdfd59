/*
 * Announces each notification inside the program, then posts it to the desktop over D-Bus without
 * waiting for a reply. The signal goes first, so listeners hear of it even without a session bus.
 */
#include "platform/Notifications.h"

#include "platform/Log.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusPendingCall>

namespace kvr {

Notifications* Notifications::instance() {
    static Notifications* n = new Notifications;
    return n;
}

void Notifications::schedule(const QString& body, const QVariantMap& userInfo) {
    Q_EMIT instance()->scheduled(body, userInfo);
    QDBusConnection bus = QDBusConnection::sessionBus();
    const QString service = QStringLiteral("org.freedesktop.Notifications");
    if (!bus.isConnected() || !bus.interface())
        return;
    // Asking whether the name is owned would block; the call fails quietly instead.
    QDBusMessage msg = QDBusMessage::createMethodCall(service, QStringLiteral("/org/freedesktop/Notifications"),
                                                      service, QStringLiteral("Notify"));
    QVariantMap hints{{QStringLiteral("sound-name"), QStringLiteral("message-new-instant")}};
    // Notify expects this order and these exact types, hence the uint and int. Id 0 replaces no
    // earlier notification, and -1 leaves the expiry to the server.
    msg << QStringLiteral("澜途达租赁") << uint(0) << QStringLiteral("kvr") << QStringLiteral("澜途达租赁") << body
        << QStringList() << hints << int(-1);
    msg.setAutoStartService(false);
    bus.asyncCall(msg);
    Q_UNUSED(userInfo)
}

} // namespace kvr
