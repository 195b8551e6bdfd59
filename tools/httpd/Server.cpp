/*
 * Accepts TCP connections and turns their bytes into requests for one handler, on an event loop
 * without threads. Each socket gets a connection object whose state machine consumes an input
 * buffer: head, then a sized or chunked body, then decoding of forms and dispatch. The handler
 * answers through a responder, which shares a slot holding a guarded pointer to the connection and
 * the request's sequence number. Answers may come late and in any order; they are parked by
 * sequence number and written strictly in request order. A parse error takes a sequence number
 * too, so its answer queues behind those still owed before the connection closes.
 */
#include "tools/httpd/Server.h"

#include <QMap>
#include <QTcpServer>
#include <QTcpSocket>
#include <exception>

namespace kvr::httpd {

// ---------------------------------------------------------------------------------------
// Request helpers

QByteArray Request::header(QByteArrayView name) const {
  // Repeated headers are not joined: the first in wire order is returned. An absent header and one
  // sent with an empty value look alike here, so use hasHeader() to tell them apart.
  for (const auto& [k, v] : headers) {
    if (QByteArrayView(k).compare(name, Qt::CaseInsensitive) == 0) return v;
  }
  return QByteArray();
}

bool Request::hasHeader(QByteArrayView name) const {
  for (const auto& h : headers) {
    if (QByteArrayView(h.first).compare(name, Qt::CaseInsensitive) == 0) return true;
  }
  return false;
}

// Cuts at the first ';', then trims and lower-cases: "Text/HTML ; charset=utf-8" becomes
// "text/html". Without a Content-Type the result is empty, so neither body decoder is chosen.
QByteArray Request::mimeType() const {
  QByteArray ct = contentType();
  const qsizetype semi = ct.indexOf(';');
  if (semi >= 0) ct.truncate(semi);
  return ct.trimmed().toLower();
}

QList<Part> Request::fileParts() const {
  QList<Part> out;
  for (const Part& p : parts) {
    if (p.hasFileName) out.append(p);
  }
  return out;
}

QByteArray reasonPhrase(int status) {
  switch (status) {
    case 100: return "Continue";
    case 200: return "OK";
    case 201: return "Created";
    case 204: return "No Content";
    case 301: return "Moved Permanently";
    case 302: return "Found";
    case 304: return "Not Modified";
    case 400: return "Bad Request";
    case 401: return "Unauthorized";
    case 403: return "Forbidden";
    case 404: return "Not Found";
    case 405: return "Method Not Allowed";
    case 408: return "Request Timeout";
    case 411: return "Length Required";
    case 413: return "Content Too Large";
    case 415: return "Unsupported Media Type";
    case 431: return "Request Header Fields Too Large";
    case 500: return "Internal Server Error";
    case 501: return "Not Implemented";
    case 502: return "Bad Gateway";
    case 503: return "Service Unavailable";
    case 504: return "Gateway Timeout";
    case 505: return "HTTP Version Not Supported";
    default: return "Unknown";
  }
}

// ---------------------------------------------------------------------------------------
// Connection

namespace detail {

// What is to happen when a request's turn comes: with drop set, the response is ignored and the
// connection is closed instead.
struct Outcome {
  bool drop = false;
  Response response;
};

// State shared by all Responder copies of one request. The QPointer turns null when the connection
// is destroyed, so a responder kept longer than that finds nothing to call.
struct Slot {
  QPointer<Connection> conn;
  int seq = 0;
  bool done = false;
  ~Slot();
};

}  // namespace detail

class Connection : public QObject {
 public:
  Connection(Server* server, QTcpSocket* socket, quint64 id)
      : QObject(server), server_(server), socket_(socket), id_(id) {
    // A socket from QTcpServer is a child of that server; reparenting ties its lifetime to this
    // object.
    socket_->setParent(this);
    QObject::connect(socket_, &QTcpSocket::readyRead, this, [this] { onReadyRead(); });
    QObject::connect(socket_, &QTcpSocket::disconnected, this, [this] { onDisconnected(); });
  }

  ~Connection() override {
    // The socket is a child and is destroyed only in ~QObject, after the members here are gone.
    // Cutting its signals first keeps a late disconnected from running a lambda on a
    // half-destroyed object.
    dying_ = true;
    QObject::disconnect(socket_, nullptr, this, nullptr);
  }

  bool isOpen() const {
    return !dying_ && !disconnected_ && socket_->state() == QAbstractSocket::ConnectedState;
  }

  // The answer for request `seq` is known: keep it and write what is due, in order.
  void complete(int seq, const detail::Outcome& outcome) {
    // Ignored once the connection is closing, or when this request already has an answer, written
    // or parked. If requests 0, 1 and 2 are open and 1 is answered first, it waits in ready_; the
    // answer to 0 then releases both, and flush() stops at 2.
    if (dying_ || closing_ || seq < nextToWrite_ || ready_.contains(seq)) return;
    ready_.insert(seq, outcome);
    flush();
  }

  // Closes at once, without waiting for buffered output. abort() may already have run
  // onDisconnected() through the signal; the explicit call covers a socket that emits nothing, so
  // that the server still forgets this connection.
  void abortNow() {
    closing_ = true;
    state_ = State::Stopped;
    in_.clear();
    socket_->abort();
    if (!disconnected_) onDisconnected();
  }

  // Starts reading whatever arrived before the handlers were connected.
  void start() {
    if (socket_->bytesAvailable() > 0) onReadyRead();
  }

 private:
  enum class State { Head, Body, ChunkSize, ChunkData, Trailers, Stopped };
  // What write() must know about a request. It is kept per sequence number because the answer may
  // come after cur_ has moved on to later requests.
  struct SeqInfo {
    bool keepAlive = true;
    bool head = false;
  };

  void onReadyRead() {
    if (closing_ || state_ == State::Stopped) {
      socket_->readAll();  // discard
      return;
    }
    in_.append(socket_->readAll());
    if (depth_ > 0) return;  // the loop below the current handler picks it up
    process();
  }

  // Runs the state machine until a step lacks bytes or the connection stops. One read can hold
  // several requests, and one request can span many reads; state_, cur_ and in_ carry the progress
  // between calls. Pipelined requests are dispatched without waiting for earlier answers.
  void process() {
    ++depth_;
    bool more = true;
    while (more && !closing_ && state_ != State::Stopped) {
      switch (state_) {
        case State::Head: more = parseHead(); break;
        case State::Body: more = readBody(); break;
        case State::ChunkSize: more = readChunkSize(); break;
        case State::ChunkData: more = readChunkData(); break;
        case State::Trailers: more = readTrailers(); break;
        case State::Stopped: more = false; break;
      }
    }
    --depth_;
    // A handler runs inside this loop and may spin an event loop of its own, in which the peer
    // disconnects. Deletion is therefore held back until the loop has unwound.
    if (depth_ == 0 && deletePending_) deleteLater();
  }

  // Returns true when it made progress and the loop should go on.
  bool parseHead() {
    qsizetype skip = 0;
    while (in_.mid(skip, 2) == "\r\n") skip += 2;  // stray empty lines before a request
    if (skip) in_.remove(0, skip);
    if (in_.isEmpty()) return false;
    const qsizetype end = in_.indexOf("\r\n\r\n");
    if (end < 0) {
      // Without this check a head that never ends would grow the buffer without bound; the next
      // check covers a head that arrives complete but too long.
      if (in_.size() > server_->maxHeaderBytes()) fail(431, "request head too large");
      return false;
    }
    if (end > server_->maxHeaderBytes()) return fail(431, "request head too large");
    const QByteArray head = in_.left(end);
    in_.remove(0, end + 4);

    QList<QByteArray> lines;
    for (qsizetype pos = 0;;) {
      const qsizetype nl = head.indexOf("\r\n", pos);
      if (nl < 0) {
        lines.append(head.mid(pos));
        break;
      }
      lines.append(head.mid(pos, nl - pos));
      pos = nl + 2;
    }

    cur_ = Request();
    curInfo_ = SeqInfo();
    // split() keeps empty fields, so a doubled space gives four of them and is refused, as is a
    // missing version.
    const QList<QByteArray> rl = lines.first().split(' ');
    if (rl.size() != 3 || rl[0].isEmpty() || rl[1].isEmpty()) return fail(400, "malformed request line");
    for (char c : rl[0]) {
      if (!((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '-' || c == '_'))
        return fail(400, "malformed method");
    }
    if (!rl[2].startsWith("HTTP/")) return fail(400, "malformed request line");
    if (rl[2] != "HTTP/1.1" && rl[2] != "HTTP/1.0") return fail(505, "only HTTP/1.0 and HTTP/1.1");
    cur_.method = rl[0];
    cur_.target = rl[1];
    cur_.httpVersion = rl[2];

    QByteArray target = rl[1];
    if (target.startsWith("http://") || target.startsWith("https://")) {  // absolute form
      const qsizetype slash = target.indexOf('/', target.indexOf("//") + 2);
      target = slash < 0 ? QByteArray("/") : target.mid(slash);
    }
    if (!target.startsWith('/') && target != "*") return fail(400, "malformed request target");
    QByteArray rawPath = target;
    const qsizetype q = rawPath.indexOf('?');
    if (q >= 0) {
      cur_.query = rawPath.mid(q + 1);
      rawPath.truncate(q);
    }
    const qsizetype hash = rawPath.indexOf('#');
    if (hash >= 0) rawPath.truncate(hash);
    // Decoding comes after the cuts at '?' and '#', so an escaped "%3F" stays part of the path
    // rather than starting a query.
    QString path = QString::fromUtf8(QByteArray::fromPercentEncoding(rawPath));
    while (path.startsWith(u'/')) path.remove(0, 1);
    cur_.path = path;

    for (qsizetype i = 1; i < lines.size(); ++i) {
      const QByteArray& l = lines[i];
      if (l.isEmpty()) continue;
      if (l.front() == ' ' || l.front() == '\t') return fail(400, "folded header line");
      const qsizetype colon = l.indexOf(':');
      if (colon <= 0) return fail(400, "malformed header line");
      const QByteArray name = l.left(colon);
      for (char c : name) {
        // This also refuses a space before the colon, as in "Host : x".
        if (c <= ' ' || c == 0x7f) return fail(400, "malformed header name");
      }
      cur_.headers.append({name, l.mid(colon + 1).trimmed()});
    }

    const QByteArray conn = cur_.header("connection").toLower();
    // HTTP/1.1 connections persist unless told to close; HTTP/1.0 ones close unless keep-alive is
    // requested.
    if (cur_.httpVersion == "HTTP/1.1") {
      curInfo_.keepAlive = !conn.contains("close");
    } else {
      curInfo_.keepAlive = conn.contains("keep-alive");
    }
    curInfo_.head = cur_.method == "HEAD";

    const bool hasLength = cur_.hasHeader("content-length");
    const bool hasTe = cur_.hasHeader("transfer-encoding");
    // The two headers are two ways to find the end of the body. If both were accepted they could
    // disagree on where the next request begins.
    if (hasTe) {
      if (hasLength) return fail(400, "both Content-Length and Transfer-Encoding");
      const QByteArray te = cur_.header("transfer-encoding").toLower();
      if (te.trimmed() != "chunked") return fail(501, "unsupported transfer encoding");
      maybeContinue();
      state_ = State::ChunkSize;
      return true;
    }
    qint64 length = 0;
    if (hasLength) {
      QByteArray first;
      for (const auto& [k, v] : cur_.headers) {
        if (k.compare("content-length", Qt::CaseInsensitive) != 0) continue;
        if (first.isNull()) first = v;
        // Repeats are accepted only when textually equal: "5" twice passes, "5" and "05" do not.
        if (v != first) return fail(400, "conflicting Content-Length");
      }
      // At most 18 digits stay below 10^18, which fits a qint64, so the conversion cannot
      // overflow.
      if (first.isEmpty() || first.size() > 18) return fail(400, "malformed Content-Length");
      for (char c : first) {
        if (c < '0' || c > '9') return fail(400, "malformed Content-Length");
      }
      length = first.toLongLong();
      // Checked on the announced length, before waiting for the body.
      if (length > server_->maxBodyBytes()) return fail(413, "request body too large");
    }
    if (length > 0) {
      remaining_ = length;
      maybeContinue();
      state_ = State::Body;
      return true;
    }
    finishRequest();
    return true;
  }

  // The current request has no sequence number yet, so nextToWrite_ == nextSeq_ means that every
  // earlier answer is written. Bytes already in in_ show that the client is not waiting for
  // permission.
  void maybeContinue() {
    // An interim answer may only go out when no earlier answer is still owed.
    if (cur_.header("expect").toLower() == "100-continue" && nextToWrite_ == nextSeq_ && in_.isEmpty())
      socket_->write("HTTP/1.1 100 Continue\r\n\r\n");
  }

  // Waits until the whole body is buffered; bytes beyond it belong to the next request and stay in
  // in_.
  bool readBody() {
    if (in_.size() < remaining_) return false;
    cur_.body = in_.left(remaining_);
    in_.remove(0, remaining_);
    remaining_ = 0;
    finishRequest();
    return true;
  }

  bool readChunkSize() {
    const qsizetype nl = in_.indexOf("\r\n");
    if (nl < 0) {
      if (in_.size() > 1024) return fail(400, "malformed chunk size");
      return false;
    }
    QByteArray line = in_.left(nl);
    in_.remove(0, nl + 2);
    const qsizetype semi = line.indexOf(';');
    // Chunk extensions are dropped: "1A;x=y" is read as hexadecimal 1A, a chunk of 26 bytes.
    if (semi >= 0) line.truncate(semi);
    line = line.trimmed();
    bool ok = false;
    // Fifteen hex digits stay below 2^60, so neither the conversion nor the sum with the body size
    // below can overflow.
    const qint64 size = line.size() <= 15 ? line.toLongLong(&ok, 16) : -1;
    if (!ok || size < 0) return fail(400, "malformed chunk size");
    if (size == 0) {
      trailerBytes_ = 0;
      state_ = State::Trailers;
      return true;
    }
    // The limit applies to the running total, since a chunked body does not announce its length.
    if (cur_.body.size() + size > server_->maxBodyBytes()) return fail(413, "request body too large");
    remaining_ = size;
    state_ = State::ChunkData;
    return true;
  }

  bool readChunkData() {
    // The CRLF after the data is awaited as well: a 5-byte chunk needs 7 bytes in the buffer.
    if (in_.size() < remaining_ + 2) return false;
    if (in_.mid(remaining_, 2) != "\r\n") return fail(400, "malformed chunk");
    cur_.body.append(in_.constData(), remaining_);
    in_.remove(0, remaining_ + 2);
    remaining_ = 0;
    state_ = State::ChunkSize;
    return true;
  }

  // Trailer fields are discarded, not added to the request's headers; an empty line ends the
  // request. Their total is held to the same limit as a head.
  bool readTrailers() {
    const qsizetype nl = in_.indexOf("\r\n");
    if (nl < 0) {
      if (in_.size() > server_->maxHeaderBytes()) return fail(431, "trailers too large");
      return false;
    }
    in_.remove(0, nl + 2);
    if (nl == 0) {
      finishRequest();
      return true;
    }
    trailerBytes_ += nl + 2;
    if (trailerBytes_ > server_->maxHeaderBytes()) return fail(431, "trailers too large");
    return true;
  }

  void finishRequest() {
    Request req = std::move(cur_);
    // Parser state is reset and info_ is filled before dispatch, because the handler may answer
    // immediately and flush() then takes the entry for this number.
    cur_ = Request();
    state_ = State::Head;
    const int seq = nextSeq_++;
    info_.insert(seq, curInfo_);
    req.sequence = seq;
    req.connectionId = id_;
    req.peerAddress = socket_->peerAddress();
    req.peerPort = socket_->peerPort();

    if (req.isFormUrlEncoded()) {
      req.form = decodeForm(req.body);
    } else if (req.isMultipart()) {
      const QByteArray boundary = multipartBoundary(req.contentType());
      QString why;
      if (boundary.isEmpty()) {
        failAt(seq, 400, "multipart body without a boundary");
        return;
      }
      if (!parseMultipart(req.body, boundary, &req.parts, &why)) {
        failAt(seq, 400, why.toUtf8());
        return;
      }
      for (const Part& p : req.parts) {
        // For repeated names the last text part wins in form, while parts keeps them all.
        if (!p.hasFileName) req.form.insert(p.name, QString::fromUtf8(p.data));
      }
    }

    auto slot = std::make_shared<detail::Slot>();
    slot->conn = this;
    slot->seq = seq;
    Responder responder(slot);
    // Leaves the responders as the slot's only owners. If the handler keeps no copy and gives no
    // answer, the slot dies when this method returns and its destructor answers 500.
    slot.reset();
    server_->dispatch(req, responder);
  }

  // Answers a malformed request with an error (after the answers owed before it) and
  // closes the connection. Returns false so that the parsing loop stops.
  bool fail(int status, const QByteArray& why) {
    const int seq = nextSeq_++;
    info_.insert(seq, SeqInfo{false, false});
    failAt(seq, status, why);
    return false;
  }

  void failAt(int seq, int status, const QByteArray& why) {
    // Clearing keepAlive makes flush() close the connection right after this answer. Parsing stops
    // now, but answers owed to earlier requests are still awaited and written.
    info_[seq].keepAlive = false;
    state_ = State::Stopped;
    in_.clear();
    complete(seq, detail::Outcome{false, Response::text(status, why + "\n")});
  }

  // Stops at the first gap in the sequence. A drop or an answer without keep-alive ends the
  // connection, and whatever is parked behind it is discarded.
  void flush() {
    while (!closing_ && ready_.contains(nextToWrite_)) {
      const detail::Outcome o = ready_.take(nextToWrite_);
      const SeqInfo info = info_.take(nextToWrite_);
      ++nextToWrite_;
      if (o.drop) {
        closeGracefully();
        return;
      }
      write(o.response, info);
      if (!info.keepAlive) {
        closeGracefully();
        return;
      }
    }
  }

  void write(const Response& r, const SeqInfo& info) {
    QByteArray head;
    head.reserve(256);
    head += "HTTP/1.1 " + QByteArray::number(r.status) + ' ' + reasonPhrase(r.status) + "\r\n";
    if (!r.contentType.isEmpty()) head += "Content-Type: " + r.contentType + "\r\n";
    const bool noBody = info.head || r.status == 204 || r.status == 304 || r.status < 200;
    // A HEAD answer announces the size the body would have but sends none: for a 12-byte body,
    // Content-Length is 12 and only the head goes out.
    head += "Content-Length: " + QByteArray::number(noBody && !info.head ? 0 : r.body.size()) + "\r\n";
    head += info.keepAlive ? "Connection: keep-alive\r\n" : "Connection: close\r\n";
    for (const auto& [k, v] : r.headers) {
      // These are set above or not supported. A Content-Type is skipped even when
      // Response::contentType is empty, so set it through that field.
      if (k.compare("content-length", Qt::CaseInsensitive) == 0 ||
          k.compare("connection", Qt::CaseInsensitive) == 0 ||
          k.compare("transfer-encoding", Qt::CaseInsensitive) == 0 ||
          k.compare("content-type", Qt::CaseInsensitive) == 0)
        continue;
      head += k + ": " + v + "\r\n";
    }
    head += "\r\n";
    socket_->write(head);
    if (!noBody && !r.body.isEmpty()) socket_->write(r.body);
  }

  void closeGracefully() {
    // Set before the socket call, because onDisconnected() may run inside it; from here on
    // complete() ignores late answers.
    closing_ = true;
    state_ = State::Stopped;
    in_.clear();
    ready_.clear();
    socket_->disconnectFromHost();  // sends what is buffered first; may emit disconnected now
  }

  void onDisconnected() {
    // Reached both by the signal and from abortNow(); the guard keeps the server from being told
    // twice and deletion from being scheduled twice.
    if (disconnected_) return;
    disconnected_ = true;
    closing_ = true;
    state_ = State::Stopped;
    in_.clear();
    ready_.clear();
    server_->forget(this);
    if (depth_ > 0) {
      deletePending_ = true;
    } else {
      deleteLater();
    }
  }

  Server* server_;
  QTcpSocket* socket_;
  quint64 id_;
  QByteArray in_;
  State state_ = State::Head;
  Request cur_;
  SeqInfo curInfo_;
  qint64 remaining_ = 0;
  qint64 trailerBytes_ = 0;
  int nextSeq_ = 0;
  int nextToWrite_ = 0;
  QMap<int, detail::Outcome> ready_;
  QMap<int, SeqInfo> info_;
  bool closing_ = false;
  bool disconnected_ = false;
  bool dying_ = false;
  int depth_ = 0;
  bool deletePending_ = false;
};

// Defined here because it needs the complete Connection type. It runs when the last Responder copy
// goes, and keeps an unanswered request from blocking the answers behind it.
detail::Slot::~Slot() {
  if (!done && conn) {
    conn->complete(seq, Outcome{false, Response::text(500, "the handler gave no answer\n")});
  }
}

// ---------------------------------------------------------------------------------------
// Responder

void Responder::send(const Response& response) const {
  // done is set before the connection is called, so a nested or later call on any copy does
  // nothing. A default-constructed Responder has no slot and ignores the call.
  if (!slot_ || slot_->done) return;
  slot_->done = true;
  if (slot_->conn) slot_->conn->complete(slot_->seq, detail::Outcome{false, response});
}

void Responder::send(int status, const QByteArray& contentType, const QByteArray& body) const {
  send(Response::make(status, contentType, body));
}

void Responder::drop() const {
  if (!slot_ || slot_->done) return;
  slot_->done = true;
  if (slot_->conn) slot_->conn->complete(slot_->seq, detail::Outcome{true, Response()});
}

bool Responder::isPending() const { return slot_ && !slot_->done; }

bool Responder::isConnected() const { return slot_ && slot_->conn && slot_->conn->isOpen(); }

// ---------------------------------------------------------------------------------------
// Server

Server::Server(QObject* parent) : QObject(parent), tcp_(new QTcpServer(this)) {
  connect(tcp_, &QTcpServer::newConnection, this, &Server::onNewConnection);
}

Server::~Server() {
  // Destroys the handler while the connections still exist, so responders it owns can still reach
  // them.
  handler_ = nullptr;
  close();
}

void Server::setHandler(Handler handler) { handler_ = std::move(handler); }

bool Server::listen(const QHostAddress& address, quint16 port) {
  return tcp_->listen(address, port);
}

void Server::close() {
  tcp_->close();
  // Iterates over a copy, since each abortNow() calls forget(), which removes the connection from
  // connections_.
  const QSet<Connection*> all = connections_;
  for (Connection* c : all) c->abortNow();
  connections_.clear();
}

bool Server::isListening() const { return tcp_->isListening(); }
quint16 Server::port() const { return tcp_->serverPort(); }
QHostAddress Server::address() const { return tcp_->serverAddress(); }
QString Server::errorString() const { return tcp_->errorString(); }
int Server::connectionCount() const { return int(connections_.size()); }

void Server::onNewConnection() {
  while (QTcpSocket* s = tcp_->nextPendingConnection()) {
    auto* c = new Connection(this, s, nextConnectionId_++);
    connections_.insert(c);
    Q_EMIT connectionOpened();
    // Started after the signal, so connectionOpened precedes the connection's first request.
    // Should a slot close the server, c is still valid here because its deletion is deferred.
    c->start();
  }
}

void Server::dispatch(const Request& request, const Responder& responder) {
  if (!handler_) {
    responder.send(Response::text(404, "no handler\n"));
    return;
  }
  try {
    handler_(request, responder);
  } catch (const std::exception& e) {
    // If the handler had answered before throwing, this does nothing; otherwise it settles the
    // request, and a copy the handler kept can no longer answer.
    responder.send(Response::text(500, QByteArray("handler failed: ") + e.what() + "\n"));
  } catch (...) {
    responder.send(Response::text(500, "handler failed\n"));
  }
}

void Server::forget(Connection* c) {
  // connectionClosed is emitted only if the connection was still registered.
  if (connections_.remove(c)) Q_EMIT connectionClosed();
}

}  // namespace kvr::httpd
