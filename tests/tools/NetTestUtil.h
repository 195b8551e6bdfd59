// Helpers of the tools tests: QNetworkAccessManager requests and raw sockets, with bounded
// waits on the event loop (the fake needs it to answer).
#pragma once

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QHttpMultiPart>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTcpSocket>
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
  bool finished = false;  // false: the wait timed out
  QNetworkReply::NetworkError error = QNetworkReply::NoError;
  int status = 0;
  QByteArray contentType;
  QByteArray body;
  QJsonObject json;  // the body when it is a JSON object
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
  if (doc.isObject()) r.json = doc.object();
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
  if (!r.finished) reply->abort();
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
    if (!out.isEmpty()) out += '&';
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
  const QString data = params.isEmpty() ? QString() : QString::fromUtf8(QJsonDocument(params).toJson(QJsonDocument::Indented));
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

// A raw TCP exchange: connects, writes `bytes`, and collects what comes back until the
// server closes the connection, `until` is satisfied, or timeoutMs passed.
struct Raw {
  QByteArray received;
  bool closedByServer = false;
};

inline Raw rawExchange(quint16 port, const QByteArray& bytes, int timeoutMs = 5000,
                       const std::function<bool(const QByteArray&)>& until = {}) {
  Raw out;
  QTcpSocket s;
  QEventLoop loop;
  QTimer timer;
  timer.setSingleShot(true);
  QObject::connect(&timer, &QTimer::timeout, &loop, &QEventLoop::quit);
  QObject::connect(&s, &QTcpSocket::connected, &s, [&] { s.write(bytes); });
  QObject::connect(&s, &QTcpSocket::readyRead, &s, [&] {
    out.received += s.readAll();
    if (until && until(out.received)) loop.quit();
  });
  QObject::connect(&s, &QTcpSocket::disconnected, &s, [&] {
    if (s.isOpen()) out.received += s.readAll();
    out.closedByServer = true;
    loop.quit();
  });
  QObject::connect(&s, &QTcpSocket::errorOccurred, &s, [&](QAbstractSocket::SocketError e) {
    if (e == QAbstractSocket::RemoteHostClosedError) {
      out.closedByServer = true;
    }
    loop.quit();
  });
  s.connectToHost(QHostAddress::LocalHost, port);
  timer.start(timeoutMs);
  loop.exec();
  s.abort();
  return out;
}

// Number of HTTP response heads in a raw byte stream (bodies must not contain "HTTP/1.1 ").
inline int countResponses(const QByteArray& raw) {
  int n = 0;
  for (qsizetype i = raw.indexOf("HTTP/1.1 "); i >= 0; i = raw.indexOf("HTTP/1.1 ", i + 1)) ++n;
  return n;
}

}  // namespace kvr::testtools
