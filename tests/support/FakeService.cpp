/*
 * Plays the server in tests: HTTP requests arrive on server threads, and the answers are chosen on
 * the fake's own thread from what the test has scripted. A server thread registers a Pending,
 * posts the request to onRequest and blocks until the Pending is decided. onRequest records the
 * request, looks up its answer and delivers it at once, after a delay, or when the test releases
 * its tag. Scripts, recorded requests and held answers belong to the fake's thread and have no
 * lock; what crosses threads sits in Pending and Shared, each with its own mutex. That thread must
 * run its event loop, or requests stay unanswered.
 */
#include "FakeService.h"

#include <QEventLoop>
#include <QJsonArray>
#include <QJsonDocument>
#include <QTimer>
#include <QtDebug>
#include <algorithm>
#include <condition_variable>
#include <mutex>
#include <set>
#include <thread>

#include "tools/server/LocalServer.h"

namespace kvr::test {

namespace {

// QJsonDocument takes an object or an array at its top, so other values need the detour at the
// end.
QByteArray jsonText(const QJsonValue& v) {
    if (v.isObject())
        return QJsonDocument(v.toObject()).toJson(QJsonDocument::Compact);
    if (v.isArray())
        return QJsonDocument(v.toArray()).toJson(QJsonDocument::Compact);
    // A scalar: write it inside an array and take the brackets off.
    const QByteArray a = QJsonDocument(QJsonArray{v}).toJson(QJsonDocument::Compact);
    // 7 is written as [7], and dropping the first and last byte leaves 7.
    return a.mid(1, a.size() - 2);
}

// The outcome is in state: ok writes 1, fail 0 and expired -1. The HTTP status is a separate
// matter, set by raw and status.
QByteArray envelope(int state, const QString& msg, const QJsonValue& data) {
    QJsonObject o;
    o.insert("state", state);
    o.insert("msg", msg);
    o.insert("data", data);
    return QJsonDocument(o).toJson(QJsonDocument::Compact);
}

// The body of Answer::generated: {"state":1,"msg":"操作成功","data":{"list":[0,0,...,0]}},
// padded with one space when needed, so that it has exactly size bytes; byte by byte.
class GeneratedJson {
public:
    // A size too small is raised to head, tail and one byte more, so the list has at least one 0.
    // The head takes 48 bytes and the tail 3, so the smallest body is 52.
    explicit GeneratedJson(qint64 size)
        : head_(QByteArrayLiteral("{\"state\":1,\"msg\":\"") + QStringLiteral("操作成功").toUtf8()
                + QByteArrayLiteral("\",\"data\":{\"list\":[")),
          tail_("]}}"), size_(std::max<qint64>(size, head_.size() + tail_.size() + 1)) {}

    // May be more than was asked for, so callers take the length from here.
    qint64 size() const { return size_; }

    // Each byte follows from its position alone, so any stretch can be made without the ones
    // before it, and the whole body is never in memory.
    void fill(char* out, qint64 offset, qint64 n) const {
        const qint64 listStart = head_.size();
        const qint64 listEnd = size_ - tail_.size();
        // A size of 54 leaves 3 bytes for the list, "0,0". A size of 53 leaves 2, which cannot be
        // zeros and commas alone, so a space goes first.
        const bool pad = (listEnd - listStart) % 2 == 0; // "0,0,...,0" has an odd length
        for (qint64 i = offset; i < offset + n; ++i) {
            if (i < listStart) {
                *out++ = head_[i];
            } else if (i >= listEnd) {
                *out++ = tail_[i - listEnd];
            } else {
                // The position in the row of zeros and commas. With padding the first byte gets -1
                // and becomes the space; after that even positions are 0 and odd ones commas.
                const qint64 j = i - listStart - (pad ? 1 : 0);
                *out++ = j < 0 ? ' ' : (j % 2 == 0 ? '0' : ',');
            }
        }
    }

private:
    // Declared before size_, whose start value is computed from both lengths.
    QByteArray head_, tail_;
    qint64 size_;
};

} // namespace

// Where one server thread and the fake's thread meet over a single request. It is held by
// shared_ptr on both sides, so it lasts until the slower one is done with it.
struct FakeService::Pending {
    std::mutex mutex;
    std::condition_variable decidedCv;
    bool decided = false;
    bool written = false;         // the answer is on the wire (or the connection is gone)
    std::optional<Answer> answer; // none: close the connection without an answer

    // The first decision stands. A timer or a release that comes after the destructor has decided
    // changes nothing.
    void decide(std::optional<Answer> a) {
        {
            std::lock_guard<std::mutex> lock(mutex);
            if (decided)
                return;
            decided = true;
            answer = std::move(a);
        }
        // Threads waiting for decided and for written share this condition, so all are woken and
        // each checks its own flag.
        decidedCv.notify_all();
    }

    void markWritten() {
        {
            std::lock_guard<std::mutex> lock(mutex);
            written = true;
        }
        decidedCv.notify_all();
    }

    // The predicate keeps the wake-up from decide from ending the wait too early. When the time
    // runs out it simply returns, and the caller goes on.
    void waitWritten(int ms) {
        std::unique_lock<std::mutex> lock(mutex);
        decidedCv.wait_for(lock, std::chrono::milliseconds(ms), [this] { return written; });
    }
};

// The handler holds its own reference, so a server thread can lock this without going through the
// fake.
struct FakeService::Shared {
    std::mutex mutex;
    // Atomic because respond reads it between pieces without taking the mutex.
    std::atomic<bool> stopping{false};
    std::set<std::shared_ptr<Pending>> waiting; // answers the server threads wait for
};

// ---------------------------------------------------------------------------------------
// Answer

Answer Answer::ok(const QJsonValue& data, const QString& msg) {
    return raw(envelope(1, msg, data));
}

Answer Answer::fail(const QString& msg, const QJsonValue& data) {
    return raw(envelope(0, msg, data));
}

Answer Answer::expired(const QString& msg) {
    return raw(envelope(-1, msg, QJsonValue::Null));
}

Answer Answer::json(const QJsonValue& whole) {
    return raw(jsonText(whole));
}

// The other factories with a fixed body or status are built on this one.
Answer Answer::raw(const QByteArray& body, const QByteArray& contentType, int status) {
    Answer a;
    a.body_ = body;
    a.contentType_ = contentType;
    a.status_ = status;
    return a;
}

// With neither body nor type, respond sets no content, so the status goes out alone.
Answer Answer::status(int httpStatus) {
    return raw(QByteArray(), QByteArray(), httpStatus);
}

Answer Answer::drop() {
    Answer a;
    a.drop_ = true;
    return a;
}

Answer Answer::redirect(int httpStatus, const QString& location) {
    Answer a = raw(QByteArray(), QByteArray(), httpStatus);
    a.location_ = location;
    return a;
}

// Stores the corrected size, which is never 0, because respond takes 0 to mean that the body is
// not generated.
Answer Answer::generated(qint64 bytes) {
    Answer a;
    a.generatedBytes_ = GeneratedJson(bytes).size();
    return a;
}

// At least 1, because 0 is how respond knows an answer that is not dripped.
Answer& Answer::dripped(int bytes, int ms) {
    dripBytes_ = std::max(1, bytes);
    dripMs_ = ms;
    return *this;
}

Answer& Answer::delayed(int ms) {
    delayMs_ = ms;
    return *this;
}

// Changes this answer and returns it, so calls can be chained. An empty tag means not held, which
// release uses to let an answer through.
Answer& Answer::held(const QString& tag) {
    holdTag_ = tag;
    return *this;
}

// ---------------------------------------------------------------------------------------
// FakeService

namespace {

RecordedRequest recorded(const http::Request& rq) {
    RecordedRequest r;
    r.path = rq.path;
    r.method = rq.method;
    r.contentType = rq.contentType;
    r.body = rq.body;
    r.form = rq.form;
    r.data = rq.form.value(QStringLiteral("data"));
    r.pkCode = rq.form.value(QStringLiteral("pkCode"));
    r.version = rq.form.value(QStringLiteral("version"));
    r.connectionId = rq.connectionId;
    // If data is missing or is not a JSON object, json stays empty and so does cmd, and the
    // request can then be matched by its path alone.
    if (!r.data.isEmpty()) {
        const QJsonDocument doc = QJsonDocument::fromJson(r.data.toUtf8());
        if (doc.isObject())
            r.json = doc.object();
    }
    const QJsonValue cmd = r.json.value(QStringLiteral("cmd"));
    // A command sent as the number 60002 is found under the same key as the text "60002".
    r.cmd = cmd.isDouble() ? QString::number(cmd.toDouble()) : cmd.toString();
    for (const http::FilePart& p : rq.files)
        r.parts.append(RecordedPart{p.name, p.fileName, p.contentType, p.data});
    return r;
}

// Writes the answer on the server thread; a dripped or generated body through a content
// provider that gives up when the fake stops.
void respond(const Answer& a, httplib::Response& rs, const std::atomic<bool>& stopping) {
    if (a.isDrop()) {
        http::LocalServer::dropCurrentConnection();
        return;
    }
    rs.status = a.httpStatus();
    if (!a.location().isEmpty())
        rs.set_header("Location", a.location().toStdString());
    const std::string type = a.contentType().toStdString();
    // An ordinary body is handed over whole; the provider below is for bodies that go out in
    // pieces.
    if (a.generatedBytes() == 0 && a.dripBytes() == 0) {
        if (!a.body().isEmpty() || !type.empty())
            rs.set_content(a.body().constData(), size_t(a.body().size()), type);
        return;
    }
    // The provider runs after this function has returned, so it needs its own copies of body, size
    // and pause. Just stopping is taken by reference, and it lives in Shared, which the handler
    // holds.
    const QByteArray body = a.body();
    const GeneratedJson generated(a.generatedBytes());
    // Asked of the answer and not of generated, whose size is never 0, not even for a body that is
    // merely dripped.
    const bool isGenerated = a.generatedBytes() > 0;
    const size_t size = isGenerated ? size_t(generated.size()) : size_t(body.size());
    // A generated body without a drip goes out in pieces of 256 KiB, so it too is made bit by bit.
    const size_t piece = a.dripBytes() > 0 ? size_t(a.dripBytes()) : size_t(256 * 1024);
    const int pauseMs = a.dripMs();
    rs.set_content_provider(size, isGenerated ? "application/json" : type,
                            [=, &stopping](size_t offset, size_t length, httplib::DataSink& sink) {
                                // The pause is slept in steps of 5 ms so that the end of the fake
                                // cuts it short. A pause of 12 ms takes three steps, 15 ms.
                                for (int waited = 0; waited < pauseMs && !stopping; waited += 5)
                                    std::this_thread::sleep_for(std::chrono::milliseconds(5));
                                // Returning false makes the server give up the transfer, which
                                // lets the destructor finish.
                                if (stopping)
                                    return false;
                                // The last piece takes what is left: 10 bytes dripped by 4 go out
                                // as 4, 4 and 2.
                                const size_t n = std::min(length, piece);
                                if (isGenerated) {
                                    std::string chunk(n, '\0');
                                    generated.fill(chunk.data(), qint64(offset), qint64(n));
                                    return sink.write(chunk.data(), n);
                                }
                                return sink.write(body.constData() + offset, n);
                            });
}

// Set wide so that a test meets the scripted answers and not the limits of the server.
http::Limits fakeLimits() {
    http::Limits l;
    l.maxBodyBytes = 256 * 1024 * 1024;
    l.maxConnections = 64;
    l.readTimeoutMs = 60000;
    l.idleTimeoutMs = 600000; // the client's idle connections stay usable for a whole test
    l.requestsPerConnection = 1000000;
    return l;
}

} // namespace

FakeService::FakeService(QObject* parent) : FakeService(QStringLiteral("127.0.0.1"), parent) {}

FakeService::FakeService(const QString& host, QObject* parent)
    : QObject(parent), host_(host), shared_(std::make_shared<Shared>()),
      server_(std::make_unique<http::LocalServer>(fakeLimits())) {
    qRegisterMetaType<kvr::test::RecordedRequest>();
    // Runs on a server thread. It touches the fake itself just to post to it, and does that under
    // the shared lock.
    server_->handleAll([shared = shared_, self = this](const http::Request& rq, httplib::Response& rs) {
        const RecordedRequest r = recorded(rq);
        auto pending = std::make_shared<Pending>();
        // Registered before any way out of the handler, so a thread in waitWritten also learns of
        // a dropped connection.
        http::LocalServer::whenAnswered([pending] { pending->markWritten(); });
        {
            std::lock_guard<std::mutex> lock(shared->mutex);
            // Past this point in the destructor nobody would decide a new request, so it is turned
            // away instead of waiting.
            if (shared->stopping) {
                http::LocalServer::dropCurrentConnection();
                return;
            }
            shared->waiting.insert(pending);
            // Posted while holding the lock: the destructor takes it before the fake goes away.
            QMetaObject::invokeMethod(
                self, [self, r, pending] { self->onRequest(r, pending); }, Qt::QueuedConnection);
        }
        std::optional<Answer> a;
        {
            std::unique_lock<std::mutex> lock(pending->mutex);
            // There is no time limit: the wait ends through deliver, at once or after a timer or
            // release, or through the destructor.
            pending->decidedCv.wait(lock, [&] { return pending->decided; });
            a = pending->answer;
        }
        {
            std::lock_guard<std::mutex> lock(shared->mutex);
            // The pending lock is given up before this one is taken. The destructor takes them the
            // other way round, shared first, so holding both here could lock up.
            shared->waiting.erase(pending);
        }
        if (!a) {
            http::LocalServer::dropCurrentConnection();
            return;
        }
        respond(*a, rs, shared->stopping);
    });
    // Port 0 lets the system pick a free one, so several fakes can run side by side; baseUrl asks
    // the server which it was.
    if (!server_->start(host.toStdString(), 0))
        qFatal("FakeService: cannot listen on %s", qPrintable(host));
}

// The waiting threads are freed before the server is closed, because they would otherwise still be
// blocked on their decisions. Undecided requests end as dropped connections.
FakeService::~FakeService() {
    {
        std::lock_guard<std::mutex> lock(shared_->mutex);
        shared_->stopping = true;
        for (const auto& p : shared_->waiting)
            p->decide(std::nullopt);
    }
    server_->close();
    // These requests were in the waiting set too, so they have been decided already and can just
    // be forgotten.
    held_.clear();
}

QString FakeService::baseUrl() const {
    return QStringLiteral("http://%1:%2/").arg(host_).arg(server_->port());
}

quint16 FakeService::port() const {
    return quint16(server_->port());
}

// Keys carry no leading slash, like the paths of the recorded requests, so "/app/x" and "app/x"
// name the same route.
QString FakeService::normPath(const QString& path) {
    QString p = path;
    while (p.startsWith(u'/'))
        p.remove(0, 1);
    return p;
}

// A fixed answer is kept as a script that always returns it. It replaces the standing one and
// leaves the queue as it is.
void FakeService::answer(const QString& path, const Answer& a) {
    paths_[normPath(path)].standing = [a](const RecordedRequest&) { return a; };
}

void FakeService::answer(const QString& path, Script script) {
    paths_[normPath(path)].standing = std::move(script);
}

void FakeService::answerCmd(const QString& cmd, const Answer& a) {
    cmds_[cmd].standing = [a](const RecordedRequest&) { return a; };
}

void FakeService::answerCmd(const QString& cmd, Script script) {
    cmds_[cmd].standing = std::move(script);
}

// Queued answers are used up one for each request, in order, before the standing one has its turn.
void FakeService::queue(const QString& path, const Answer& a) {
    paths_[normPath(path)].queue.append(a);
}

void FakeService::queueCmd(const QString& cmd, const Answer& a) {
    cmds_[cmd].queue.append(a);
}

// Held answers and recorded requests are not touched, so a held answer can still be released
// afterwards.
void FakeService::clearScripts() {
    paths_.clear();
    cmds_.clear();
}

// Returns how many answers were let go, 0 for a tag nobody holds, so a test can check that its
// request had come.
int FakeService::release(const QString& tag) {
    QList<Held> now;
    for (qsizetype i = 0; i < held_.size();) {
        if (held_[i].tag == tag) {
            // Taking an entry moves the next one to the same index, so i goes on just when nothing
            // was taken.
            now.append(held_.takeAt(i));
        } else {
            ++i;
        }
    }
    for (Held& h : now) {
        Answer a = h.answer;
        // The tag has done its work. A delay stays, and counts from the release.
        a.held(QString());
        deliver(h.pending, a);
    }
    return int(now.size());
}

int FakeService::heldCount(const QString& tag) const {
    // An empty tag asks for the number of all held answers.
    if (tag.isEmpty())
        return int(held_.size());
    int n = 0;
    for (const Held& h : held_)
        n += h.tag == tag ? 1 : 0;
    return n;
}

QList<RecordedRequest> FakeService::requests() const {
    return requests_;
}

QList<RecordedRequest> FakeService::requestsTo(const QString& path) const {
    const QString p = normPath(path);
    QList<RecordedRequest> out;
    for (const RecordedRequest& r : requests_) {
        if (r.path == p)
            out.append(r);
    }
    return out;
}

QList<RecordedRequest> FakeService::commands(const QString& cmd) const {
    QList<RecordedRequest> out;
    for (const RecordedRequest& r : requests_) {
        // The same cmd sent to another path does not count, just as lookup would not use its
        // command script.
        if (r.path == QLatin1String("app/service.json") && r.cmd == cmd)
            out.append(r);
    }
    return out;
}

RecordedRequest FakeService::last() const {
    return requests_.isEmpty() ? RecordedRequest() : requests_.last();
}

int FakeService::count() const {
    return int(requests_.size());
}

void FakeService::clearRequests() {
    requests_.clear();
}

bool FakeService::waitForCount(int n, int timeoutMs) {
    // Checked first because no signal follows for requests that have already come. The count
    // starts at the last clearRequests, not at this call.
    if (count() >= n)
        return true;
    QEventLoop loop;
    QTimer timer;
    timer.setSingleShot(true);
    connect(&timer, &QTimer::timeout, &loop, &QEventLoop::quit);
    const auto c = connect(this, &FakeService::requestReceived, &loop, [&] {
        if (count() >= n)
            loop.quit();
    });
    timer.start(timeoutMs);
    // Running the loop here is also what lets onRequest handle new requests.
    loop.exec();
    disconnect(c);
    // Counted again, because the loop ends in the same way on success and on time-out.
    return count() >= n;
}

// The order is the queue of the command, its standing script, then the queue and the standing
// script of the path.
std::optional<Answer> FakeService::lookup(const RecordedRequest& r) {
    auto fromRoute = [&r](QHash<QString, Route>& table, const QString& key) -> std::optional<Answer> {
        auto it = table.find(key);
        if (it == table.end())
            return std::nullopt;
        if (!it->queue.isEmpty())
            return it->queue.takeFirst();
        if (it->standing) {
            const Script s = *it->standing; // a copy: the script may change the scripts
            return s(r);
        }
        return std::nullopt;
    };
    if (r.path == QLatin1String("app/service.json") && !r.cmd.isEmpty()) {
        // A command whose queue is used up and which has no standing script falls through to the
        // path.
        if (auto a = fromRoute(cmds_, r.cmd))
            return a;
    }
    return fromRoute(paths_, r.path);
}

void FakeService::onRequest(const RecordedRequest& r, const std::shared_ptr<Pending>& pending) {
    // Recorded before the lookup, so a script that asks the fake for its requests finds the
    // current one among them.
    requests_.append(r);
    std::optional<Answer> a = lookup(r);
    if (!a) {
        qWarning().noquote() << "FakeService: no answer scripted for" << r.path
                             << (r.cmd.isEmpty() ? QString() : QStringLiteral("cmd ") + r.cmd) << "-> 404";
        // A missing script fails visibly and at once; without an answer the client would be left
        // waiting.
        a = Answer::status(404);
    }
    if (!a->holdTag().isEmpty()) {
        // The server thread stays blocked on this Pending until release or the destructor decides
        // it.
        held_.append(Held{a->holdTag(), pending, *a});
    } else {
        deliver(pending, *a);
        // As with a server on this thread: once a request is seen, its immediate answer is on
        // the wire, so a test that waited for the request only has to let the client read it.
        // Small answers only: a large one waits for the client, which runs on this thread.
        if (a->delayMs() == 0 && a->dripBytes() == 0 && a->generatedBytes() == 0 && a->body().size() <= 64 * 1024)
            pending->waitWritten(2000);
    }
    // Sent last, so that whoever waits for the request finds it recorded and already delivered or
    // held.
    Q_EMIT requestReceived(r);
}

void FakeService::deliver(const std::shared_ptr<Pending>& pending, const Answer& a) {
    if (a.delayMs() > 0) {
        Answer now = a;
        now.delayed(0);
        // The timer belongs to the fake and ends with it; the destructor then decides the request
        // instead.
        QTimer::singleShot(a.delayMs(), this, [pending, now] { pending->decide(now); });
        return;
    }
    pending->decide(a);
}

} // namespace kvr::test
