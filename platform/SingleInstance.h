#pragma once
#include <QByteArrayView>
#include <QObject>
#include <QString>
#include <QUrl>
#include <functional>

class QLocalServer;
class QLocalSocket;

namespace kvr {

// What one connection to the running client brought: one line, either
// "link <url>" (a link of our scheme) or "raise".
struct HandOver {
    enum class Kind {
        Incomplete, // no line end yet, and not too long for one
        Invalid,    // too long, or not a message of ours
        Link,
        Raise,
    };
    Kind kind = Kind::Incomplete;
    QUrl link;
};

// One running client per user and socket. The client holds a lock beside the
// socket for its whole life and listens on the socket; a later start never
// becomes a client while the lock is held: it hands its link (or a request
// to raise the window) to the running client and exits.
class SingleInstance : public QObject {
    Q_OBJECT
public:
    // Setting: the socket's path.
    static constexpr const char* SocketKey = "links/socket";
    // The per-user socket: the setting, else kvr-links in the user's runtime folder.
    static QString defaultName();
    // The longest link a message may bring, and the longest message.
    static constexpr int MaxLinkBytes = 2048;
    static constexpr int MaxMessageBytes = MaxLinkBytes + 6;
    // How long a later start keeps trying to hand over.
    static constexpr int HandOverMs = 8000;

    explicit SingleInstance(const QString& name, const QString& scheme, QObject* parent = nullptr);
    ~SingleInstance() override;

    // The socket's file and the lock file beside it.
    QString socketPath() const;
    QString lockPath() const;

    // Takes the lock and listens: true when this process is now the client
    // (also when listening failed: it runs, links just cannot reach it);
    // false when another client holds the lock. Never blocks.
    bool claim();
    bool isClient() const { return m_claimed; }
    bool isListening() const;

    enum class Result {
        Taken,    // the running client has the link, or raised its window
        Refused,  // the running client refused the message
        NoAnswer, // no client took it within HandOverMs
        Claimed,  // the client ended meanwhile: this process claimed and is the client now
    };
    // Hands the link to the running client, or asks it to raise its window
    // when the link is empty. Retries until HandOverMs have passed; done runs
    // once, later, on the main thread. A message that was sent is never sent
    // again, so a client that is slow to answer never gets it twice.
    void handOver(const QUrl& link, std::function<void(Result)> done);

Q_SIGNALS:
    void linkReceived(const QUrl& link);

private:
    struct Attempt;
    void attempt(const std::shared_ptr<Attempt>& a);
    void accept();
    void read(QLocalSocket* socket);

    QString m_name;
    QString m_scheme;
    bool m_claimed = false;
    int m_lockFd = -1;
    QLocalServer* m_server = nullptr;
    int m_connections = 0;
};

// Reads the message at the start of what a connection sent so far, looking
// at no more than SingleInstance::MaxMessageBytes of it; a link must be of
// `scheme`. Pure: the listener and the fuzzer call it.
HandOver readHandOver(QByteArrayView bytes, QStringView scheme);

} // namespace kvr
