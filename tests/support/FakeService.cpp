#include "FakeService.h"

#include <QEventLoop>
#include <QJsonArray>
#include <QJsonDocument>
#include <QTimer>
#include <QtDebug>

namespace kvr::test {

namespace {

QByteArray jsonText(const QJsonValue& v) {
  if (v.isObject()) return QJsonDocument(v.toObject()).toJson(QJsonDocument::Compact);
  if (v.isArray()) return QJsonDocument(v.toArray()).toJson(QJsonDocument::Compact);
  // A scalar: write it inside an array and take the brackets off.
  const QByteArray a = QJsonDocument(QJsonArray{v}).toJson(QJsonDocument::Compact);
  return a.mid(1, a.size() - 2);
}

QByteArray envelope(int state, const QString& msg, const QJsonValue& data) {
  QJsonObject o;
  o.insert("state", state);
  o.insert("msg", msg);
  o.insert("data", data);
  return QJsonDocument(o).toJson(QJsonDocument::Compact);
}

}  // namespace

// ---------------------------------------------------------------------------------------
// Answer

Answer Answer::ok(const QJsonValue& data, const QString& msg) { return raw(envelope(1, msg, data)); }

Answer Answer::fail(const QString& msg, const QJsonValue& data) { return raw(envelope(0, msg, data)); }

Answer Answer::expired(const QString& msg) { return raw(envelope(-1, msg, QJsonValue::Null)); }

Answer Answer::json(const QJsonValue& whole) { return raw(jsonText(whole)); }

Answer Answer::raw(const QByteArray& body, const QByteArray& contentType, int status) {
  Answer a;
  a.body_ = body;
  a.contentType_ = contentType;
  a.status_ = status;
  return a;
}

Answer Answer::status(int httpStatus) { return raw(QByteArray(), QByteArray(), httpStatus); }

Answer Answer::drop() {
  Answer a;
  a.drop_ = true;
  return a;
}

Answer& Answer::delayed(int ms) {
  delayMs_ = ms;
  return *this;
}

Answer& Answer::held(const QString& tag) {
  holdTag_ = tag;
  return *this;
}

// ---------------------------------------------------------------------------------------
// FakeService

FakeService::FakeService(QObject* parent) : QObject(parent), server_(new httpd::Server(this)) {
  qRegisterMetaType<kvr::test::RecordedRequest>();
  server_->setHandler([this](const httpd::Request& rq, const httpd::Responder& rs) { onRequest(rq, rs); });
  if (!server_->listen(QHostAddress::LocalHost, 0))
    qFatal("FakeService: cannot listen on 127.0.0.1: %s", qPrintable(server_->errorString()));
}

FakeService::~FakeService() {
  server_->close();  // first: the held answers dropped below must find their connections closed
  held_.clear();
}

QString FakeService::baseUrl() const {
  return QStringLiteral("http://127.0.0.1:%1/").arg(server_->port());
}

quint16 FakeService::port() const { return server_->port(); }

QString FakeService::normPath(const QString& path) {
  QString p = path;
  while (p.startsWith(u'/')) p.remove(0, 1);
  return p;
}

void FakeService::answer(const QString& path, const Answer& a) {
  paths_[normPath(path)].standing = [a](const RecordedRequest&) { return a; };
}

void FakeService::answer(const QString& path, Script script) {
  paths_[normPath(path)].standing = std::move(script);
}

void FakeService::answerCmd(const QString& cmd, const Answer& a) {
  cmds_[cmd].standing = [a](const RecordedRequest&) { return a; };
}

void FakeService::answerCmd(const QString& cmd, Script script) { cmds_[cmd].standing = std::move(script); }

void FakeService::queue(const QString& path, const Answer& a) { paths_[normPath(path)].queue.append(a); }

void FakeService::queueCmd(const QString& cmd, const Answer& a) { cmds_[cmd].queue.append(a); }

void FakeService::clearScripts() {
  paths_.clear();
  cmds_.clear();
}

int FakeService::release(const QString& tag) {
  QList<Held> now;
  for (qsizetype i = 0; i < held_.size();) {
    if (held_[i].tag == tag) {
      now.append(held_.takeAt(i));
    } else {
      ++i;
    }
  }
  for (Held& h : now) {
    Answer a = h.answer;
    a.held(QString());
    deliver(h.responder, a);
  }
  return int(now.size());
}

int FakeService::heldCount(const QString& tag) const {
  if (tag.isEmpty()) return int(held_.size());
  int n = 0;
  for (const Held& h : held_) n += h.tag == tag ? 1 : 0;
  return n;
}

QList<RecordedRequest> FakeService::requests() const { return requests_; }

QList<RecordedRequest> FakeService::requestsTo(const QString& path) const {
  const QString p = normPath(path);
  QList<RecordedRequest> out;
  for (const RecordedRequest& r : requests_) {
    if (r.path == p) out.append(r);
  }
  return out;
}

QList<RecordedRequest> FakeService::commands(const QString& cmd) const {
  QList<RecordedRequest> out;
  for (const RecordedRequest& r : requests_) {
    if (r.path == QLatin1String("app/service.json") && r.cmd == cmd) out.append(r);
  }
  return out;
}

RecordedRequest FakeService::last() const {
  return requests_.isEmpty() ? RecordedRequest() : requests_.last();
}

int FakeService::count() const { return int(requests_.size()); }

void FakeService::clearRequests() { requests_.clear(); }

bool FakeService::waitForCount(int n, int timeoutMs) {
  if (count() >= n) return true;
  QEventLoop loop;
  QTimer timer;
  timer.setSingleShot(true);
  connect(&timer, &QTimer::timeout, &loop, &QEventLoop::quit);
  const auto c = connect(this, &FakeService::requestReceived, &loop, [&] {
    if (count() >= n) loop.quit();
  });
  timer.start(timeoutMs);
  loop.exec();
  disconnect(c);
  return count() >= n;
}

std::optional<Answer> FakeService::lookup(const RecordedRequest& r) {
  auto fromRoute = [&r](QHash<QString, Route>& table, const QString& key) -> std::optional<Answer> {
    auto it = table.find(key);
    if (it == table.end()) return std::nullopt;
    if (!it->queue.isEmpty()) return it->queue.takeFirst();
    if (it->standing) {
      const Script s = *it->standing;  // a copy: the script may change the scripts
      return s(r);
    }
    return std::nullopt;
  };
  if (r.path == QLatin1String("app/service.json") && !r.cmd.isEmpty()) {
    if (auto a = fromRoute(cmds_, r.cmd)) return a;
  }
  return fromRoute(paths_, r.path);
}

void FakeService::onRequest(const httpd::Request& rq, const httpd::Responder& rs) {
  RecordedRequest r;
  r.path = rq.path;
  r.method = rq.method;
  r.contentType = rq.contentType();
  r.body = rq.body;
  r.form = rq.form;
  r.data = rq.form.value(QStringLiteral("data"));
  r.pkCode = rq.form.value(QStringLiteral("pkCode"));
  r.version = rq.form.value(QStringLiteral("version"));
  r.connectionId = rq.connectionId;
  if (!r.data.isEmpty()) {
    const QJsonDocument doc = QJsonDocument::fromJson(r.data.toUtf8());
    if (doc.isObject()) r.json = doc.object();
  }
  const QJsonValue cmd = r.json.value(QStringLiteral("cmd"));
  r.cmd = cmd.isDouble() ? QString::number(cmd.toDouble()) : cmd.toString();
  for (const httpd::Part& p : rq.parts) {
    if (p.hasFileName) r.parts.append(RecordedPart{p.name, p.fileName, p.contentType, p.data});
  }
  requests_.append(r);

  const std::optional<Answer> a = lookup(r);
  if (!a) {
    qWarning().noquote() << "FakeService: no answer scripted for" << r.path
                         << (r.cmd.isEmpty() ? QString() : QStringLiteral("cmd ") + r.cmd) << "-> 404";
    rs.send(404, QByteArray(), QByteArray());
  } else if (!a->holdTag().isEmpty()) {
    held_.append(Held{a->holdTag(), rs, *a});
  } else {
    deliver(rs, *a);
  }
  Q_EMIT requestReceived(r);
}

void FakeService::deliver(const httpd::Responder& rs, const Answer& a) {
  if (a.delayMs() > 0) {
    Answer now = a;
    now.delayed(0);
    QTimer::singleShot(a.delayMs(), this, [this, rs, now] { deliver(rs, now); });
    return;
  }
  if (a.isDrop()) {
    rs.drop();
  } else {
    rs.send(a.httpStatus(), a.contentType(), a.body());
  }
}

}  // namespace kvr::test
