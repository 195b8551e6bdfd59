#pragma once

#include <QString>

namespace kvr::test {

// The one remembered login is shared by every test process of a session, so
// tests that touch it take turns. A waiting process is woken the moment the
// turn is free (a polling lock file with back-off let newcomers overtake a
// waiter for minutes on a busy machine), and a process that dies gives its
// turn back with its descriptors.
class KeychainTurn {
public:
    // Blocks until the turn is ours; false when the session folder is unusable.
    bool take(const QString& sessionDir);
    void give();
    ~KeychainTurn() { give(); }

private:
    int m_fd = -1;
};

} // namespace kvr::test
