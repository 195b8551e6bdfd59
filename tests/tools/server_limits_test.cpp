// kvr-server against clients that are hostile, broken or slow: where it listens, the caps on
// bodies and connections, the time-outs, half-closed and malformed requests, the log.
#include <gtest/gtest.h>

#include <QProcess>
#include <QThread>
#include <mutex>

#include "NetTestUtil.h"
#include "tools/server/ProtocolServer.h"

using namespace kvr;
using namespace kvr::testtools;

namespace {

class ServerLimitsTest : public testing::Test {
 protected:
  void start(const http::Limits& limits = http::Limits()) {
    server.setLimits(limits);
    server.setLogSink([this](const QString& line) {
      std::lock_guard<std::mutex> lock(logMutex);
      log << line;
    });
    ASSERT_TRUE(server.listen(QHostAddress::LocalHost, 0));
  }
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
  QStringList logLines() {
    std::lock_guard<std::mutex> lock(logMutex);
    return log;
  }

  server::ProtocolServer server;
  std::mutex logMutex;
  QStringList log;
};

const QByteArray kStatusRequest = "GET / HTTP/1.1\r\nHost: x\r\n\r\n";

}  // namespace

TEST(KvrServer, ListensOnLoopbackUnlessGivenAHostAndWarnsForAnotherAddress) {
  struct Case {
    QStringList args;
    QString listening;
    bool warns;
  };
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
    if (server.activeConnections() == n) return true;
    QThread::msleep(10);
  }
  return false;
}

TEST_F(ServerLimitsTest, ConnectionsPastTheCapAreTurnedAwayWith503) {
  const auto servingExactly = [this](int n) { return ::servingExactly(server, n); };
  http::Limits l;
  l.maxConnections = 2;
  start(l);
  auto a = std::make_unique<Client>(server.port());
  Client b(server.port());
  ASSERT_TRUE(a->connected() && b.connected());
  ASSERT_TRUE(servingExactly(2)) << "both are being served (waiting for their requests)";
  Client third(server.port());
  bool closed = false;
  EXPECT_TRUE(third.readUntilClosed(2000, &closed).startsWith("HTTP/1.1 503"));
  EXPECT_TRUE(closed);
  a.reset();  // a place comes free
  ASSERT_TRUE(servingExactly(1));
  Client next(server.port());
  ASSERT_TRUE(next.send(kStatusRequest));
  EXPECT_TRUE(next.readUntilClosed(1000).startsWith("HTTP/1.1 200"));
}

TEST_F(ServerLimitsTest, SilentSlowAndDrippingClientsAreCutOff) {
  start(shortTimeouts());
  struct Case {
    const char* what;
    QByteArray first;  // sent at once
    int dripBytes;     // then one byte of a long header every 100 ms, this many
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
  for (qsizetype i = 0; i < request.size(); i += 8) {
    ASSERT_TRUE(client.send(request.mid(i, 8)));
    QThread::msleep(40);  // each pause far below the time-outs, the whole within the read time-out
  }
  EXPECT_TRUE(client.readUntilClosed(2000).startsWith("HTTP/1.1 200"));
}

TEST_F(ServerLimitsTest, AnswersAClientThatHalfClosesAfterSending) {
  start();
  Client client(server.port());
  const QByteArray form = "data=%7B%22cmd%22%3A%2230001%22%7D&pkCode=&version=1.0";
  ASSERT_TRUE(client.send("POST /app/service.json HTTP/1.1\r\nHost: x\r\n"
                          "Content-Type: application/x-www-form-urlencoded\r\nContent-Length: " +
                          QByteArray::number(form.size()) + "\r\n\r\n" + form));
  client.halfClose();
  bool closed = false;
  const QByteArray got = client.readUntilClosed(3000, &closed);
  EXPECT_TRUE(got.startsWith("HTTP/1.1 200")) << got.toStdString();
  EXPECT_TRUE(got.contains("\"apkVersion\""));
  EXPECT_TRUE(closed);
}

TEST_F(ServerLimitsTest, MalformedRequestsGet400AndTheServerGoesOn) {
  start(shortTimeouts());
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
  wait(postProtocol(nam, server.baseUrl(), "x%0A12:00:00.000 auth/login.json -> state 1 登录成功",
                    {{"cmd", "30001"}}, ""));
  wait(postProtocol(nam, server.baseUrl(), "app/service.json",
                    {{"cmd", "10007"}, {"mobile", QString::fromUtf8("\x1b[2J\x1b[31m139\r\n\\x0a")}}, ""));
  const QStringList lines = logLines();
  ASSERT_EQ(lines.size(), 2);
  for (const QString& line : lines) {
    for (const QChar ch : line) EXPECT_FALSE(ch.unicode() < 0x20 || ch.unicode() == 0x7f) << line.toStdString();
  }
  EXPECT_TRUE(lines[0].contains("x\\x0a12:00:00.000 auth/login.json")) << lines[0].toStdString();
  // JSON already writes its control characters as \u escapes; a backslash is escaped too, so
  // nothing in a line can pass for an escape the server wrote.
  EXPECT_TRUE(lines[1].contains("\\x5cu001b[2J")) << lines[1].toStdString();
  EXPECT_TRUE(lines[1].contains("\\x5cx0a")) << lines[1].toStdString();
}
