#pragma once

#include <functional>

#include <QString>

class QObject;

namespace kvr {

struct RememberedLogin {
    QString account;
    QString password;
    bool isEmpty() const { return account.isEmpty() && password.isEmpty(); }
};

// The remembered login, kept in the desktop's Secret Service (never in a file
// of ours). Every operation is asynchronous and operations take effect in the
// order they were called. Completions run later on the main thread. Any
// failure of the keychain reads as "no remembered login" and is only logged.
class KeychainItem {
public:
    static constexpr const char* kIdentifier = "QMPV3";
    static constexpr const char* kService = "myChainValues";
    // The item's "generic" attribute: the setting "keychain/identifier", else kIdentifier.
    static QString identifier();

    // `done` is skipped if `context` was destroyed before the read completed.
    static void read(QObject* context, std::function<void(const RememberedLogin&)> done);
    // Replaces any earlier item: only one remembered login ever exists.
    static void save(const QString& account, const QString& password, std::function<void(bool)> done = {});
    static void reset(std::function<void(bool)> done = {});
    // Gives the remembered login a new password when its account is `account`;
    // any other remembered login (or none) is left as it is. One operation, so
    // a read called after it sees the outcome. `done` gets whether it changed.
    static void updatePassword(const QString& account, const QString& password, std::function<void(bool)> done = {});
};

} // namespace kvr
