#pragma once
#include <QObject>
#include <QVariantMap>

namespace kvr {

// Local notifications, delivered through the desktop's notification service
// (org.freedesktop.Notifications on the session bus) when one runs.
class Notifications : public QObject {
    Q_OBJECT
public:
    static Notifications* instance();
    // Fires at once; userInfo travels with it as the notification's hints.
    static void schedule(const QString& body, const QVariantMap& userInfo);

Q_SIGNALS:
    void scheduled(const QString& body, const QVariantMap& userInfo);

private:
    Notifications() = default;
};

} // namespace kvr
