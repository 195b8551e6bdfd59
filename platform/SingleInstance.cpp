/*
 * Lets one process act as the client while later starts pass it a link or a request to raise its
 * window. A file lock decides who is the client; a local socket carries the messages. The listener
 * greets, reads one newline-ended message, answers and closes, while the sender waits for the
 * greeting, sends once and waits for the answer. Between failed tries the sender attempts the
 * claim again, so it can take over when the earlier client has ended. Everything is driven by
 * signals and timers, so both sides need a running event loop.
 */
#include "platform/SingleInstance.h"

#include "platform/Application.h"
#include "platform/Log.h"
#include "platform/Settings.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QLocalServer>
#include <QLocalSocket>
#include <QStandardPaths>
#include <QTimer>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace kvr {

namespace {
// A connection that brings no whole message within this is closed.
constexpr int kReadMs = 2000;
// Connections served at once; more are closed unread.
constexpr int kMaxConnections = 8;
// Pause between two tries of a later start.
constexpr int kRetryMs = 250;
// The listener greets each connection, so a sender knows that the client's
// event loop runs before it sends anything; then it answers each message.
constexpr QByteArrayView kGreeting = "kvr\n";
// Both answers are three bytes long, and the sender reads exactly that many before it compares.
// Keep their lengths equal, or a refusal would be cut short or waited for in vain.
constexpr QByteArrayView kTaken = "ok\n";
constexpr QByteArrayView kRefused = "no\n";
constexpr QByteArrayView kLinkVerb = "link ";
constexpr QByteArrayView kRaise = "raise";
} // namespace

// Judges the bytes received so far without consuming them. For the scheme "demo", "link demo:a"
// plus a newline has its end at 11, and the 6 bytes after the verb form the link.
HandOver readHandOver(QByteArrayView bytes, QStringView scheme) {
    const QByteArrayView head = bytes.first(std::min<qsizetype>(bytes.size(), SingleInstance::MaxMessageBytes));
    const qsizetype end = head.indexOf('\n');
    // Without a newline a short message may still grow, so it is Incomplete; once the size limit
    // is filled it can no longer become valid.
    if (end < 0)
        return {head.size() < SingleInstance::MaxMessageBytes ? HandOver::Kind::Incomplete : HandOver::Kind::Invalid,
                {}};
    const QByteArrayView line = head.first(end);
    if (line == kRaise)
        return {HandOver::Kind::Raise, {}};
    if (!line.startsWith(kLinkVerb))
        return {HandOver::Kind::Invalid, {}};
    const QByteArrayView encoded = line.sliced(kLinkVerb.size());
    // An encoded link is printable ASCII without spaces.
    if (encoded.isEmpty() || encoded.size() > SingleInstance::MaxLinkBytes
        || std::any_of(encoded.begin(), encoded.end(), [](char c) { return c <= ' ' || c > '~'; }))
        return {HandOver::Kind::Invalid, {}};
    QUrl link = QUrl::fromEncoded(encoded.toByteArray(), QUrl::StrictMode);
    if (!link.isValid() || link.scheme().compare(scheme, Qt::CaseInsensitive) != 0)
        return {HandOver::Kind::Invalid, {}};
    return {HandOver::Kind::Link, std::move(link)};
}

QString SingleInstance::defaultName() {
    const QString configured = Settings::value(QString::fromLatin1(SocketKey));
    if (!configured.isEmpty())
        return configured;
    QString dir = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (dir.isEmpty())
        dir = QDir::tempPath();
    return QDir(dir).filePath(QStringLiteral("kvr-links"));
}

SingleInstance::SingleInstance(const QString& name, const QString& scheme, QObject* parent)
    : QObject(parent), m_name(name), m_scheme(scheme) {}

SingleInstance::~SingleInstance() {
    // The socket goes before the lock, so no later start finds the lock free
    // and the socket still ours.
    delete m_server;
    m_server = nullptr;
    if (m_lockFd >= 0)
        ::close(m_lockFd);
}

QString SingleInstance::socketPath() const {
    // Where QLocalServer puts a name that is not a path.
    return QDir::isAbsolutePath(m_name) ? m_name : QDir(QDir::tempPath()).filePath(m_name);
}

QString SingleInstance::lockPath() const {
    return socketPath() + QStringLiteral(".lock");
}

// False means one thing: another process holds the lock. If the lock cannot be opened or taken for
// a different reason, the program still runs as the client, just without a listener. The early
// return matters because a second open of the file would conflict with this process's own lock.
bool SingleInstance::claim() {
    if (m_claimed)
        return true;
    // flock, not a lock file's existence: the lock goes with the process,
    // however it ends, so a dead client's lock is simply free. The file is
    // never removed (removing it would let two processes lock two files).
    const QByteArray path = QFile::encodeName(lockPath());
    // O_CLOEXEC keeps the descriptor out of programs started from here; an inherited copy would
    // hold the lock after this client had ended.
    const int fd = ::open(path.constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0) {
        qCWarning(lcApp) << "cannot open the single-client lock" << lockPath() << ::strerror(errno)
                         << "- running without taking links";
        m_claimed = true;
        return true;
    }
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        // Saved at once, since close() may overwrite errno.
        const int error = errno;
        ::close(fd);
        if (error == EWOULDBLOCK)
            return false;
        qCWarning(lcApp) << "cannot take the single-client lock" << ::strerror(error)
                         << "- running without taking links";
        m_claimed = true;
        return true;
    }
    // The open descriptor is the lock, so it is kept until the destructor. Holding it is also what
    // permits removing the socket below: no other lock holder can be listening there.
    m_lockFd = fd;
    m_claimed = true;

    // Whatever is at the socket's path was left by a client that ended.
    QLocalServer::removeServer(m_name);
    auto* server = new QLocalServer(this);
    server->setSocketOptions(QLocalServer::UserAccessOption);
    server->setMaxPendingConnections(kMaxConnections);
    // Failing to listen does not give up the claim. Later starts then find the lock taken and no
    // listener, and end with NoAnswer when their time is up.
    if (!server->listen(m_name)) {
        qCWarning(lcApp) << "cannot listen for links:" << server->errorString();
        delete server;
        return true;
    }
    m_server = server;
    connect(m_server, &QLocalServer::newConnection, this, &SingleInstance::accept);
    return true;
}

bool SingleInstance::isListening() const {
    return m_server && m_server->isListening();
}

void SingleInstance::accept() {
    while (QLocalSocket* socket = m_server->nextPendingConnection()) {
        if (m_connections >= kMaxConnections) {
            socket->abort();
            socket->deleteLater();
            continue;
        }
        // Counted down when the socket object is destroyed, not when it disconnects, so a slot
        // stays taken until deferred deletion has run.
        ++m_connections;
        socket->setParent(this);
        socket->setReadBufferSize(MaxMessageBytes + 1);
        connect(socket, &QObject::destroyed, this, [this] { --m_connections; });
        connect(socket, &QLocalSocket::readyRead, this, [this, socket] { read(socket); });
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        // The socket is the timer's context, so the timer lapses if the socket is deleted earlier.
        QTimer::singleShot(kReadMs, socket, [socket] {
            socket->abort();
            socket->deleteLater();
        });
        socket->write(kGreeting.data(), kGreeting.size());
        // Bytes may have arrived before readyRead was connected, so look once without waiting for
        // a signal.
        read(socket);
    }
}

void SingleInstance::read(QLocalSocket* socket) {
    if (socket->property("kvrDone").toBool())
        return;
    // Peeking leaves the bytes in the buffer, so a message that comes in pieces is judged from its
    // start each time more arrives.
    const HandOver message = readHandOver(socket->peek(MaxMessageBytes), m_scheme);
    if (message.kind == HandOver::Kind::Incomplete)
        return;
    // One message per connection: nothing after it is read.
    socket->setProperty("kvrDone", true);
    if (message.kind == HandOver::Kind::Invalid) {
        // Percent-encoding keeps control bytes and line breaks from the peer out of the log.
        qCInfo(lcApp) << "hand-over refused:" << socket->peek(64).toPercentEncoding(" /:?=&");
        socket->write(kRefused.data(), kRefused.size());
        socket->disconnectFromServer();
        return;
    }
    socket->write(kTaken.data(), kTaken.size());
    // Closes after pending bytes are written, so the answer just queued still goes out.
    socket->disconnectFromServer();
    if (message.kind == HandOver::Kind::Link) {
        Q_EMIT linkReceived(message.link);
    } else {
        qCInfo(lcApp) << "a later start asks for the window";
        Application::shared()->raiseKeyWindow();
    }
}

// State of one hand-over across its tries, held by shared_ptr in the callbacks. The deadline runs
// from construction and covers all tries together; sent stays set from one try to the next.
struct SingleInstance::Attempt {
    QByteArray message;
    std::function<void(Result)> done;
    QDeadlineTimer deadline{SingleInstance::HandOverMs};
    QLocalSocket* socket = nullptr;
    bool greeted = false;
    bool sent = false;
    bool finished = false;

    void finish(Result r) {
        if (finished)
            return;
        finished = true;
        if (socket) {
            // Signals are cut before abort(), which could otherwise emit disconnected and start
            // another retry.
            socket->disconnect();
            socket->abort();
            socket->deleteLater();
            socket = nullptr;
        }
        // Reported from the event loop, so done never runs inside handOver() or a socket's signal.
        // The finished flag limits it to one call.
        QTimer::singleShot(0, [done = done, r] { done(r); });
    }
};

// An empty link asks for the window to be raised. The timer bounds the whole exchange; if a result
// came first, its finish() does nothing.
void SingleInstance::handOver(const QUrl& link, std::function<void(Result)> done) {
    auto a = std::make_shared<Attempt>();
    a->message = link.isEmpty() ? kRaise.toByteArray() : kLinkVerb.toByteArray() + link.toEncoded();
    a->message += '\n';
    a->done = std::move(done);
    QTimer::singleShot(HandOverMs, this, [a] {
        if (!a->finished)
            qCInfo(lcApp) << "the running client did not answer in time";
        a->finish(Result::NoAnswer);
    });
    attempt(a);
}

void SingleInstance::attempt(const std::shared_ptr<Attempt>& a) {
    if (a->finished)
        return;
    // The client may have ended since the last try.
    if (claim()) {
        a->finish(Result::Claimed);
        return;
    }
    // Shared by the error and disconnect handlers. Clearing a->socket makes later signals of the
    // old socket fail their identity test, so one failure leads to one retry. With kRetryMs or
    // less remaining nothing is scheduled, and the timer from handOver() reports NoAnswer.
    auto retry = [this, a] {
        if (a->socket) {
            a->socket->disconnect();
            a->socket->deleteLater();
            a->socket = nullptr;
        }
        if (a->sent) {
            // It may have been acted on: never sent twice.
            qCInfo(lcApp) << "the running client closed without answering";
            a->finish(Result::NoAnswer);
        } else if (a->deadline.remainingTime() > kRetryMs) {
            QTimer::singleShot(kRetryMs, this, [this, a] { attempt(a); });
        }
    };
    auto* socket = new QLocalSocket(this);
    a->socket = socket;
    a->greeted = false;
    connect(socket, &QLocalSocket::readyRead, this, [a, socket] {
        if (a->socket != socket)
            return;
        if (!a->greeted) {
            // The greeting may arrive in pieces; wait until its four bytes are there.
            if (socket->bytesAvailable() < kGreeting.size())
                return;
            if (socket->read(kGreeting.size()) != kGreeting) {
                qCInfo(lcApp) << "something else listens on the link socket";
                a->finish(Result::Refused);
                return;
            }
            a->greeted = true;
            socket->write(a->message);
            // From here on a lost connection ends the hand-over, whereas one closed before the
            // greeting, as when the listener is full, is tried again.
            a->sent = true;
        }
        if (socket->bytesAvailable() < kTaken.size())
            return;
        const QByteArray answer = socket->read(kTaken.size());
        a->finish(answer == kTaken ? Result::Taken : Result::Refused);
    });
    connect(socket, &QLocalSocket::disconnected, this, [a, socket, retry] {
        if (a->socket == socket)
            retry();
    });
    connect(socket, &QLocalSocket::errorOccurred, this, [a, socket, retry](QLocalSocket::LocalSocketError e) {
        // A closed connection is handled on its disconnection.
        if (a->socket != socket || e == QLocalSocket::PeerClosedError)
            return;
        qCInfo(lcApp) << "no answer on the link socket yet:" << socket->errorString();
        retry();
    });
    // Called after the handlers are in place, so a failure signalled during the call still reaches
    // retry.
    socket->connectToServer(m_name);
}

} // namespace kvr
