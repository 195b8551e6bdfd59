// Tests of tools/httpd: the HTTP/1.1 server over real sockets.
#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <memory>

#include "NetTestUtil.h"
#include "tools/httpd/Server.h"

using namespace kvr;
using namespace kvr::testtools;

namespace {

// Lets a test read the decoded fields back from the JSON answer. Each key occurs once, as in the
// map.
QJsonObject formJson(const QMap<QString, QString>& form) {
  QJsonObject o;
  for (auto it = form.begin(); it != form.end(); ++it) o.insert(it.key(), it.value());
  return o;
}

// A server whose handler echoes the request as JSON: path, method, form, parts, body size.
class EchoServer {
 public:
  EchoServer() {
    // Runs for each request that was read completely and correctly. The request is recorded first,
    // so requests also shows those that custom leaves unanswered.
    server.setHandler([this](const httpd::Request& rq, httpd::Responder rs) {
      requests.append(rq);
      // A test sets custom to answer in its own way; while it is empty the echo below is used.
      if (custom) {
        custom(rq, rs);
        return;
      }
      QJsonObject o;
      o.insert("path", rq.path);
      o.insert("method", QString::fromLatin1(rq.method));
      o.insert("form", formJson(rq.form));
      o.insert("bodySize", int(rq.body.size()));
      o.insert("connection", QString::number(rq.connectionId));
      o.insert("sequence", rq.sequence);
      // The data of a part may be any bytes, which JSON texts cannot carry, so it is sent as hex
      // and turned back by the test.
      QJsonArray parts;
      for (const httpd::Part& p : rq.parts) {
        parts.append(QJsonObject{{"name", p.name},
                                 {"fileName", p.fileName},
                                 {"hasFileName", p.hasFileName},
                                 {"contentType", p.contentType},
                                 {"hex", QString::fromLatin1(p.data.toHex())}});
      }
      o.insert("parts", parts);
      rs.send(httpd::Response::json(QJsonDocument(o).toJson(QJsonDocument::Compact)));
    });
    // Port 0 picks a free port, which url reads back. EXPECT is used because a fatal gtest
    // assertion does not compile in a constructor.
    EXPECT_TRUE(server.listen(QHostAddress::LocalHost, 0));
  }
  // path comes without a leading slash. It is added after arg has run, so a percent sign in it is
  // not taken for a placeholder.
  QString url(const QString& path = QString()) const {
    return QStringLiteral("http://127.0.0.1:%1/").arg(server.port()) + path;
  }

  httpd::Server server;
  QList<httpd::Request> requests;
  std::function<void(const httpd::Request&, httpd::Responder)> custom;
};

}  // namespace

// ---------------------------------------------------------------------------------------
// Form and multipart decoding, without sockets

TEST(HttpdForm, DecodesPlusPercentAndUtf8) {
  // The odd fields: "bare" has no equals sign but still counts as a field, and "%zz%" holds no
  // valid escape and stays as it is.
  const QMap<QString, QString> f =
      httpd::decodeForm("name=%E5%B0%8F%E6%BE%9C&a=1+2&b=1%2B2&empty=&bare&c=%zz%&d=x%3Dy%26z");
  EXPECT_EQ(f.value("name"), QString::fromUtf8("小澜"));
  EXPECT_EQ(f.value("a"), "1 2");
  EXPECT_EQ(f.value("b"), "1+2");
  EXPECT_TRUE(f.contains("empty"));
  EXPECT_EQ(f.value("empty"), "");
  EXPECT_TRUE(f.contains("bare"));
  EXPECT_EQ(f.value("c"), "%zz%");
  EXPECT_EQ(f.value("d"), "x=y&z");
}

TEST(HttpdForm, EncodeRoundTrip) {
  const QList<QPair<QString, QString>> fields = {
      {"data", QString::fromUtf8("{\n    \"cmd\": \"10006\",\n    \"nickName\": \"小澜 + 朋友 100%\"\n}\n")},
      {"pkCode", "a+b/c=="},
      {"version", "1.0"}};
  const QByteArray enc = httpd::encodeForm(fields);
  // The encoder writes a space and a plus sign as percent escapes. A plain plus would be read back
  // as a space, which would spoil a token like the one above.
  EXPECT_FALSE(enc.contains('+'));
  EXPECT_FALSE(enc.contains(' '));
  // Compares lists, so the order of the fields has to survive too.
  EXPECT_EQ(httpd::decodeFormFields(enc), fields);
}

TEST(HttpdForm, BoundaryQuotedOrNot) {
  EXPECT_EQ(httpd::multipartBoundary("multipart/form-data; boundary=abc123"), "abc123");
  // The quotes are not part of the boundary, and inside them characters such as the slash and the
  // equals sign are allowed.
  EXPECT_EQ(httpd::multipartBoundary("multipart/form-data; boundary=\"boundary_.oOo._A+b/=\""),
            "boundary_.oOo._A+b/=");
  // The parameter name is found in any case, and an unquoted value ends at the next semicolon.
  EXPECT_EQ(httpd::multipartBoundary("Multipart/Form-Data;charset=utf-8;BOUNDARY=x;y=z"), "x");
  EXPECT_TRUE(httpd::multipartBoundary("multipart/form-data").isEmpty());
}

TEST(HttpdForm, MultipartPartsWithBinaryData) {
  // Binary data made to mislead the parser. It holds a line break with two dashes but another
  // word, and "--B" without a line break before it; neither ends the part. The zero byte must not
  // cut the data short.
  const QByteArray data = bin("\xff\xd8\r\n--xx\r\n\0\x01--B\r\nB");
  // The text before the first delimiter and after the closing one belongs to no part and must be
  // ignored.
  const QByteArray body = "preamble\r\n--B\r\n"
                          "Content-Disposition: form-data; name=\"memberSysId\"\r\n\r\n"
                          "1001\r\n--B\r\n"
                          "Content-Disposition: form-data; name=\"imgIdFront\"; filename=\"imgIdFront.png\"\r\n"
                          "Content-Type: image/png\r\n\r\n" +
                          data +
                          "\r\n--B\r\n"
                          "Content-Disposition: form-data; name=\"f2\"; filename*=UTF-8''%E5%A4%B4.png\r\n\r\n"
                          "x\r\n--B--\r\nepilogue";
  QList<httpd::Part> parts;
  QString error;
  ASSERT_TRUE(httpd::parseMultipart(body, "B", &parts, &error)) << error.toStdString();
  ASSERT_EQ(parts.size(), 3);
  EXPECT_EQ(parts[0].name, "memberSysId");
  EXPECT_FALSE(parts[0].hasFileName);
  EXPECT_EQ(parts[0].data, "1001");
  EXPECT_EQ(parts[1].name, "imgIdFront");
  EXPECT_EQ(parts[1].fileName, "imgIdFront.png");
  EXPECT_TRUE(parts[1].hasFileName);
  EXPECT_EQ(parts[1].contentType, "image/png");
  // Exact equality also shows that the line break before the delimiter belongs to the delimiter
  // and not to the data.
  EXPECT_EQ(parts[1].data, data);
  // The name was given in the filename* form, as percent escapes of UTF-8.
  EXPECT_EQ(parts[2].fileName, QString::fromUtf8("头.png"));
}

TEST(HttpdForm, MalformedMultipartIsRefused) {
  QList<httpd::Part> parts;
  // Refused here are a body without a delimiter, then a part that no delimiter ends, then headers
  // without the empty line after them.
  EXPECT_FALSE(httpd::parseMultipart("no delimiter at all", "B", &parts));
  EXPECT_FALSE(httpd::parseMultipart("--B\r\nContent-Disposition: form-data; name=a\r\n\r\nvalue", "B", &parts));
  EXPECT_FALSE(httpd::parseMultipart("--B\r\nheaders without end", "B", &parts));
  // A closing delimiter alone is well formed and means no parts at all.
  EXPECT_TRUE(httpd::parseMultipart("--B--\r\n", "B", &parts));
  EXPECT_TRUE(parts.isEmpty());
}

// ---------------------------------------------------------------------------------------
// Over sockets

TEST(Httpd, FormFieldsOverQNetworkAccessManager) {
  EchoServer es;
  QNetworkAccessManager nam;
  const QString data = QString::fromUtf8("{\n    \"cmd\": \"10006\",\n    \"nickName\": \"小澜 a+b\"\n}\n");
  const Result r = wait(postForm(nam, es.url("app/service.json"),
                                 {{"data", data}, {"pkCode", "tok+en%2B"}, {"version", "1.0"}}));
  ASSERT_TRUE(r.finished);
  EXPECT_EQ(r.error, QNetworkReply::NoError);
  EXPECT_EQ(r.status, 200);
  EXPECT_EQ(r.contentType, "application/json");
  EXPECT_EQ(r.json["path"].toString(), "app/service.json");
  EXPECT_EQ(r.json["method"].toString(), "POST");
  const QJsonObject form = r.json["form"].toObject();
  EXPECT_EQ(form["data"].toString(), data);
  // The value holds both a plus and a text that looks like an escape. It arrives unchanged only if
  // it is decoded exactly once; a second pass would make "tok en+" of it.
  EXPECT_EQ(form["pkCode"].toString(), "tok+en%2B");
  EXPECT_EQ(form["version"].toString(), "1.0");
}

TEST(Httpd, HandWrittenFormEncoding) {
  EchoServer es;
  QNetworkAccessManager nam;
  // The body is written by hand because postForm would never send a plain plus for a space, while
  // other clients do.
  const Result r = wait(nam.post(formRequest(es.url("x")), "a=1+2&b=1%2B2&c=%E4%B8%AD%E6%96%87"));
  const QJsonObject form = r.json["form"].toObject();
  EXPECT_EQ(form["a"].toString(), "1 2");
  EXPECT_EQ(form["b"].toString(), "1+2");
  EXPECT_EQ(form["c"].toString(), QString::fromUtf8("中文"));
}

TEST(Httpd, MultipartOverQNetworkAccessManager) {
  EchoServer es;
  QNetworkAccessManager nam;
  QByteArray jpeg = bin("\xff\xd8\xff\xe0");
  // A text that looks like a delimiter, an empty line and zero bytes, all inside the file data.
  jpeg += bin("\r\n--boundary\r\n\r\n\0\0\r\n");
  // Steps of 7 run through all 256 byte values before they repeat, so 3000 bytes contain every one
  // of them.
  for (int i = 0; i < 3000; ++i) jpeg += char(i * 7);
  // Begins with an empty line, the same bytes that end the headers of a part, so a parser that
  // skips too much would lose them.
  const QByteArray back = QByteArray("\r\n\r\n") + jpeg.left(100);
  const Result r = wait(postMultipart(nam, es.url("app/file/upload.json"),
                                      {{"memberSysId", "1001"}, {"pkCode", "tok"}, {"version", "1.0"}},
                                      {{"imgIdFront", jpeg}, {"imgIdBack", back}}));
  ASSERT_TRUE(r.finished);
  ASSERT_EQ(r.status, 200) << r.body.toStdString();
  const QJsonObject form = r.json["form"].toObject();
  EXPECT_EQ(form["memberSysId"].toString(), "1001");
  EXPECT_EQ(form["pkCode"].toString(), "tok");
  EXPECT_EQ(form["version"].toString(), "1.0");
  // Only plain fields go into form; files are found in parts.
  EXPECT_FALSE(form.contains("imgIdFront"));
  const QJsonArray parts = r.json["parts"].toArray();
  // Three fields and two files. They keep the order in which they were sent, so the files have the
  // indexes 3 and 4.
  ASSERT_EQ(parts.size(), 5);
  const QJsonObject front = parts[3].toObject();
  EXPECT_EQ(front["name"].toString(), "imgIdFront");
  EXPECT_EQ(front["fileName"].toString(), "imgIdFront.png");
  EXPECT_EQ(front["contentType"].toString(), "image/png");
  EXPECT_EQ(QByteArray::fromHex(front["hex"].toString().toLatin1()), jpeg);
  const QJsonObject backPart = parts[4].toObject();
  EXPECT_EQ(backPart["name"].toString(), "imgIdBack");
  EXPECT_EQ(QByteArray::fromHex(backPart["hex"].toString().toLatin1()), back);
  ASSERT_EQ(es.requests.size(), 1);
  EXPECT_EQ(es.requests[0].fileParts().size(), 2);
}

TEST(Httpd, KeepAliveServesSeveralRequestsOnOneConnection) {
  EchoServer es;
  QNetworkAccessManager nam;
  for (int i = 0; i < 5; ++i) {
    // Each answer is awaited before the next request goes out, so the client has an idle
    // connection to use again.
    const Result r = wait(postForm(nam, es.url("hb/heart.json"), {{"n", QString::number(i)}}));
    ASSERT_EQ(r.status, 200);
  }
  ASSERT_EQ(es.requests.size(), 5);
  for (int i = 0; i < 5; ++i) {
    EXPECT_EQ(es.requests[i].connectionId, es.requests[0].connectionId);
    // sequence counts the requests of one connection from 0.
    EXPECT_EQ(es.requests[i].sequence, i);
    EXPECT_EQ(es.requests[i].form.value("n"), QString::number(i));
  }
  EXPECT_EQ(es.server.connectionCount(), 1);
}

TEST(Httpd, ManyParallelRequestsAreAllAnswered) {
  EchoServer es;
  QNetworkAccessManager nam;
  QList<QNetworkReply*> replies;
  // All are sent before the first is awaited, so the server has several open connections and
  // requests at a time.
  for (int i = 0; i < 20; ++i) replies.append(postForm(nam, es.url("p"), {{"n", QString::number(i)}}));
  for (int i = 0; i < 20; ++i) {
    const Result r = wait(replies[i]);
    ASSERT_EQ(r.status, 200);
    // Each reply must carry its own number, so no answer may end up on another request.
    EXPECT_EQ(r.json["form"].toObject()["n"].toString(), QString::number(i));
  }
}

TEST(Httpd, PipelinedRequestsAreAnsweredInOrderEvenWhenAnsweredOutOfOrder) {
  EchoServer es;
  // Holding a copy of the Responder keeps the first request open after the handler has returned.
  QList<httpd::Responder> held;
  es.custom = [&](const httpd::Request& rq, httpd::Responder rs) {
    if (rq.path == "first") {
      held.append(rs);  // answered last
    } else {
      rs.send(200, "text/plain", rq.path.toUtf8());
    }
  };
  // Three requests in one piece, with a different way to state the body in each. The chunks "wxyz"
  // and "12" of the third join to "wxyz12"; the chunk extension and the trailer are no part of the
  // body.
  const QByteArray three = "POST /first HTTP/1.1\r\nHost: x\r\nContent-Length: 3\r\n\r\nabc"
                           "POST /second HTTP/1.1\r\nHost: x\r\nContent-Length: 0\r\n\r\n"
                           "POST /third HTTP/1.1\r\nHost: x\r\nTransfer-Encoding: chunked\r\n\r\n"
                           "4\r\nwxyz\r\n2;ext=1\r\n12\r\n0\r\nTrailer: t\r\n\r\n";
  // By then the second and third request have long been answered by the handler. The server must
  // keep those answers back until the first is sent, as HTTP/1.1 requires answers in the order of
  // the requests.
  QTimer::singleShot(200, [&] {
    ASSERT_EQ(held.size(), 1);
    held[0].send(200, "text/plain", "first");
  });
  // Stops reading once the third answer is complete instead of waiting for the full 5 seconds.
  const Raw raw = rawExchange(es.server.port(), three, 5000,
                              [](const QByteArray& got) { return countResponses(got) >= 3 && got.endsWith("third"); });
  ASSERT_EQ(es.requests.size(), 3);
  EXPECT_EQ(es.requests[0].body, "abc");
  EXPECT_EQ(es.requests[2].body, "wxyz12");
  // Each search includes the empty line after the headers, so only a body can match.
  const qsizetype a = raw.received.indexOf("\r\n\r\nfirst");
  const qsizetype b = raw.received.indexOf("\r\n\r\nsecond");
  const qsizetype c = raw.received.indexOf("\r\n\r\nthird");
  // An answer that is missing gives -1, so this has to hold before the comparisons of the
  // positions mean anything.
  ASSERT_GE(a, 0) << raw.received.toStdString();
  EXPECT_LT(a, b);
  EXPECT_LT(b, c);
  EXPECT_TRUE(raw.received.startsWith("HTTP/1.1 200 OK\r\n"));
  EXPECT_TRUE(raw.received.contains("Content-Length: 5\r\n"));
  EXPECT_TRUE(raw.received.contains("Connection: keep-alive\r\n"));
}

TEST(Httpd, HeldAnswerAfterTheClientLeftDoesNotCrash) {
  EchoServer es;
  httpd::Responder later;
  es.custom = [&](const httpd::Request&, httpd::Responder rs) { later = rs; };
  // The client gives up after 300 ms without an answer, and the Responder in later outlives its
  // connection.
  rawExchange(es.server.port(), "POST /x HTTP/1.1\r\nContent-Length: 0\r\n\r\n", 300);
  ASSERT_EQ(es.requests.size(), 1);
  // The server notices the closed connection in the event loop, so the test has to let that run.
  ASSERT_TRUE(spinUntil([&] { return !later.isConnected(); }, 3000));
  // Pending means not yet answered, whether or not anybody is left to read the answer. The first
  // send ends it, even if the bytes go nowhere.
  EXPECT_TRUE(later.isPending());
  later.send(200, "text/plain", "too late");
  EXPECT_FALSE(later.isPending());
  later.send(200, "text/plain", "twice");  // ignored
  later.drop();                            // ignored
  // The server still works.
  QNetworkAccessManager nam;
  // Back to the echo, since the handler above would hold this request as well.
  es.custom = nullptr;
  EXPECT_EQ(wait(postForm(nam, es.url("y"), {})).status, 200);
}

TEST(Httpd, HeldAnswerAfterTheServerIsGoneDoesNotCrash) {
  httpd::Responder later;
  {
    httpd::Server server;
    server.setHandler([&](const httpd::Request&, httpd::Responder rs) { later = rs; });
    ASSERT_TRUE(server.listen());
    QNetworkAccessManager nam;
    QNetworkReply* reply = postForm(nam, QStringLiteral("http://127.0.0.1:%1/x").arg(server.port()), {});
    // The block must not end before the handler has stored its Responder, or there would be
    // nothing to test.
    ASSERT_TRUE(spinUntil([&] { return later.isPending(); }));
    // The server is about to go away, so the request is given up here.
    reply->abort();
    reply->deleteLater();
  }
  // The server was destroyed at the end of the block, so the Responder must not reach for it,
  // neither in send nor when the last copy is released on the next line.
  later.send(200, "text/plain", "nobody listens");
  later = httpd::Responder();
  SUCCEED();
}

TEST(Httpd, DelayedAnswer) {
  EchoServer es;
  es.custom = [&](const httpd::Request&, httpd::Responder rs) {
    // The lambda captures rs by value. That copy keeps the request open until the timer fires;
    // without it the request would be answered with 500 when the handler returns.
    QTimer::singleShot(300, [rs] { rs.send(200, "text/plain", "late"); });
  };
  QNetworkAccessManager nam;
  QElapsedTimer t;
  t.start();
  const Result r = wait(postForm(nam, es.url("x"), {}));
  // Shows that the answer was not sent early; the 10 ms leave room for the inaccuracy of timers.
  EXPECT_GE(t.elapsed(), 290);
  EXPECT_EQ(r.body, "late");
}

TEST(Httpd, DropClosesWithoutAnswer) {
  EchoServer es;
  es.custom = [&](const httpd::Request&, httpd::Responder rs) { rs.drop(); };
  QNetworkAccessManager nam;
  const Result r = wait(postForm(nam, es.url("x"), {}));
  ASSERT_TRUE(r.finished);
  EXPECT_NE(r.error, QNetworkReply::NoError);
  // Status 0 means that no HTTP status line was received.
  EXPECT_EQ(r.status, 0);
  // QNetworkAccessManager re-sends a request whose connection closed before any answer.
  EXPECT_GE(es.requests.size(), 1);
  EXPECT_LE(es.requests.size(), 3);
  // Raw: nothing comes back, the connection is closed.
  const Raw raw = rawExchange(es.server.port(), "POST /x HTTP/1.1\r\nContent-Length: 0\r\n\r\n");
  EXPECT_TRUE(raw.closedByServer);
  EXPECT_TRUE(raw.received.isEmpty());
}

TEST(Httpd, UnansweredRequestGets500) {
  EchoServer es;
  // The only Responder is destroyed when the handler returns. The server then answers by itself,
  // so that the client does not wait for ever.
  es.custom = [&](const httpd::Request&, httpd::Responder) {};  // forgets the responder
  QNetworkAccessManager nam;
  EXPECT_EQ(wait(postForm(nam, es.url("x"), {})).status, 500);
}

TEST(Httpd, ErrorStatusAndHeaders) {
  EchoServer es;
  es.custom = [&](const httpd::Request&, httpd::Responder rs) {
    httpd::Response r = httpd::Response::make(503, "text/plain", "busy");
    // An extra header goes out beside those the server writes itself.
    r.headers.append(qMakePair(QByteArray("X-Test"), QByteArray("yes")));
    rs.send(r);
  };
  QNetworkAccessManager nam;
  QNetworkReply* reply = postForm(nam, es.url("x"), {});
  // The pointer is kept because the custom header is read from the reply after wait has returned.
  const Result r = wait(reply);
  EXPECT_EQ(r.status, 503);
  EXPECT_EQ(r.error, QNetworkReply::ServiceUnavailableError);
  EXPECT_EQ(r.body, "busy");
  EXPECT_EQ(reply->rawHeader("X-Test"), "yes");
}

TEST(Httpd, LargeAnswerAndLargeBody) {
  EchoServer es;
  QByteArray big(10 * 1024 * 1024, 'x');
  // Changes one byte in each block of 4096, going through the letters a to z, so that a lost or
  // swapped block shows up in the comparison.
  for (int i = 0; i < big.size(); i += 4096) big[i] = char('a' + (i / 4096) % 26);
  es.custom = [&](const httpd::Request& rq, httpd::Responder rs) {
    // One handler for both directions: an empty body asks for the large answer, any other gets its
    // own size back.
    rs.send(200, "application/octet-stream", rq.body.isEmpty() ? big : QByteArray::number(rq.body.size()));
  };
  QNetworkAccessManager nam;
  const Result r = wait(postForm(nam, es.url("big"), {}), 30000);
  EXPECT_EQ(r.body.size(), big.size());
  // Written as EXPECT_TRUE because EXPECT_EQ would print both 10 MiB arrays on a failure.
  EXPECT_TRUE(r.body == big);
  QNetworkRequest req{QUrl(es.url("up"))};
  // With this type the body is plain bytes and is not decoded as a form.
  req.setHeader(QNetworkRequest::ContentTypeHeader, QByteArray("application/octet-stream"));
  const Result up = wait(nam.post(req, big), 30000);
  EXPECT_EQ(up.body, QByteArray::number(big.size()));
}

TEST(Httpd, MalformedRequestsGetErrorsAndTheServerSurvives) {
  EchoServer es;
  const quint16 port = es.server.port();
  struct Case {
    QByteArray bytes;
    QByteArray status;
  };
  // Two lengths that differ, or a length together with chunked encoding, leave the end of the body
  // unclear and are refused. The oversized Content-Length gets 413 although no body follows, so
  // the server decides from the header alone. The header of 70 KiB gets 431 even when its end
  // never arrives, so the server does not collect without limit.
  const QList<Case> cases = {
      {"GARBAGE\r\n\r\n", "HTTP/1.1 400"},
      {"POST /x HTTP/1.1 extra\r\n\r\n", "HTTP/1.1 400"},
      {"POST x HTTP/1.1\r\n\r\n", "HTTP/1.1 400"},
      {"POST /x FTP/1.0\r\n\r\n", "HTTP/1.1 400"},
      {"POST /x HTTP/2.0\r\n\r\n", "HTTP/1.1 505"},
      {"POST /x HTTP/1.1\r\nno colon here\r\n\r\n", "HTTP/1.1 400"},
      {"POST /x HTTP/1.1\r\nBad Name: v\r\n\r\n", "HTTP/1.1 400"},
      {"POST /x HTTP/1.1\r\nContent-Length: abc\r\n\r\n", "HTTP/1.1 400"},
      {"POST /x HTTP/1.1\r\nContent-Length: -5\r\n\r\n", "HTTP/1.1 400"},
      {"POST /x HTTP/1.1\r\nContent-Length: 3\r\nContent-Length: 4\r\n\r\nabcd", "HTTP/1.1 400"},
      {"POST /x HTTP/1.1\r\nContent-Length: 999999999999\r\n\r\n", "HTTP/1.1 413"},
      {"POST /x HTTP/1.1\r\nTransfer-Encoding: chunked\r\nContent-Length: 3\r\n\r\nabc", "HTTP/1.1 400"},
      {"POST /x HTTP/1.1\r\nTransfer-Encoding: gzip\r\n\r\n", "HTTP/1.1 501"},
      {"POST /x HTTP/1.1\r\nTransfer-Encoding: chunked\r\n\r\nzz\r\n", "HTTP/1.1 400"},
      {"POST /x HTTP/1.1\r\nTransfer-Encoding: chunked\r\n\r\n3\r\nabcX\r\n", "HTTP/1.1 400"},
      {"POST /x HTTP/1.1\r\nContent-Type: multipart/form-data\r\nContent-Length: 3\r\n\r\nabc", "HTTP/1.1 400"},
      {"POST /x HTTP/1.1\r\nContent-Type: multipart/form-data; boundary=B\r\nContent-Length: 3\r\n\r\nabc",
       "HTTP/1.1 400"},
      {"POST /x HTTP/1.1\r\nX: " + QByteArray(70 * 1024, 'a') + "\r\n\r\n", "HTTP/1.1 431"},
      {"POST /x HTTP/1.1\r\nX: " + QByteArray(70 * 1024, 'a'), "HTTP/1.1 431"},
      {bin("\0\x01\x02\xff\r\n\r\n"), "HTTP/1.1 400"},
  };
  // Each row uses a connection of its own. After such an error the server cannot tell where the
  // next request would begin, so it must close the connection.
  for (const Case& c : cases) {
    const Raw raw = rawExchange(port, c.bytes);
    EXPECT_TRUE(raw.received.startsWith(c.status)) << c.bytes.left(80).toStdString() << " -> "
                                                   << raw.received.left(80).toStdString();
    EXPECT_TRUE(raw.closedByServer) << c.bytes.left(80).toStdString();
  }
  // None of these requests may reach the handler.
  EXPECT_TRUE(es.requests.isEmpty());
  // A good request before a bad one on the same connection is still answered first.
  const Raw mixed = rawExchange(port, "POST /good HTTP/1.1\r\nContent-Length: 0\r\n\r\nBAD\r\n\r\n");
  EXPECT_TRUE(mixed.received.startsWith("HTTP/1.1 200"));
  EXPECT_TRUE(mixed.received.contains("HTTP/1.1 400"));
  // The server survives.
  QNetworkAccessManager nam;
  EXPECT_EQ(wait(postForm(nam, es.url("after"), {{"a", "1"}})).status, 200);
}

TEST(Httpd, SmallBodyLimitGives413) {
  EchoServer es;
  // The limit itself is still allowed: 10 bytes pass and 11 are refused.
  es.server.setMaxBodyBytes(10);
  QNetworkAccessManager nam;
  EXPECT_EQ(wait(nam.post(formRequest(es.url("x")), QByteArray(11, 'a'))).status, 413);
  EXPECT_EQ(wait(nam.post(formRequest(es.url("x")), QByteArray(10, 'a'))).status, 200);
}

TEST(Httpd, HttpOneZeroClosesAndSlowClientIsServed) {
  EchoServer es;
  // HTTP/1.0 closes the connection after an answer by default. The request also shows how the
  // target is split: "/a%20b/c?q=1" gives the path "a b/c" without the leading slash and the query
  // "q=1".
  const Raw raw = rawExchange(es.server.port(), "POST /a%20b/c?q=1 HTTP/1.0\r\nContent-Length: 3\r\n\r\nx=1");
  EXPECT_TRUE(raw.received.startsWith("HTTP/1.1 200"));
  EXPECT_TRUE(raw.received.contains("Connection: close"));
  EXPECT_TRUE(raw.closedByServer);
  ASSERT_EQ(es.requests.size(), 1);
  EXPECT_EQ(es.requests[0].path, "a b/c");
  EXPECT_EQ(es.requests[0].query, "q=1");
  EXPECT_EQ(es.requests[0].body, "x=1");

  // Byte by byte.
  QTcpSocket s;
  s.connectToHost(QHostAddress::LocalHost, es.server.port());
  ASSERT_TRUE(spinUntil([&] { return s.state() == QAbstractSocket::ConnectedState; }));
  const QByteArray req = "POST /slow HTTP/1.1\r\nContent-Length: 5\r\nConnection: close\r\n\r\nhello";
  // Client and server share one thread, so spinFor lets the server read each byte before the next
  // is sent. It has to keep a partial request at any point, even in the middle of a header.
  for (char ch : req) {
    s.write(&ch, 1);
    s.flush();
    spinFor(1);
  }
  QByteArray got;
  // The answer may come in pieces too. The brace after the empty line is the start of the JSON
  // body, so the headers are complete by then.
  spinUntil([&] {
    got += s.readAll();
    return got.contains("\r\n\r\n{");
  });
  EXPECT_TRUE(got.startsWith("HTTP/1.1 200"));
  ASSERT_EQ(es.requests.size(), 2);
  EXPECT_EQ(es.requests[1].body, "hello");
}

TEST(Httpd, ExceptionInHandlerGives500) {
  EchoServer es;
  // The exception must be caught by the server, since Qt does not support exceptions passing
  // through its event loop.
  es.custom = [&](const httpd::Request&, httpd::Responder) { throw std::runtime_error("boom"); };
  QNetworkAccessManager nam;
  EXPECT_EQ(wait(postForm(nam, es.url("x"), {})).status, 500);
}

TEST(Httpd, CloseEndsConnections) {
  EchoServer es;
  QNetworkAccessManager nam;
  EXPECT_EQ(wait(postForm(nam, es.url("x"), {})).status, 200);
  // The connection is still open after the answer because of keep-alive, so close has something to
  // end.
  EXPECT_EQ(es.server.connectionCount(), 1);
  es.server.close();
  EXPECT_EQ(es.server.connectionCount(), 0);
  EXPECT_FALSE(es.server.isListening());
  // Nobody listens on the port any more, so the client gets an error instead of an answer.
  const Result r = wait(postForm(nam, es.url("x"), {}));
  EXPECT_NE(r.error, QNetworkReply::NoError);
}

TEST(Httpd, HandlerRunningANestedEventLoopWhileTheClientLeaves) {
  EchoServer es;
  es.custom = [&](const httpd::Request& rq, httpd::Responder rs) {
    // While this runs, the server can get more data or a disconnect for the very connection whose
    // handler has not returned yet.
    spinFor(150);  // e.g. a test slot that waits; the client goes away meanwhile
    rs.send(200, "text/plain", rq.path.toUtf8());
  };
  // The client sends two pipelined requests and leaves after 50 ms.
  rawExchange(es.server.port(),
              "POST /a HTTP/1.1\r\nContent-Length: 0\r\n\r\nPOST /b HTTP/1.1\r\nContent-Length: 0\r\n\r\n", 50);
  // Longer than two runs of the handler, so whatever the server still does for the lost client is
  // over before the checks.
  spinFor(400);
  // /a was being handled when the client left. Whether /b still reaches the handler is left open.
  EXPECT_GE(es.requests.size(), 1);
  EXPECT_EQ(es.server.connectionCount(), 0);
  // Pipelined requests that arrive while the handler waits are served in order.
  const Raw raw = rawExchange(es.server.port(),
                              "POST /c HTTP/1.1\r\nContent-Length: 0\r\n\r\nPOST /d HTTP/1.1\r\nContent-Length: 0\r\n\r\n",
                              5000, [](const QByteArray& got) { return got.endsWith("\r\n\r\nd"); });
  EXPECT_LT(raw.received.indexOf("\r\n\r\nc"), raw.received.indexOf("\r\n\r\nd"));
  // A missing answer gives -1, which would pass the comparison above, so the first one must really
  // be there.
  EXPECT_GE(raw.received.indexOf("\r\n\r\nc"), 0);
}
