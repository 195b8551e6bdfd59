// kvr-server against clients that are hostile, broken or slow: where it listens, the caps on
// bodies and connections, the time-outs, half-closed and malformed requests, the log.
#include <gtest/gtest.h>

#include <QProcess>
#include <QThread>
#include <atomic>
#include <memory>
#include <mutex>
#include <thread>

#include "NetTestUtil.h"
#include "tools/server/ProtocolServer.h"

using namespace kvr;
using namespace kvr::testtools;

namespace {

// Each test calls start() itself, because the limits differ from test to test and must be set
// before listening. The log is shared with whichever thread the server logs from, so both the sink
// and logLines() take logMutex.
class ServerLimitsTest : public testing::Test {
protected:
    // Port 0 lets the system choose a free port, so tests must ask server.port() or
    // server.baseUrl() where to connect. Limits and sink go in before listen(), so that the first
    // connection already meets them.
    void start(const http::Limits& limits = http::Limits()) {
        server.setLimits(limits);
        server.setLogSink([this](const QString& line) {
            std::lock_guard<std::mutex> lock(logMutex);
            log << line;
        });
        ASSERT_TRUE(server.listen(QHostAddress::LocalHost, 0));
    }
    // Only the two time-outs change; the caps on bodies and connections keep their defaults. Tests
    // that count on being cut off use these values so that they need not sit out the long
    // defaults.
    static http::Limits shortTimeouts() {
        http::Limits l;
        l.readTimeoutMs = 500;
        l.idleTimeoutMs = 300;
        return l;
    }
    // The server still answers an ordinary request.
    void expectStillServing() {
        QNetworkAccessManager nam;
        const Result r = wait(postProtocol(nam, server.baseUrl(), "app/service.json", {{"cmd", "30001"}}, ""));
        EXPECT_EQ(r.status, 200);
        EXPECT_EQ(r.json["state"].toInt(), 1);
    }
    // Returns a copy made under the lock, so a test can walk through the lines while the sink may
    // still be adding to the log.
    QStringList logLines() {
        std::lock_guard<std::mutex> lock(logMutex);
        return log;
    }

    server::ProtocolServer server;
    std::mutex logMutex;
    QStringList log;
};

// There is no "Connection: close" here, and HTTP/1.1 keeps connections open by default. A reader
// may therefore have to wait out its own limit, and the test using this looks only at how the
// answer starts.
const QByteArray kStatusRequest = "GET / HTTP/1.1\r\nHost: x\r\n\r\n";

} // namespace

TEST(KvrServer, ListensOnLoopbackUnlessGivenAHostAndWarnsForAnotherAddress) {
    struct Case {
        QStringList args;
        QString listening;
        bool warns;
    };
    // The expected addresses stop at the colon, because "--port 0" gives a different port on each
    // run.
    const QList<Case> cases = {
        {{}, "http://127.0.0.1:", false},
        {{"--host", "localhost"}, "http://127.0.0.1:", false},
        {{"--host", "0.0.0.0"}, "http://0.0.0.0:", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args.join(' ').toStdString());
        QProcess p;
        p.start(QStringLiteral(KVR_SERVER_BIN), QStringList{"--port", "0", "--quiet"} + c.args);
        QByteArray err;
        // Output is collected piece by piece, as one read may return only part of a line. The wait
        // also ends when the process has exited, so a failed start shows its error text below
        // without running into the time limit. Nothing is read afterwards: a warning counts only
        // if it came no later than the listening line.
        ASSERT_TRUE(spinUntil([&] {
            err += p.readAllStandardError();
            return err.contains("listening on") || p.state() == QProcess::NotRunning;
        }));
        p.kill();
        p.waitForFinished();
        EXPECT_TRUE(err.contains("listening on " + c.listening.toUtf8())) << err.toStdString();
        EXPECT_EQ(err.contains("warning: 0.0.0.0 is not a loopback address"), c.warns) << err.toStdString();
    }
}

TEST_F(ServerLimitsTest, BodiesOverTwentyMegabytesAre413AndAPhotoFits) {
    start();
    QNetworkAccessManager nam;
    const QByteArray photo = QByteArray("\xff\xd8") + QByteArray(1024 * 1024, '\x11');
    // One byte over the cap: 20 * 1024 * 1024 + 1 = 20971521. The photo is 1048578 bytes, two for
    // its first marker and 1 MiB of filling.
    const QByteArray tooBig(20 * 1024 * 1024 + 1, 'a');
    QNetworkRequest req{QUrl(server.baseUrl() + "app/file/upload.json")};
    req.setHeader(QNetworkRequest::ContentTypeHeader, QByteArray("application/octet-stream"));
    EXPECT_EQ(wait(nam.post(req, tooBig), 30000).status, 413);
    const Result fits = wait(postMultipart(nam, server.baseUrl() + "app/file/upload.json",
                                           {{"pkCode", "none"}, {"version", "1.0"}}, {{"imgIdFront", photo}}));
    EXPECT_EQ(fits.status, 200);
    EXPECT_EQ(fits.json["state"].toInt(), -1) << "read, then refused for want of a session";
    expectStillServing();
}

// The server's threads pick connections up in their own time; a busy machine may take a while.
static bool servingExactly(const server::ProtocolServer& server, int n) {
    for (int waited = 0; waited < 5000; waited += 10) {
        if (server.activeConnections() == n)
            return true;
        QThread::msleep(10);
    }
    return false;
}

TEST_F(ServerLimitsTest, ConnectionsPastTheCapAreTurnedAwayWith503) {
    // The lambda only supplies the server. The "::" is required, since the bare name inside this
    // initialiser would mean the lambda itself.
    const auto servingExactly = [this](int n) { return ::servingExactly(server, n); };
    http::Limits l;
    l.maxConnections = 2;
    l.yieldAfterMs = 60000; // neither gives way: both have just come
    start(l);
    // Held by pointer so that this one connection can be closed in the middle of the test while b
    // stays open.
    auto a = std::make_unique<Client>(server.port());
    Client b(server.port());
    ASSERT_TRUE(a->connected() && b.connected());
    // Being connected is not enough: the system may accept a connection before the server has
    // counted it. Without this wait the third client might take one of the two places.
    ASSERT_TRUE(servingExactly(2)) << "both are being served (waiting for their requests)";
    Client third(server.port());
    bool closed = false;
    // The third client sends nothing, so the refusal must come from the count of connections and
    // not from reading a request.
    EXPECT_TRUE(third.readUntilClosed(2000, &closed).startsWith("HTTP/1.1 503"));
    EXPECT_TRUE(closed);
    a.reset(); // a place comes free
    // The server notices the closed connection in its own time; a client arriving before the count
    // has dropped could still be refused.
    ASSERT_TRUE(servingExactly(1));
    Client next(server.port());
    ASSERT_TRUE(next.send(kStatusRequest));
    EXPECT_TRUE(next.readUntilClosed(1000).startsWith("HTTP/1.1 200"));
}

// The dripped head would take 40 * 100 ms = 4 s, while a request may take 500 ms. Its pauses of
// 100 ms are shorter than both time-outs, so a limit that started afresh with each byte would let
// it go on; the time for the whole request has to be what ends it.
TEST_F(ServerLimitsTest, SilentSlowAndDrippingClientsAreCutOff) {
    start(shortTimeouts());
    struct Case {
        const char* what;
        QByteArray first; // sent at once
        int dripBytes;    // then one byte of a long header every 100 ms, this many
    };
    const QList<Case> cases = {
        {"silent after connecting", "", 0},
        {"a head that stops halfway", "POST /hb/heart.json HTTP/1.1\r\nHost: x\r\n", 0},
        {"a head dripped a byte at a time", "POST /hb/heart.json HTTP/1.1\r\nX-Slow: ", 40},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Client client(server.port());
        ASSERT_TRUE(client.connected());
        QElapsedTimer t;
        t.start();
        client.send(c.first);
        int sent = 0;
        // A failing send is how the client learns that it was cut off, so leaving the loop early
        // is the wanted result. Reaching all 40 bytes is the failure checked below.
        while (sent < c.dripBytes && client.send("a")) {
            ++sent;
            QThread::msleep(100);
        }
        bool closed = false;
        client.readUntilClosed(3000, &closed);
        EXPECT_TRUE(closed);
        EXPECT_LT(t.elapsed(), 2500) << "held the connection too long";
        if (c.dripBytes) {
            EXPECT_LT(sent, c.dripBytes) << "the whole drip was accepted";
        }
    }
    expectStillServing();
}

TEST_F(ServerLimitsTest, ASlowClientThatFinishesInTimeIsServed) {
    start(shortTimeouts());
    Client client(server.port());
    const QByteArray request = "GET / HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n";
    // The request is 46 bytes, so it goes out in six pieces with about 6 * 40 = 240 ms of pauses,
    // within the 500 ms allowed.
    for (qsizetype i = 0; i < request.size(); i += 8) {
        ASSERT_TRUE(client.send(request.mid(i, 8)));
        QThread::msleep(40); // each pause far below the time-outs, the whole within the read time-out
    }
    EXPECT_TRUE(client.readUntilClosed(2000).startsWith("HTTP/1.1 200"));
}

TEST_F(ServerLimitsTest, AnswersAClientThatHalfClosesAfterSending) {
    start();
    Client client(server.port());
    // Decoded, the data field is {"cmd":"30001"}, the same command expectStillServing() sends.
    const QByteArray form = "data=%7B%22cmd%22%3A%2230001%22%7D&pkCode=&version=1.0";
    ASSERT_TRUE(client.send("POST /app/service.json HTTP/1.1\r\nHost: x\r\n"
                            "Content-Type: application/x-www-form-urlencoded\r\nContent-Length: "
                            + QByteArray::number(form.size()) + "\r\n\r\n" + form));
    // Only the sending direction ends here; the client can still read. The server must not take
    // the end of input for a client that has gone, and as no further request can follow, it must
    // close after answering although the request did not ask for that.
    client.halfClose();
    bool closed = false;
    const QByteArray got = client.readUntilClosed(3000, &closed);
    EXPECT_TRUE(got.startsWith("HTTP/1.1 200")) << got.toStdString();
    EXPECT_TRUE(got.contains("\"apkVersion\""));
    EXPECT_TRUE(closed);
}

TEST_F(ServerLimitsTest, MalformedRequestsGet400AndTheServerGoesOn) {
    start(shortTimeouts());
    // The cases break different layers: the request line, a header line, and then a body. In the
    // multipart case the head is well formed, but the three bytes "abc" contain no "--B"
    // delimiter. The last case needs its explicit length of 8, since a plain string would end at
    // the leading zero byte.
    const QList<QByteArray> cases = {
        "GARBAGE\r\n\r\n",
        "POST /x HTTP/1.1 extra\r\n\r\n",
        "POST /x FTP/1.0\r\n\r\n",
        "POST /x HTTP/1.1\r\nno colon here\r\n\r\n",
        "POST /x HTTP/1.1\r\nContent-Type: multipart/form-data; boundary=B\r\nContent-Length: 3\r\n\r\nabc",
        QByteArray("\0\x01\x02\xff\r\n\r\n", 8),
    };
    for (const QByteArray& bytes : cases) {
        SCOPED_TRACE(bytes.left(60).toStdString());
        Client client(server.port());
        ASSERT_TRUE(client.send(bytes));
        const QByteArray got = client.readUntilClosed(2000);
        EXPECT_TRUE(got.startsWith("HTTP/1.1 400")) << got.left(80).toStdString();
    }
    expectStillServing();
}

TEST_F(ServerLimitsTest, LogLinesShowControlCharactersEscaped) {
    start();
    QNetworkAccessManager nam;
    // The %0A in the path decodes to a line feed and is followed by text shaped like a log entry.
    // Written raw, this one request would read as two entries, the second one invented by the
    // client.
    wait(postProtocol(nam, server.baseUrl(), "x%0A12:00:00.000 auth/login.json -> state 1 登录成功", {{"cmd", "30001"}},
                      ""));
    // The mobile value holds terminal control sequences, a real line break and, last, the four
    // plain characters \x0a, which look like an escape of the log's own.
    wait(postProtocol(nam, server.baseUrl(), "app/service.json",
                      {{"cmd", "10007"}, {"mobile", QString::fromUtf8("\x1b[2J\x1b[31m139\r\n\\x0a")}}, ""));
    const QStringList lines = logLines();
    ASSERT_EQ(lines.size(), 2);
    for (const QString& line : lines) {
        for (const QChar ch : line)
            EXPECT_FALSE(ch.unicode() < 0x20 || ch.unicode() == 0x7f) << line.toStdString();
    }
    EXPECT_TRUE(lines[0].contains("x\\x0a12:00:00.000 auth/login.json")) << lines[0].toStdString();
    // JSON already writes its control characters as \u escapes; a backslash is escaped too, so
    // nothing in a line can pass for an escape the server wrote.
    EXPECT_TRUE(lines[1].contains("\\x5cu001b[2J")) << lines[1].toStdString();
    // The client's \x0a has its backslash doubled by JSON, and the log then writes each backslash
    // as \x5c, so the line shows \x5c\x5cx0a. A real line feed, as in the first line, shows as
    // \x0a.
    EXPECT_TRUE(lines[1].contains("\\x5cx0a")) << lines[1].toStdString();
}

namespace {

// A chunked body: pieces of n bytes until total.
QByteArray chunked(qsizetype total, qsizetype n) {
    QByteArray out;
    for (qsizetype sent = 0; sent < total; sent += n)
        out += QByteArray::number(std::min(n, total - sent), 16) + "\r\n" + QByteArray(std::min(n, total - sent), 'a')
               + "\r\n";
    return out + "0\r\n\r\n";
}

// Stops before the blank line that ends a head, so each user adds its own length or transfer
// header and then the extra line end.
const QByteArray kFormHead =
    "POST /app/service.json HTTP/1.1\r\nHost: x\r\nContent-Type: application/x-www-form-urlencoded\r\n";

} // namespace

TEST_F(ServerLimitsTest, EveryBodyIsCappedChunkedOrUndeclared) {
    http::Limits l;
    l.maxBodyBytes = 64 * 1024;
    start(l);
    struct Case {
        const char* what;
        QByteArray request;
        bool halfClose; // the body ends with the sender's half-close
        const char* status;
    };
    // The cap is 65536 bytes; the accepted body has 61440 and the refused ones about 300000. The
    // size line made of zeros has a value of 0 however long it grows, so the bytes of the framing
    // must be limited as well as the decoded data. The undeclared body has neither a length nor
    // chunks and ends only with the half-close.
    const QList<Case> cases = {
        {"chunked, within the cap",
         kFormHead + "Connection: close\r\nTransfer-Encoding: chunked\r\n\r\n" + chunked(60 * 1024, 4096), false,
         "HTTP/1.1 200"},
        {"chunked, past the cap", kFormHead + "Transfer-Encoding: chunked\r\n\r\n" + chunked(300 * 1024, 4096), false,
         "HTTP/1.1 413"},
        {"chunked in one huge chunk",
         kFormHead + "Transfer-Encoding: chunked\r\n\r\n" + chunked(300 * 1024, 300 * 1024), false, "HTTP/1.1 413"},
        {"a chunk size line without end",
         kFormHead + "Transfer-Encoding: chunked\r\n\r\n" + QByteArray(300 * 1024, '0'), false, "HTTP/1.1 413"},
        {"declared past the cap", kFormHead + "Content-Length: 300000\r\n\r\n" + QByteArray(300000, 'a'), false,
         "HTTP/1.1 413"},
        {"undeclared, read to the end", kFormHead + "\r\n" + QByteArray(300 * 1024, 'a'), true, "HTTP/1.1 413"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Client client(server.port());
        // The result is ignored on purpose: the server may refuse and stop reading while most of
        // the body is still unsent. What counts is the answer read below.
        client.sendWithin(c.request, 3000);
        if (c.halfClose)
            client.halfClose();
        bool closed = false;
        const QByteArray got = client.readUntilClosed(3000, &closed);
        EXPECT_TRUE(got.startsWith(c.status)) << got.left(80).toStdString();
        // The accepted case asked for the close itself. After a refusal the server has to announce
        // and carry it out, since the unread rest of the body could not be told from a next
        // request.
        if (QByteArray(c.status) != "HTTP/1.1 200") {
            EXPECT_TRUE(got.contains("Connection: close")) << got.left(200).toStdString();
            EXPECT_TRUE(closed);
        }
    }
    expectStillServing();
}

TEST_F(ServerLimitsTest, ASenderThatKeepsSendingIsCutOffAtTheDeadline) {
    start(shortTimeouts()); // a request must be whole within 500 ms
    struct Case {
        const char* what;
        QByteArray head;
        QByteArray piece; // sent again and again
        int pauseMs;
    };
    // None of these requests ever becomes complete. The streamed pieces are whole chunks without
    // the closing zero chunk, so sending them repeatedly forms one endless body. The garbage line
    // has no blank line after it, so the head stays open too.
    const QList<Case> cases = {
        {"a body dripped", kFormHead + "Content-Length: 1000000\r\n\r\n", "aaaaaaaaaa", 50},
        {"a chunked body streamed", kFormHead + "Transfer-Encoding: chunked\r\n\r\n", chunked(4096, 4096).chopped(5),
         1},
        {"header lines without end", "POST /hb/heart.json HTTP/1.1\r\n", "X-More: a\r\n", 5},
        {"a malformed head, then more", "GARBAGE\r\n", "X", 20},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Client client(server.port());
        ASSERT_TRUE(client.sendWithin(c.head, 1000));
        QElapsedTimer t;
        t.start();
        // Bounded: the server must stop taking bytes long before 4 s.
        while (t.elapsed() < 4000 && client.sendWithin(c.piece, 500))
            QThread::msleep(c.pauseMs);
        // Allows for the 500 ms deadline and for a last send that was given up to 500 ms, with
        // some room for a slow machine.
        EXPECT_LT(t.elapsed(), 1800) << "still taking bytes after the deadline";
        bool closed = false;
        client.readUntilClosed(1000, &closed);
        EXPECT_TRUE(closed);
    }
    expectStillServing();
}

TEST_F(ServerLimitsTest, AfterAMalformedRequestTheConnectionCloses) {
    start(); // the long default time-outs: only the server's decision closes these
    const QByteArray next = "GET / HTTP/1.1\r\nHost: x\r\n\r\n";
    // In the chunked case the size "zz" is not hexadecimal. Where the body really ends is then
    // unknown, so nothing after it can be read as a request.
    const QList<QByteArray> cases = {
        "GARBAGE\r\n\r\n",
        "POST /x HTTP/1.1 extra\r\n\r\n",
        QByteArray("\0\x01\x02\xff\r\n\r\n", 8),
        "POST /x HTTP/1.1\r\nHost: x\r\nTransfer-Encoding: chunked\r\n\r\nzz\r\nab\r\n0\r\n\r\n",
        "POST /x HTTP/1.1\r\nContent-Type: multipart/form-data; boundary=B\r\nContent-Length: 3\r\n\r\nabc",
    };
    for (const QByteArray& bytes : cases) {
        SCOPED_TRACE(bytes.left(60).toStdString());
        Client client(server.port());
        QElapsedTimer t;
        t.start();
        // The good request travels in the same send as the bad one, so it may already be in the
        // server's hands when the error is found.
        ASSERT_TRUE(client.send(bytes + next));
        bool closed = false;
        const QByteArray got = client.readUntilClosed(3000, &closed);
        EXPECT_TRUE(got.startsWith("HTTP/1.1 400")) << got.left(80).toStdString();
        EXPECT_TRUE(got.contains("Connection: close")) << got.toStdString();
        // Each response has one status line, so a count of 2 would mean that the second request
        // was answered.
        EXPECT_EQ(got.count("HTTP/1.1 "), 1) << "the request after it was served: " << got.toStdString();
        EXPECT_TRUE(closed);
        EXPECT_LT(t.elapsed(), 2000);
    }
    expectStillServing();
}

TEST_F(ServerLimitsTest, DrippingConnectionsDoNotStarveOrdinaryRequests) {
    start(); // 32 connections, 10 s for a request
    // Taken from the defaults so that the drippers fill exactly the places there are; every
    // further client then needs one of them to give way.
    const int drippers = http::Limits().maxConnections;
    std::vector<std::unique_ptr<Client>> slow;
    for (int i = 0; i < drippers; ++i) {
        slow.push_back(std::make_unique<Client>(server.port()));
        ASSERT_TRUE(slow.back()->send("POST /hb/heart.json HTTP/1.1\r\nX-Slow: "));
    }
    ASSERT_TRUE(servingExactly(server, drippers));
    // Each keeps dripping a byte every 100 ms until the test ends (at most 8 s).
    std::atomic<bool> stop{false};
    std::thread drip([&] {
        // Send results are ignored, since the server may drop any of these connections. The main
        // thread leaves the slow list alone until the join below.
        for (int round = 0; round < 80 && !stop; ++round) {
            for (auto& c : slow)
                c->sendWithin("a", 10);
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
    });
    // The connection cap test relies on fresh connections not giving way, so these must first have
    // been held for some time.
    QThread::msleep(1200); // they have held their places a while
    int served = 0;
    QElapsedTimer t;
    t.start();
    for (int i = 0; i < 10; ++i) {
        Client ordinary(server.port());
        ASSERT_TRUE(ordinary.send("GET / HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n"));
        // Adds 1 for each answer that starts with 200, so a refusal with 503 shows up in the
        // total.
        served += ordinary.readUntilClosed(2000).startsWith("HTTP/1.1 200");
    }
    const qint64 took = t.elapsed();
    stop = true;
    drip.join();
    EXPECT_EQ(served, 10);
    EXPECT_LT(took, 3000) << "ordinary requests waited for the drippers";
}

// Secrets 1 to 6 travel inside the JSON, three of them in a nested object, and 7 and 8 as plain
// form fields. The mixed spellings show that masking must not depend on case or on the exact key.
// The numbers tell which key leaked when the test fails.
TEST_F(ServerLimitsTest, LogMasksEverySpellingOfASecretAndEscapesBidiAndLineSeparators) {
    start();
    QNetworkAccessManager nam;
    wait(postProtocol(
        nam, server.baseUrl(), "app/service.json",
        {{"cmd", "10010"},
         {"Password", "s3cret-1"},
         {"passwd", "s3cret-2"},
         {"token", "s3cret-3"},
         {"member", QJsonObject{{"NewPassword", "s3cret-4"}, {"userPwd", "s3cret-5"}, {"Pin", "s3cret-6"}}},
         {"nickName", QString::fromUtf8("abc\u202Egnp.exe\u2028next\u2066x\u2069\u200F\u061C")}},
        ""));
    wait(postForm(nam, server.baseUrl() + "app/service.json",
                  {{"data", ""}, {"PkCode", "s3cret-7"}, {"accessToken", "s3cret-8"}, {"version", "1.0"}}));
    const QStringList lines = logLines();
    ASSERT_EQ(lines.size(), 2);
    const QString all = lines.join('\n');
    for (int i = 1; i <= 8; ++i)
        EXPECT_FALSE(all.contains(QStringLiteral("s3cret-%1").arg(i))) << all.toStdString();
    EXPECT_TRUE(all.contains("\"Password\":\"***\"")) << all.toStdString();
    EXPECT_TRUE(all.contains("accessToken=***")) << all.toStdString();
    // U+2028 separates lines, and the others steer text direction without being visible. After
    // U+202E, for instance, "gnp.exe" is displayed as "exe.png".
    for (const char16_t hidden : {u'\u202e', u'\u2028', u'\u2066', u'\u2069', u'\u200f', u'\u061c'})
        EXPECT_FALSE(all.contains(QChar(hidden))) << int(hidden);
    // These escapes have a plain backslash because the log wrote them itself. One that came from
    // the client's JSON would show as \x5c, as in the earlier log test.
    EXPECT_TRUE(all.contains("abc\\u202egnp.exe\\u2028next\\u2066x\\u2069\\u200f\\u061c")) << all.toStdString();
}
