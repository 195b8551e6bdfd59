/*
 * Makes processes take turns through an exclusive flock on one file in the session folder, held as
 * long as its descriptor stays in m_fd.
 */
#include "KeychainTurn.h"

#include <QDir>
#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace kvr::test {

bool KeychainTurn::take(const QString& sessionDir) {
    if (m_fd >= 0)
        return true;
    const QByteArray path = QDir(sessionDir).filePath(QStringLiteral("keychain-tests.lock")).toLocal8Bit();
    const int fd = ::open(path.constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0)
        return false;
    int rc;
    do {
        // A signal can interrupt the blocking wait, so EINTR starts it again.
        rc = ::flock(fd, LOCK_EX);
    } while (rc != 0 && errno == EINTR);
    if (rc != 0) {
        ::close(fd);
        return false;
    }
    m_fd = fd;
    return true;
}

void KeychainTurn::give() {
    if (m_fd < 0)
        return;
    ::flock(m_fd, LOCK_UN);
    ::close(m_fd);
    m_fd = -1;
}

} // namespace kvr::test
