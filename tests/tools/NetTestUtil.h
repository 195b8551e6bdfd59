// Helpers of the tools tests: QNetworkAccessManager requests and raw sockets, with bounded
// waits on the event loop (the fake needs it to answer).
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QHttpMultiPart>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTimer>
#include <QUrl>
#include <functional>

namespace kvr::testtools {

// The bytes of a string literal that may hold NUL bytes (without the terminating NUL).
template <size_t N>
QByteArray bin(const char (&literal)[N]) {
    return QByteArray(literal, qsizetype(N - 1));
}

struct Result {
    bool finished = false; // false: the wait timed out
    QNetworkReply::NetworkError error = QNetworkReply::NoError;
    int status = 0;
    QByteArray contentType;
    QByteArray body;
    QJsonObject json; // the body when it is a JSON object
};

// Runs the event loop until cond() is true or timeoutMs passed. Returns cond().
inline bool spinUntil(const std::function<bool()>& cond, int timeoutMs = 10000) {
    QElapsedTimer t;
    t.start();
    while (!cond() && t.elapsed() < timeoutMs) {
        QEventLoop loop;
        QTimer::singleShot(5, &loop, &QEventLoop::quit);
        loop.exec();
    }
    return cond();
}

// Spins the event loop for ms milliseconds.
inline void spinFor(int ms) {
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

inline Result collect(QNetworkReply* reply) {
    Result r;
    r.finished = reply->isFinished();
    r.error = reply->error();
    r.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    r.contentType = reply->header(QNetworkRequest::ContentTypeHeader).toByteArray();
    r.body = reply->readAll();
    const QJsonDocument doc = QJsonDocument::fromJson(r.body);
    if (doc.isObject())
        r.json = doc.object();
    return r;
}

// Waits (bounded) for the reply to finish and collects it; the reply is deleted later.
inline Result wait(QNetworkReply* reply, int timeoutMs = 10000) {
    if (!reply->isFinished()) {
        QEventLoop loop;
        QTimer timer;
        timer.setSingleShot(true);
        QObject::connect(&timer, &QTimer::timeout, &loop, &QEventLoop::quit);
        QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
        timer.start(timeoutMs);
        loop.exec();
    }
    Result r = collect(reply);
    if (!r.finished)
        reply->abort();
    reply->deleteLater();
    return r;
}

inline QNetworkRequest formRequest(const QString& url) {
    QNetworkRequest req{QUrl(url)};
    req.setHeader(QNetworkRequest::ContentTypeHeader, QByteArray("application/x-www-form-urlencoded"));
    return req;
}

// name=value&... with everything but A-Z a-z 0-9 - . _ ~ percent-encoded (so '+' is %2B).
inline QByteArray encodeForm(const QList<QPair<QString, QString>>& fields) {
    QByteArray out;
    for (const auto& [name, value] : fields) {
        if (!out.isEmpty())
            out += '&';
        out += QUrl::toPercentEncoding(name) + '=' + QUrl::toPercentEncoding(value);
    }
    return out;
}

inline QNetworkReply* postForm(QNetworkAccessManager& nam, const QString& url,
                               const QList<QPair<QString, QString>>& fields) {
    return nam.post(formRequest(url), encodeForm(fields));
}

// A request as the client sends it: data (pretty-printed JSON or ""), pkCode, version.
inline QNetworkReply* postProtocol(QNetworkAccessManager& nam, const QString& baseUrl, const QString& path,
                                   const QJsonObject& params, const QString& pkCode) {
    const QString data =
        params.isEmpty() ? QString() : QString::fromUtf8(QJsonDocument(params).toJson(QJsonDocument::Indented));
    return postForm(nam, baseUrl + path, {{"data", data}, {"pkCode", pkCode}, {"version", "1.0"}});
}

struct FilePart {
    QString name;
    QByteArray data;
};

// A multipart upload as the client sends it: text parts, then one file part per picture.
inline QNetworkReply* postMultipart(QNetworkAccessManager& nam, const QString& url,
                                    const QList<QPair<QString, QString>>& texts, const QList<FilePart>& files) {
    auto* multi = new QHttpMultiPart(QHttpMultiPart::FormDataType);
    for (const auto& [name, value] : texts) {
        QHttpPart p;
        p.setHeader(QNetworkRequest::ContentDispositionHeader, QStringLiteral("form-data; name=\"%1\"").arg(name));
        p.setBody(value.toUtf8());
        multi->append(p);
    }
    for (const FilePart& f : files) {
        QHttpPart p;
        p.setHeader(QNetworkRequest::ContentDispositionHeader,
                    QStringLiteral("form-data; name=\"%1\"; filename=\"%1.png\"").arg(f.name));
        p.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("image/png"));
        p.setBody(f.data);
        multi->append(p);
    }
    QNetworkReply* reply = nam.post(QNetworkRequest{QUrl(url)}, multi);
    multi->setParent(reply);
    return reply;
}

// A blocking client socket: the servers answer on threads of their own, so plain blocking
// calls show exactly what goes over the wire, half-closes included.
class Client {
public:
    explicit Client(quint16 port) : fd_(::socket(AF_INET, SOCK_STREAM, 0)) {
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_port = htons(port);
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        connected_ = ::connect(fd_, reinterpret_cast<sockaddr*>(&a), sizeof(a)) == 0;
    }
    ~Client() { ::close(fd_); }

    bool connected() const { return connected_; }
    bool send(const QByteArray& bytes) {
        return ::send(fd_, bytes.constData(), size_t(bytes.size()), MSG_NOSIGNAL) == bytes.size();
    }
    void halfClose() { ::shutdown(fd_, SHUT_WR); }
    // Sends as much of bytes as the server takes within ms; false when it stopped taking them
    // (closed, reset or not reading).
    bool sendWithin(const QByteArray& bytes, int ms) {
        QElapsedTimer t;
        t.start();
        for (qsizetype sent = 0; sent < bytes.size();) {
            pollfd p{fd_, POLLOUT, 0};
            if (t.elapsed() >= ms || ::poll(&p, 1, int(ms - t.elapsed())) <= 0)
                return false;
            const ssize_t n =
                ::send(fd_, bytes.constData() + sent, size_t(bytes.size() - sent), MSG_NOSIGNAL | MSG_DONTWAIT);
            if (n < 0 && errno != EAGAIN && errno != EINTR)
                return false;
            if (n > 0)
                sent += n;
        }
        return true;
    }

    // Reads until the server closes the connection or ms pass. closed tells which.
    QByteArray readUntilClosed(int ms, bool* closed = nullptr) {
        QByteArray got;
        QElapsedTimer t;
        t.start();
        bool eof = false;
        while (!eof && t.elapsed() < ms) {
            pollfd p{fd_, POLLIN, 0};
            if (::poll(&p, 1, int(ms - t.elapsed())) <= 0)
                break;
            char buf[4096];
            const ssize_t n = ::recv(fd_, buf, sizeof(buf), 0);
            if (n <= 0) {
                eof = true;
            } else {
                got.append(buf, n);
            }
        }
        if (closed)
            *closed = eof;
        return got;
    }

private:
    int fd_;
    bool connected_ = false;
};

} // namespace kvr::testtools
