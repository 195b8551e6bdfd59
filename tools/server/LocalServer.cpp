#include "tools/server/LocalServer.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <utility>
#include <vector>

namespace kvr::http {

namespace {

using Clock = std::chrono::steady_clock;

int msUntil(Clock::time_point t) {
  const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(t - Clock::now()).count();
  return ms < 0 ? 0 : int(ms);
}

// True when the socket can be read (data, end of stream or an error) within ms.
bool waitFor(socket_t sock, short events, int ms) {
  pollfd p{sock, events, 0};
  for (;;) {
    const int n = ::poll(&p, 1, ms);
    if (n < 0 && errno == EINTR) continue;
    return n > 0;
  }
}

void addressOf(socket_t sock, bool peer, std::string& ip, int& port) {
  sockaddr_storage a{};
  socklen_t len = sizeof(a);
  const int r = peer ? ::getpeername(sock, reinterpret_cast<sockaddr*>(&a), &len)
                     : ::getsockname(sock, reinterpret_cast<sockaddr*>(&a), &len);
  if (r != 0) return;
  char text[INET6_ADDRSTRLEN] = {};
  if (a.ss_family == AF_INET) {
    const auto* in = reinterpret_cast<const sockaddr_in*>(&a);
    ::inet_ntop(AF_INET, &in->sin_addr, text, sizeof(text));
    port = ntohs(in->sin_port);
  } else if (a.ss_family == AF_INET6) {
    const auto* in = reinterpret_cast<const sockaddr_in6*>(&a);
    ::inet_ntop(AF_INET6, &in->sin6_addr, text, sizeof(text));
    port = ntohs(in->sin6_port);
  }
  ip = text;
}

QString fromStd(const std::string& s) { return QString::fromUtf8(s.data(), qsizetype(s.size())); }
QByteArray bytes(const std::string& s) { return QByteArray(s.data(), qsizetype(s.size())); }

}  // namespace

// One accepted connection as cpp-httplib reads and writes it: buffered reads that give up
// at the request's deadline, writes that give up after the write time-out.
class LocalServer::Connection : public httplib::Stream {
 public:
  Connection(socket_t sock, const Limits& limits, quint64 id) : sock_(sock), limits_(limits), id_(id) {}

  quint64 id() const { return id_; }
  bool dropped() const { return dropped_; }

  // Waits (idle time-out) for the first byte of the next request and starts its clock.
  bool nextRequest(const std::atomic<bool>& closing) {
    if (closing) return false;
    if (pos_ == end_ && !waitFor(sock_, POLLIN, limits_.idleTimeoutMs)) return false;
    deadline_ = Clock::now() + std::chrono::milliseconds(limits_.readTimeoutMs);
    return !closing;
  }

  std::function<void()> answered;  // see whenAnswered()

  void drop() {
    dropped_ = true;
    ::shutdown(sock_, SHUT_RDWR);
  }

  bool is_readable() const override { return pos_ < end_ || waitFor(sock_, POLLIN, msUntil(deadline_)); }

  bool is_writable() const override {
    return !dropped_ && waitFor(sock_, POLLOUT, limits_.writeTimeoutMs);
  }

  ssize_t read(char* ptr, size_t size) override {
    if (dropped_) return -1;
    if (pos_ == end_) {
      if (!waitFor(sock_, POLLIN, msUntil(deadline_))) return -1;  // the request took too long
      ssize_t n;
      do {
        n = ::recv(sock_, buffer_, sizeof(buffer_), 0);
      } while (n < 0 && errno == EINTR);
      if (n <= 0) return n;
      pos_ = 0;
      end_ = size_t(n);
    }
    const size_t n = std::min(size, end_ - pos_);
    std::memcpy(ptr, buffer_ + pos_, n);
    pos_ += n;
    return ssize_t(n);
  }

  ssize_t write(const char* ptr, size_t size) override {
    if (!is_writable()) return -1;
    ssize_t n;
    do {
      n = ::send(sock_, ptr, size, MSG_NOSIGNAL);
    } while (n < 0 && errno == EINTR);
    return n;
  }

  void get_remote_ip_and_port(std::string& ip, int& port) const override { addressOf(sock_, true, ip, port); }
  void get_local_ip_and_port(std::string& ip, int& port) const override { addressOf(sock_, false, ip, port); }
  socket_t socket() const override { return sock_; }

 private:
  socket_t sock_;
  const Limits& limits_;
  quint64 id_;
  bool dropped_ = false;
  Clock::time_point deadline_ = Clock::now();
  char buffer_[16 * 1024];
  size_t pos_ = 0;
  size_t end_ = 0;
};

thread_local LocalServer::Connection* LocalServer::current_ = nullptr;

LocalServer::LocalServer(const Limits& limits) : limits_(limits) {
  set_payload_max_length(limits_.maxBodyBytes);
  // Room for the connections served and for those turned away.
  const size_t threads = size_t(limits_.maxConnections) + 4;
  new_task_queue = [threads] { return new httplib::ThreadPool(threads); };
}

LocalServer::~LocalServer() { close(); }

void LocalServer::handleAll(Handler handler) {
  auto withBody = [handler](const httplib::Request& rq, httplib::Response& rs, const httplib::ContentReader& reader) {
    Request r;
    r.contentType = bytes(rq.get_header_value("Content-Type"));
    if (rq.is_multipart_form_data()) {
      std::vector<httplib::MultipartFormData> parts;
      const bool ok = reader(
          [&parts](const httplib::MultipartFormData& header) {
            parts.push_back(header);
            return true;
          },
          [&parts](const char* data, size_t n) {
            parts.back().content.append(data, n);
            return true;
          });
      if (!ok) return;  // cpp-httplib answers (400, 413)
      for (const httplib::MultipartFormData& p : parts) {
        if (p.filename.empty()) {
          r.form.insert(fromStd(p.name), fromStd(p.content));
        } else {
          r.files.append(FilePart{fromStd(p.name), fromStd(p.filename), fromStd(p.content_type), bytes(p.content)});
        }
      }
    } else {
      std::string body;
      if (!reader([&body](const char* data, size_t n) {
            body.append(data, n);
            return true;
          }))
        return;
      r.body = bytes(body);
      if (rq.get_header_value("Content-Type").rfind("application/x-www-form-urlencoded", 0) == 0) {
        httplib::Params fields;
        httplib::detail::parse_query_text(body, fields);
        for (const auto& [k, v] : fields) r.form.insert(fromStd(k), fromStd(v));
      }
    }
    for (const auto& [k, v] : rq.params) r.query.insert(fromStd(k), fromStd(v));
    r.host = fromStd(rq.get_header_value("Host"));
    r.method = bytes(rq.method);
    r.path = fromStd(rq.path);
    while (r.path.startsWith(u'/')) r.path.remove(0, 1);
    r.connectionId = current_ ? current_->id() : 0;
    handler(r, rs);
  };
  auto withoutBody = [withBody](const httplib::Request& rq, httplib::Response& rs) {
    withBody(rq, rs, httplib::ContentReader([](httplib::ContentReceiver) { return true; },
                                            [](httplib::MultipartContentHeader, httplib::ContentReceiver) { return true; }));
  };
  const std::string any = "[\\s\\S]*";  // also paths with a line break in them ('.' stops there)
  Post(any, withBody);
  Put(any, withBody);
  Patch(any, withBody);
  Delete(any, withBody);
  Get(any, withoutBody);
  Options(any, withoutBody);
}

bool LocalServer::start(const std::string& host, int port) {
  port_ = port == 0 ? bind_to_any_port(host) : (bind_to_port(host, port) ? port : -1);
  if (port_ <= 0) {
    port_ = 0;
    return false;
  }
  thread_ = std::thread([this] {
    listen_after_bind();
    listenEnded_ = true;
  });
  // close() can stop only a running server.
  while (!is_running() && !listenEnded_) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  return true;
}

void LocalServer::close() {
  if (closing_.exchange(true)) return;
  stop();
  {
    std::lock_guard<std::mutex> lock(mutex_);
    for (socket_t s : sockets_) ::shutdown(s, SHUT_RDWR);
  }
  if (thread_.joinable()) thread_.join();
}

void LocalServer::dropCurrentConnection() {
  if (current_) current_->drop();
}

void LocalServer::whenAnswered(std::function<void()> fn) {
  if (current_) current_->answered = std::move(fn);
}

void LocalServer::sendBusyAndClose(socket_t sock) {
  static const char busy[] = "HTTP/1.1 503 Service Unavailable\r\nContent-Length: 0\r\nConnection: close\r\n\r\n";
  ::send(sock, busy, sizeof(busy) - 1, MSG_NOSIGNAL);
  ::shutdown(sock, SHUT_WR);
  // Read (a little of) what the client sent meanwhile, so that the close does not reset the
  // answer away.
  char sink[4096];
  for (int i = 0; i < 16 && waitFor(sock, POLLIN, 100) && ::recv(sock, sink, sizeof(sink), 0) > 0; ++i) {
  }
}

bool LocalServer::process_and_close_socket(socket_t sock) {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    if (closing_) {
      ::close(sock);
      return false;
    }
    sockets_.insert(sock);
  }
  bool ret = false;
  if (++active_ > limits_.maxConnections) {
    sendBusyAndClose(sock);
  } else {
    Connection c(sock, limits_, nextConnectionId_++);
    current_ = &c;
    for (int n = 1; n <= limits_.requestsPerConnection && c.nextRequest(closing_); ++n) {
      bool closeAfter = false;
      ret = process_request(c, n == limits_.requestsPerConnection, closeAfter, [](httplib::Request& rq) {
        // Answers go out as they are, never compressed: what a handler sets is what the
        // client reads (Qt refuses a gzip answer that inflates over 40 times, and the
        // tests' large answers would).
        rq.headers.erase("Accept-Encoding");
      });
      if (c.answered) std::exchange(c.answered, nullptr)();
      if (!ret || closeAfter || c.dropped()) break;
    }
    current_ = nullptr;
  }
  --active_;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    sockets_.erase(sock);
  }
  ::shutdown(sock, SHUT_RDWR);
  ::close(sock);
  return ret;
}

}  // namespace kvr::http
