#include "tools/server/LocalServer.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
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
        if (n < 0 && errno == EINTR)
            continue;
        return n > 0;
    }
}

void addressOf(socket_t sock, bool peer, std::string& ip, int& port) {
    sockaddr_storage a{};
    socklen_t len = sizeof(a);
    const int r = peer ? ::getpeername(sock, reinterpret_cast<sockaddr*>(&a), &len)
                       : ::getsockname(sock, reinterpret_cast<sockaddr*>(&a), &len);
    if (r != 0)
        return;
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

QString fromStd(const std::string& s) {
    return QString::fromUtf8(s.data(), qsizetype(s.size()));
}
QByteArray bytes(const std::string& s) {
    return QByteArray(s.data(), qsizetype(s.size()));
}

// The body a request may send, from its head: a declared length (none past the cap: then
// cpp-httplib answers 413 without reading it), else, chunked or read to the end, the cap.
size_t bodyAllowance(const httplib::Request& rq, size_t cap) {
    const std::string length = rq.get_header_value("Content-Length");
    std::string coding = rq.get_header_value("Transfer-Encoding");
    std::transform(coding.begin(), coding.end(), coding.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    if (length.empty() || coding.find("chunked") != std::string::npos)
        return cap;
    bool ok = false;
    const qulonglong n = QByteArray::fromStdString(length).trimmed().toULongLong(&ok);
    return ok && n <= cap ? size_t(n) : 0;
}

} // namespace

// One accepted connection as cpp-httplib reads and writes it: buffered reads that give up
// at the request's deadline or past its head's and body's caps, writes that give up after
// the write time-out.
class LocalServer::Connection : public httplib::Stream {
public:
    Connection(socket_t sock, const Limits& limits, quint64 id, LocalServer& server)
        : sock_(sock), limits_(limits), id_(id), server_(server) {}

    quint64 id() const { return id_; }
    bool dropped() const { return dropped_; }
    Clock::time_point deadline() const { return deadline_; }

    // Waits (idle time-out) for the first byte of the next request and starts its clock.
    bool nextRequest(const std::atomic<bool>& closing) {
        if (closing)
            return false;
        if (pos_ == end_ && !waitFor(sock_, POLLIN, limits_.idleTimeoutMs))
            return false;
        deadline_ = Clock::now() + std::chrono::milliseconds(limits_.readTimeoutMs);
        headDone_ = failed_ = tooLarge_ = unread_ = false;
        headBytes_ = bodyBytes_ = 0;
        return !closing;
    }
    // The head has been read: from here on the stream gives at most the body it allows.
    void headRead(const httplib::Request& rq) {
        headDone_ = true;
        bodyAllowance_ = bodyAllowance(rq, limits_.maxBodyBytes);
    }
    // The body has been read whole: the request is handled now.
    void bodyRead() { server_.setBusy(sock_, true); }
    void waiting() { server_.setBusy(sock_, false); }
    // The handler could not read the body (see handleAll).
    void bodyUnread() { unread_ = true; }
    // The body went past the cap.
    bool tooLarge() const { return tooLarge_; }
    // The request was not read whole (malformed, too slow, too large): what is left on the
    // connection cannot be told from a next request.
    bool mustClose() const { return !headDone_ || failed_ || unread_; }

    std::function<void()> answered; // see whenAnswered()

    void drop() {
        dropped_ = true;
        ::shutdown(sock_, SHUT_RDWR);
    }

    bool is_readable() const override {
        return !failed_ && Clock::now() < deadline_ && (pos_ < end_ || waitFor(sock_, POLLIN, msUntil(deadline_)));
    }

    bool is_writable() const override { return !dropped_ && waitFor(sock_, POLLOUT, limits_.writeTimeoutMs); }

    ssize_t read(char* ptr, size_t size) override {
        if (dropped_ || failed_)
            return -1;
        // Checked on every read, also when bytes keep coming: a sender that never stops is cut
        // off at the deadline as a silent one is.
        const size_t room = headDone_ ? bodyAllowance_ - bodyBytes_ : limits_.maxHeadBytes - headBytes_;
        if (room == 0 || Clock::now() >= deadline_) {
            tooLarge_ = headDone_ && room == 0;
            failed_ = true;
            return -1;
        }
        if (pos_ == end_) {
            if (!waitFor(sock_, POLLIN, msUntil(deadline_))) { // the request took too long
                failed_ = true;
                return -1;
            }
            ssize_t n;
            do {
                n = ::recv(sock_, buffer_, sizeof(buffer_), 0);
            } while (n < 0 && errno == EINTR);
            if (n <= 0) {
                failed_ = true;
                return n;
            }
            pos_ = 0;
            end_ = size_t(n);
        }
        const size_t n = std::min({size, room, end_ - pos_});
        std::memcpy(ptr, buffer_ + pos_, n);
        pos_ += n;
        (headDone_ ? bodyBytes_ : headBytes_) += n;
        return ssize_t(n);
    }

    ssize_t write(const char* ptr, size_t size) override {
        if (!is_writable())
            return -1;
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
    LocalServer& server_;
    bool dropped_ = false;
    Clock::time_point deadline_ = Clock::now();
    bool headDone_ = false;
    bool failed_ = false;   // a read was refused or failed: the request is not whole
    bool tooLarge_ = false; // refused for the body cap
    bool unread_ = false;
    size_t headBytes_ = 0, bodyBytes_ = 0, bodyAllowance_ = 0;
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
    // Every answer that ends a connection says so, the 400 of a malformed request too.
    set_error_handler(HandlerWithResponse([](const httplib::Request&, httplib::Response& rs) {
        if (current_ && current_->mustClose())
            rs.set_header("Connection", "close");
        return HandlerResponse::Unhandled;
    }));
}

LocalServer::~LocalServer() {
    close();
}

void LocalServer::handleAll(Handler handler) {
    auto withBody = [handler](const httplib::Request& rq, httplib::Response& rs, const httplib::ContentReader& reader) {
        // cpp-httplib has set the status (400, 413) when the body could not be read.
        const auto unread = [&rs] {
            if (!current_)
                return;
            current_->bodyUnread();
            if (current_->tooLarge())
                rs.status = 413;
        };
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
            if (!ok)
                return unread();
            for (const httplib::MultipartFormData& p : parts) {
                if (p.filename.empty()) {
                    r.form.insert(fromStd(p.name), fromStd(p.content));
                } else {
                    r.files.append(
                        FilePart{fromStd(p.name), fromStd(p.filename), fromStd(p.content_type), bytes(p.content)});
                }
            }
        } else {
            std::string body;
            if (!reader([&body](const char* data, size_t n) {
                    body.append(data, n);
                    return true;
                }))
                return unread();
            r.body = bytes(body);
            if (rq.get_header_value("Content-Type").rfind("application/x-www-form-urlencoded", 0) == 0) {
                httplib::Params fields;
                httplib::detail::parse_query_text(body, fields);
                for (const auto& [k, v] : fields)
                    r.form.insert(fromStd(k), fromStd(v));
            }
        }
        for (const auto& [k, v] : rq.params)
            r.query.insert(fromStd(k), fromStd(v));
        r.host = fromStd(rq.get_header_value("Host"));
        r.method = bytes(rq.method);
        r.path = fromStd(rq.path);
        while (r.path.startsWith(u'/'))
            r.path.remove(0, 1);
        r.connectionId = current_ ? current_->id() : 0;
        if (current_)
            current_->bodyRead();
        handler(r, rs);
    };
    auto withoutBody = [withBody](const httplib::Request& rq, httplib::Response& rs) {
        withBody(
            rq, rs,
            httplib::ContentReader([](httplib::ContentReceiver) { return true; },
                                   [](httplib::MultipartContentHeader, httplib::ContentReceiver) { return true; }));
    };
    const std::string any = "[\\s\\S]*"; // also paths with a line break in them ('.' stops there)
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
    while (!is_running() && !listenEnded_)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    return true;
}

void LocalServer::close() {
    if (closing_.exchange(true))
        return;
    stop();
    {
        std::lock_guard<std::mutex> lock(mutex_);
        for (const auto& [s, slot] : slots_)
            ::shutdown(s, SHUT_RDWR);
    }
    if (thread_.joinable())
        thread_.join();
}

void LocalServer::dropCurrentConnection() {
    if (current_)
        current_->drop();
}

void LocalServer::whenAnswered(std::function<void()> fn) {
    if (current_)
        current_->answered = std::move(fn);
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

bool LocalServer::makeRoom(socket_t newcomer) {
    std::lock_guard<std::mutex> lock(mutex_);
    const auto now = Clock::now();
    socket_t longest = newcomer;
    Clock::time_point since = now - std::chrono::milliseconds(limits_.yieldAfterMs);
    for (const auto& [s, slot] : slots_) {
        if (s != newcomer && !slot.busy && !slot.yielded && slot.waitingSince <= since) {
            longest = s;
            since = slot.waitingSince;
        }
    }
    if (longest == newcomer)
        return false;
    slots_[longest].yielded = true;
    ::shutdown(longest, SHUT_RDWR);
    return true;
}

void LocalServer::setBusy(socket_t sock, bool busy) {
    std::lock_guard<std::mutex> lock(mutex_);
    const auto it = slots_.find(sock);
    if (it == slots_.end())
        return;
    it->second.busy = busy;
    if (!busy)
        it->second.waitingSince = Clock::now();
}

bool LocalServer::process_and_close_socket(socket_t sock) {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (closing_) {
            ::close(sock);
            return false;
        }
        slots_[sock] = Slot{Clock::now()};
    }
    bool ret = false;
    if (++active_ > limits_.maxConnections && !makeRoom(sock)) {
        sendBusyAndClose(sock);
    } else {
        Connection c(sock, limits_, nextConnectionId_++, *this);
        current_ = &c;
        bool misread = false;
        for (int n = 1; n <= limits_.requestsPerConnection && c.nextRequest(closing_); ++n) {
            bool closeAfter = false;
            ret = process_request(c, n == limits_.requestsPerConnection, closeAfter, [&c](httplib::Request& rq) {
                // Answers go out as they are, never compressed: what a handler sets is what the
                // client reads (Qt refuses a gzip answer that inflates over 40 times, and the
                // tests' large answers would).
                rq.headers.erase("Accept-Encoding");
                c.headRead(rq);
            });
            if (c.answered)
                std::exchange(c.answered, nullptr)();
            misread = c.mustClose();
            if (!ret || closeAfter || c.dropped() || misread)
                break;
            c.waiting();
        }
        if (misread && ret && !c.dropped() && !closing_) {
            // The rest of what the client sends is read and dropped while it keeps coming (a
            // pause of a second ends it; never past ten seconds or the request's deadline), so
            // that closing with unread bytes does not reset the answer away before the client,
            // still sending a large body on a busy machine, has read it.
            ::shutdown(sock, SHUT_WR);
            const auto until = std::min(c.deadline(), Clock::now() + std::chrono::seconds(10));
            char sink[16 * 1024];
            while (Clock::now() < until && waitFor(sock, POLLIN, std::min(1000, msUntil(until)))
                   && ::recv(sock, sink, sizeof(sink), 0) > 0) {
            }
        }
        current_ = nullptr;
    }
    --active_;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        slots_.erase(sock);
    }
    ::shutdown(sock, SHUT_RDWR);
    ::close(sock);
    return ret;
}

} // namespace kvr::http
