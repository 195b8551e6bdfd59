#pragma once
#include <QObject>
#include <QString>
#include <QVariantMap>
#include <optional>

namespace kvr {

// The member's session as the client holds it: the login answer's data, the
// login name it was opened with, and the unread-message count the heartbeat
// keeps. One per application, reached through AppDelegate.
class Session : public QObject {
    Q_OBJECT
public:
    enum class State {
        None, // never logged in, or the server ended the session
        LoggedIn,
        LoggedOut,     // the member logged out; the session's data stays, as the server may still name it
        DeviceBinding, // the empty session of the device-binding screen
    };
    Q_ENUM(State)

    explicit Session(QObject* parent = nullptr);
    static Session* shared();

    State state() const { return m_state; }
    // The login answer's data; an empty map for device binding; nullopt for none.
    const std::optional<QVariantMap>& data() const { return m_data; }
    QString token() const; // pkCode
    QString memberId() const;
    QString memberSysId() const;
    // As typed at the login: the session's own keys may name the member differently.
    QString loginName() const { return m_loginName; }
    int unreadCount() const { return m_unreadCount; }

    void begin(const QVariantMap& data, const QString& loginName);
    void beginDeviceBinding();
    void endKeepingData();
    void clear();
    void setUnreadCount(int count);

Q_SIGNALS:
    void stateChanged(kvr::Session::State state);
    void unreadCountChanged(int count);

private:
    void setState(State state);
    QString value(const char* key) const;

    State m_state = State::None;
    std::optional<QVariantMap> m_data;
    QString m_loginName;
    int m_unreadCount = 0;
};

} // namespace kvr
