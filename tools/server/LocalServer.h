// cpp-httplib's server as kvr-server and the tests' fake service run it.
//
// cpp-httplib parses the requests (head, body, url-encoded and multipart forms) and writes
// the answers; this class only owns the connections, which the library's own loop cannot
// do for us:
// - close() ends at once, also while connections sit idle between requests;
// - a request must arrive whole within readTimeoutMs of its first byte, however it is sent
//   (dripped a byte at a time or streamed without end); its head may be at most
//   maxHeadBytes and its body, chunked or not, at most maxBodyBytes (413);
// - after a request that could not be read whole (malformed, too large, too slow) the
//   answer says "Connection: close" and the connection ends, so no request restarts the
//   clock of a connection that misbehaved;
// - an idle connection is closed after idleTimeoutMs; at most maxConnections are served at
//   a time: when all are taken, the one that has waited longest for (the rest of) a request
//   gives way to the new one once it has waited yieldAfterMs, else the new one gets 503;
// - a handler may close its connection without any answer (dropCurrentConnection()).
//
// Handlers run on the server's own threads (one per connection being served), never on the
// thread that created the server: whatever they share must be guarded.
//
//   kvr::http::LocalServer server;
//   server.handleAll([](const kvr::http::Request& rq, httplib::Response& rs) {
//     rs.set_content(R"({"state":1})", "application/json");
//   });
//   server.start("127.0.0.1", 0);   // server.port() tells which
#pragma once

#include <httplib.h>

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QString>
#include <atomic>
#include <chrono>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <thread>

namespace kvr::http {

struct Limits {
    size_t maxBodyBytes = 20 * 1024 * 1024; // as sent: chunk framing counts too
    size_t maxHeadBytes = 64 * 1024;        // request line and headers
    int maxConnections = 32;
    int yieldAfterMs = 1000;    // see above: a slot held this long without a whole request
    int readTimeoutMs = 10000;  // from a request's first byte to its last
    int idleTimeoutMs = 5000;   // an open connection waiting for its next request
    int writeTimeoutMs = 10000; // one write of an answer
    int requestsPerConnection = 100;
};

// A multipart part that carries a file name.
struct FilePart {
    QString name, fileName, contentType;
    QByteArray data;
};

// One request, body and form as cpp-httplib read them.
struct Request {
    QString path; // decoded, without the leading '/' and the query
    QByteArray method;
    QByteArray contentType;       // the Content-Type header as sent
    QString host;                 // the Host header as sent: how the client reached the server
    QByteArray body;              // the raw body; empty for a multipart form (see form, files)
    QMap<QString, QString> form;  // url-encoded fields, or the multipart parts without a file name
    QMap<QString, QString> query; // the address's query items
    QList<FilePart> files;        // multipart parts with a file name, in wire order
    quint64 connectionId = 0;     // the same for every request of one connection
};

class LocalServer : public httplib::Server {
public:
    using Handler = std::function<void(const Request&, httplib::Response&)>;

    explicit LocalServer(const Limits& limits = Limits());
    ~LocalServer() override; // close()

    // Every request, whatever its method and path, goes to handler. Set before start().
    void handleAll(Handler handler);

    // Binds host:port (0: any free port) and serves on threads of its own. False when the
    // address cannot be bound.
    bool start(const std::string& host, int port);
    int port() const { return port_; }
    // Connections being served now.
    int activeConnections() const { return active_; }
    // Stops listening, closes every connection and waits for the handlers to return. A
    // handler that waits for something must be released first, or close() waits for it.
    void close();

    // Closes the connection of the request this thread is handling without an answer: the
    // client sees the connection end. The handler's response is not sent.
    static void dropCurrentConnection();
    // Runs fn on this thread once the answer to the request it is handling has been written
    // (or could not be).
    static void whenAnswered(std::function<void()> fn);

private:
    class Connection;
    struct Slot {
        std::chrono::steady_clock::time_point waitingSince; // for its next request
        bool busy = false;                                  // its request is whole: being handled or answered
        bool yielded = false;                               // shut down to make room
    };
    bool process_and_close_socket(socket_t sock) override;
    static void sendBusyAndClose(socket_t sock);
    // Shuts down the connection that has waited longest for a request, if one waited
    // yieldAfterMs. False when none may give way.
    bool makeRoom(socket_t newcomer);
    void setBusy(socket_t sock, bool busy);
    static thread_local Connection* current_; // the connection this thread serves

    Limits limits_;
    int port_ = 0;
    std::thread thread_;
    std::atomic<bool> closing_{false};
    std::atomic<bool> listenEnded_{false};
    std::atomic<int> active_{0};
    std::atomic<quint64> nextConnectionId_{1};
    std::mutex mutex_;
    std::map<socket_t, Slot> slots_; // open connections, shut down by close()
};

} // namespace kvr::http
