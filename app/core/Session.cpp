/*
 * Keeps the login data and state of the client and announces changes. begin(),
 * beginDeviceBinding() and clear() replace the data before they call setState(), so a slot on
 * stateChanged already reads the new data; the named getters look up their key through value().
 */
#include "app/core/Session.h"

#include "app/core/AppDelegate.h"

namespace kvr {

Session::Session(QObject* parent) : QObject(parent) {}

Session* Session::shared() {
    return AppDelegate::shared()->session();
}

QString Session::value(const char* key) const {
    return m_data ? m_data->value(QLatin1String(key)).toString() : QString();
}

QString Session::token() const {
    return value("pkCode");
}

QString Session::memberId() const {
    return value("memberId");
}

QString Session::memberSysId() const {
    return value("memberSysId");
}

void Session::begin(const QVariantMap& data, const QString& loginName) {
    m_data = data;
    m_loginName = loginName;
    setState(State::LoggedIn);
}

void Session::beginDeviceBinding() {
    // An empty map, not nullopt: data() then tells a device-binding session from none.
    m_data = QVariantMap();
    setState(State::DeviceBinding);
}

void Session::endKeepingData() {
    // Does nothing in the other states, so a device-binding session is not turned into a
    // logged-out one.
    if (m_state == State::LoggedIn)
        setState(State::LoggedOut);
}

void Session::clear() {
    m_data.reset();
    setState(State::None);
}

void Session::setUnreadCount(int count) {
    if (count == m_unreadCount)
        return;
    m_unreadCount = count;
    Q_EMIT unreadCountChanged(count);
}

void Session::setState(State state) {
    // A second begin() while logged in therefore swaps the data without a signal.
    if (state == m_state)
        return;
    m_state = state;
    Q_EMIT stateChanged(state);
}

} // namespace kvr
