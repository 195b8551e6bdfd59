#pragma once
#include <QObject>
#include <QPointer>
#include <QString>
#include <QUrl>
#include <functional>

class QLocalServer;
class QLocalSocket;

namespace kvr {

// One running client per user. The first start listens on a per-user local
// socket; a later start that carries a link of our scheme hands it to the
// running client and exits. The listener takes one short link per
// connection, of its own scheme only; anything else is dropped.
class SingleInstance : public QObject {
    Q_OBJECT
public:
    // Setting: the socket's path.
    static constexpr const char* SocketKey = "links/socket";
    // The per-user socket: the setting, else kvr-links in the user's runtime folder.
    static QString defaultName();
    // The longest link a connection may bring.
    static constexpr int MaxLinkBytes = 2048;
    // The link a connection's line brings (its newline and blanks around it
    // ignored), or an empty URL when it is no valid link of `scheme`.
    static QUrl linkFromLine(const QByteArray& line, const QString& scheme);

    explicit SingleInstance(const QString& name, const QString& scheme, QObject* parent = nullptr);
    ~SingleInstance() override;

    // Asks whether a client already listens. If one does and `link` is not
    // empty, the link is handed over first. done(true): another client runs
    // (and has the link); done(false): none answered. Never blocks; done runs
    // later on the main thread.
    void forwardOrClaim(const QUrl& link, std::function<void(bool otherRuns)> done);
    // Starts listening (a socket left by a client that died is replaced).
    bool listen();
    bool isListening() const;

Q_SIGNALS:
    void linkReceived(const QUrl& link);

private:
    void accept();
    void read(QLocalSocket* socket);

    QString m_name;
    QString m_scheme;
    QLocalServer* m_server = nullptr;
};

} // namespace kvr
