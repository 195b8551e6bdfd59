// A scriptable fake of the rental service's HTTP server, for tests.
//
// One real HTTP server (cpp-httplib) per instance on 127.0.0.1, or another loopback address
// given to the constructor, with an ephemeral port. Every request is recorded (in arrival
// order) and answered from the scripts:
//
//   kvr::test::FakeService fake;
//   client.setBaseUrl(fake.baseUrl());
//   fake.answerCmd("10005", Answer::ok(QJsonObject{{"member", member}}));
//   fake.queue("auth/login.json", Answer::fail("用户名或密码错误"));   // first login fails,
//   fake.answer("auth/login.json", Answer::ok(session));                // the later ones succeed
//   fake.answerCmd("60001", Answer::ok(list).held("slow"));             // answered on release
//   ... drive the client ...
//   fake.release("slow");
//   EXPECT_EQ(fake.commands("10005").size(), 1);
//   EXPECT_EQ(fake.commands("10005").first().json["memberSysId"], "42");
//
// Lookup for a request to "app/service.json" with command C: the queue of C, then the
// standing answer of C, then the queue and the standing answer of the path. Any other path:
// its queue, then its standing answer. A request that nothing answers gets HTTP 404 with an
// empty body (the client sees a network failure) and is still recorded; a warning names it.
//
// Threads: the server reads requests on threads of its own. Each request is handed to the
// thread that created the fake (the test's main thread), which records it, runs the
// scripts, emits requestReceived and decides the answer; the server thread waits for that
// decision and then writes the answer. So scripts, recordings and the signal all live on
// the main thread and need no locking, and nothing is answered while the main thread does
// not run its event loop (the Ui waits and waitForCount run it). A small answer given at
// once is on the wire when its request shows in requests(), as with a server on the test's
// own thread. Held and delayed answers
// are decided later on the main thread (release(), a timer). The destructor drops every
// answer not yet sent (held, delayed, or not yet seen by the main thread), so it never
// waits for a release.
//
// Note on Answer::drop(): Qt's QNetworkAccessManager may re-send a request whose connection
// was closed before any answer arrived (seen: once on a fresh connection, not at all on a
// connection that already used up its retries), so a dropped request may be recorded more
// than once, and a one-shot queue(..., drop()) may be followed by a re-sent request that the
// next answer serves. Use a standing drop when the client must see the failure, and count
// the requests of a dropped command with >= 1.
#pragma once

#include <QHash>
#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QMap>
#include <QObject>
#include <QString>
#include <functional>
#include <memory>
#include <optional>

namespace kvr::http {
class LocalServer;
}

namespace kvr::test {

struct RecordedPart {
    QString name, fileName, contentType;
    QByteArray data;
};

struct RecordedRequest {
    QString path;                  // without leading slash, e.g. "app/service.json"
    QByteArray method;             // "POST"
    QByteArray contentType;        // the Content-Type header as sent
    QByteArray body;               // the raw body (empty for a multipart form: see form, parts)
    QMap<QString, QString> form;   // urlencoded fields, or multipart text parts (those without filename)
    QString data, pkCode, version; // the three fields ("" when absent; form.contains tells)
    QJsonObject json;              // parsed `data` (empty if empty, invalid or not an object)
    QString cmd;                   // json["cmd"] as text ("" when absent)
    QList<RecordedPart> parts;     // multipart file parts in wire order
    quint64 connectionId = 0;      // requests of one connection share it
};

// What the fake answers. A value type: the static makers build one, delayed() and held()
// refine it in place (Answer::ok(x).delayed(200)).
class Answer {
public:
    // {"state":1,"msg":msg,"data":data}
    static Answer ok(const QJsonValue& data = QJsonObject(), const QString& msg = QStringLiteral("操作成功"));
    // {"state":0,"msg":msg,"data":data}
    static Answer fail(const QString& msg, const QJsonValue& data = QJsonValue::Null);
    // {"state":-1,"msg":msg,"data":null}
    static Answer expired(const QString& msg = QStringLiteral("登录超时，请重新登录"));
    // Any JSON value as the whole body (object, array, string, number, bool, null).
    static Answer json(const QJsonValue& whole);
    static Answer raw(const QByteArray& body, const QByteArray& contentType = "application/json", int status = 200);
    // That HTTP status with an empty body (e.g. 500).
    static Answer status(int httpStatus);
    // Close the connection without answering.
    static Answer drop();
    // An HTTP redirect (301, 302, 307, 308) to location, with an empty body.
    static Answer redirect(int httpStatus, const QString& location);
    // A successful JSON answer of exactly `bytes` bytes (at least about 60):
    // {"state":1,...,"data":{"list":[0,0,...]}}, made while it is sent, so a test can send
    // an oversized answer without building it.
    static Answer generated(qint64 bytes);

    // Answer after ms milliseconds (counted from arrival, or from release() when also held).
    Answer& delayed(int ms);
    // Answer only when release(tag) is called.
    Answer& held(const QString& tag);
    // Send the body in pieces of `bytes` with a pause of ms milliseconds before each (slow drip).
    Answer& dripped(int bytes, int ms);

    int httpStatus() const { return status_; }
    QByteArray body() const { return body_; }
    QByteArray contentType() const { return contentType_; }
    bool isDrop() const { return drop_; }
    int delayMs() const { return delayMs_; }
    QString holdTag() const { return holdTag_; }
    QString location() const { return location_; }
    qint64 generatedBytes() const { return generatedBytes_; } // 0: the body is body()
    int dripBytes() const { return dripBytes_; }              // 0: sent at once
    int dripMs() const { return dripMs_; }

private:
    int status_ = 200;
    QByteArray body_;
    QByteArray contentType_ = "application/json";
    bool drop_ = false;
    int delayMs_ = 0;
    QString holdTag_;
    QString location_;
    qint64 generatedBytes_ = 0;
    int dripBytes_ = 0;
    int dripMs_ = 0;
};

class FakeService : public QObject {
    Q_OBJECT
public:
    using Script = std::function<Answer(const RecordedRequest&)>;

    explicit FakeService(QObject* parent = nullptr); // listens on 127.0.0.1 at once
    // Listens on another loopback address (e.g. "127.0.0.2": "another host" for a test).
    explicit FakeService(const QString& host, QObject* parent = nullptr);
    ~FakeService() override;

    QString baseUrl() const; // "http://HOST:PORT/"
    quint16 port() const;

    // Standing answers (replace the earlier standing answer of the same path or command).
    void answer(const QString& path, const Answer& answer);
    void answer(const QString& path, Script script);
    void answerCmd(const QString& cmd, const Answer& answer);
    void answerCmd(const QString& cmd, Script script);
    // One-shot answers, used in order before the standing one.
    void queue(const QString& path, const Answer& answer);
    void queueCmd(const QString& cmd, const Answer& answer);
    // Forgets every script (standing and queued); recordings and held answers stay.
    void clearScripts();

    // Sends every held answer with that tag, in the order they were held. Returns how many.
    int release(const QString& tag);
    // Held answers waiting, with that tag or (empty tag) all.
    int heldCount(const QString& tag = QString()) const;

    QList<RecordedRequest> requests() const; // all, in arrival order
    QList<RecordedRequest> requestsTo(const QString& path) const;
    QList<RecordedRequest> commands(const QString& cmd) const;
    RecordedRequest last() const; // the latest request (empty when none)
    int count() const;
    void clearRequests();

    // Runs the event loop until at least n requests were recorded in all; false on time-out.
    bool waitForCount(int n, int timeoutMs = 5000);

Q_SIGNALS:
    void requestReceived(const kvr::test::RecordedRequest& request);

private:
    struct Pending; // one request's answer, decided on the main thread, awaited by the server
    struct Shared;  // what the server threads and the main thread share
    struct Route {
        QList<Answer> queue;
        std::optional<Script> standing;
    };
    struct Held {
        QString tag;
        std::shared_ptr<Pending> pending;
        Answer answer;
    };

    void onRequest(const RecordedRequest& r, const std::shared_ptr<Pending>& pending);
    std::optional<Answer> lookup(const RecordedRequest& r);
    void deliver(const std::shared_ptr<Pending>& pending, const Answer& answer);
    static QString normPath(const QString& path);

    QString host_;
    std::shared_ptr<Shared> shared_;
    std::unique_ptr<http::LocalServer> server_;
    QHash<QString, Route> paths_;
    QHash<QString, Route> cmds_;
    QList<RecordedRequest> requests_;
    QList<Held> held_;
};

} // namespace kvr::test

Q_DECLARE_METATYPE(kvr::test::RecordedRequest)
