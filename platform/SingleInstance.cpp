#include "platform/SingleInstance.h"

#include "platform/Log.h"
#include "platform/Settings.h"

#include <QDir>
#include <QLocalServer>
#include <QLocalSocket>
#include <QStandardPaths>
#include <QTimer>

namespace kvr {

namespace {
// A connection that brings nothing usable within this is closed.
constexpr int kReadMs = 2000;
// How long a start waits for a running client to take its link.
constexpr int kForwardMs = 3000;
} // namespace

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
    : QObject(parent), m_name(name), m_scheme(scheme.toLower()) {}

SingleInstance::~SingleInstance() = default;

void SingleInstance::forwardOrClaim(const QUrl& link, std::function<void(bool)> done) {
    auto* socket = new QLocalSocket(this);
    auto finished = std::make_shared<bool>(false);
    auto finish = [socket, finished, done](bool otherRuns) {
        if (*finished)
            return;
        *finished = true;
        socket->abort();
        socket->deleteLater();
        QTimer::singleShot(0, [done, otherRuns] { done(otherRuns); });
    };
    connect(socket, &QLocalSocket::connected, socket, [socket, link, finish] {
        if (link.isEmpty()) {
            finish(true);
            return;
        }
        socket->write(link.toEncoded() + '\n');
        // The running client has it once it closes the connection.
        connect(socket, &QLocalSocket::disconnected, socket, [finish] { finish(true); });
    });
    connect(socket, &QLocalSocket::errorOccurred, socket, [socket, finish](QLocalSocket::LocalSocketError e) {
        if (e == QLocalSocket::PeerClosedError) {
            finish(true);
            return;
        }
        qCInfo(lcApp) << "no running client:" << socket->errorString();
        finish(false);
    });
    QTimer::singleShot(kForwardMs, socket, [finish] { finish(false); });
    socket->connectToServer(m_name);
}

bool SingleInstance::listen() {
    if (m_server)
        return true;
    auto* server = new QLocalServer(this);
    server->setSocketOptions(QLocalServer::UserAccessOption);
    server->setMaxPendingConnections(4);
    if (!server->listen(m_name)) {
        // Left by a client that ended without closing it (no one answered).
        QLocalServer::removeServer(m_name);
        if (!server->listen(m_name)) {
            qCWarning(lcApp) << "cannot listen for links:" << server->errorString();
            delete server;
            return false;
        }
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
        socket->setParent(this);
        socket->setReadBufferSize(MaxLinkBytes + 1);
        connect(socket, &QLocalSocket::readyRead, this, [this, socket] { read(socket); });
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        QTimer::singleShot(kReadMs, socket, [socket] { socket->abort(); socket->deleteLater(); });
        read(socket);
    }
}

void SingleInstance::read(QLocalSocket* socket) {
    if (socket->property("kvrDone").toBool())
        return;
    const qint64 newline = socket->peek(MaxLinkBytes + 1).indexOf('\n');
    if (newline < 0) {
        if (socket->bytesAvailable() > MaxLinkBytes) {
            qCInfo(lcApp) << "link hand-over too long: dropped";
            socket->setProperty("kvrDone", true);
            socket->abort();
        }
        return;
    }
    // One link per connection: whatever follows it is not read.
    const QByteArray line = socket->read(newline + 1).trimmed();
    socket->setProperty("kvrDone", true);
    socket->disconnectFromServer();
    const QUrl link = linkFromLine(line, m_scheme);
    if (link.isEmpty()) {
        qCInfo(lcApp) << "link hand-over refused: not a valid link of our scheme";
        return;
    }
    Q_EMIT linkReceived(link);
}

QUrl SingleInstance::linkFromLine(const QByteArray& line, const QString& scheme) {
    const QUrl link = QUrl::fromEncoded(line.trimmed(), QUrl::StrictMode);
    if (!link.isValid() || link.scheme().toLower() != scheme.toLower())
        return QUrl();
    return link;
}

} // namespace kvr
