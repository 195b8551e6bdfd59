// A small HTTP/1.1 server on QTcpServer for the tools and the tests.
//
// Runs on the thread that owns it (the Qt main thread in practice): event-driven, no
// threads, no blocking waits. It understands keep-alive (several requests per connection,
// answered in order per connection, also when pipelined), Content-Length and chunked
// bodies, and decodes form-urlencoded and multipart/form-data bodies (Request.form, .parts).
// Malformed input is answered with 400 (431 for too large a head, 413 for too large a body)
// and the connection is closed; the handler never sees it.
//
//   kvr::httpd::Server server;
//   server.setHandler([](const kvr::httpd::Request& req, kvr::httpd::Responder r) {
//     r.send(200, "application/json", R"({"state":1})");   // now, or keep r and answer later
//   });
//   server.listen(QHostAddress::LocalHost, 0);
#pragma once

#include <QHostAddress>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <functional>
#include <memory>

#include "tools/httpd/Form.h"
#include "tools/httpd/Message.h"

class QTcpServer;

namespace kvr::httpd {

class Connection;
namespace detail {
struct Slot;
}

// The answer channel of one request. Copyable; all copies share one slot, so only the
// first send() or drop() counts. It may be kept and used later (held or delayed answers):
// when the connection is gone by then, the call does nothing. When the last copy is
// destroyed without an answer, the request is answered 500 so that the connection does
// not stall.
class Responder {
 public:
  Responder() = default;
  void send(const Response& response) const;
  void send(int status, const QByteArray& contentType, const QByteArray& body) const;
  // Closes the connection without answering this request. Answers to earlier requests of
  // the same connection are still written first; later requests of it are lost.
  void drop() const;
  // True until send() or drop() was called.
  bool isPending() const;
  // True while the connection of the request is open.
  bool isConnected() const;

 private:
  friend class Connection;
  explicit Responder(std::shared_ptr<detail::Slot> slot) : slot_(std::move(slot)) {}
  std::shared_ptr<detail::Slot> slot_;
};

class Server : public QObject {
  Q_OBJECT
 public:
  using Handler = std::function<void(const Request&, Responder)>;

  explicit Server(QObject* parent = nullptr);
  ~Server() override;

  // Called once per request, in arrival order per connection. Without a handler every
  // request is answered 404.
  void setHandler(Handler handler);

  // Port 0 picks a free port; see port().
  bool listen(const QHostAddress& address = QHostAddress::LocalHost, quint16 port = 0);
  // Stops listening and closes every connection.
  void close();
  bool isListening() const;
  quint16 port() const;
  QHostAddress address() const;
  QString errorString() const;
  // Open connections.
  int connectionCount() const;

  void setMaxHeaderBytes(qint64 bytes) { maxHeaderBytes_ = bytes; }  // default 64 KiB
  void setMaxBodyBytes(qint64 bytes) { maxBodyBytes_ = bytes; }      // default 64 MiB
  qint64 maxHeaderBytes() const { return maxHeaderBytes_; }
  qint64 maxBodyBytes() const { return maxBodyBytes_; }

 Q_SIGNALS:
  void connectionOpened();
  void connectionClosed();

 private:
  friend class Connection;
  void onNewConnection();
  void dispatch(const Request& request, const Responder& responder);
  void forget(Connection* c);

  QTcpServer* tcp_ = nullptr;
  Handler handler_;
  QSet<Connection*> connections_;
  qint64 maxHeaderBytes_ = 64 * 1024;
  qint64 maxBodyBytes_ = 64LL * 1024 * 1024;
  quint64 nextConnectionId_ = 1;
};

}  // namespace kvr::httpd
