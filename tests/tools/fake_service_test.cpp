// Tests of tests/support/FakeService over real sockets.
#include <gtest/gtest.h>

#include <QJsonArray>
#include <QSignalSpy>
#include <QThread>
#include <algorithm>

#include "FakeService.h"
#include "NetTestUtil.h"

using namespace kvr;
using namespace kvr::test;
using namespace kvr::testtools;

namespace {

// Returns the object unchanged; the line breaks the test below finds in q.data are not made here.
QJsonObject pretty(const QJsonObject& o) {
    return o;
}

} // namespace

// Both fakes are alive at the same time, so two listening sockets on one address must have
// different ports.
TEST(FakeService, ListensOnLoopbackWithAnEphemeralPort) {
    FakeService a, b;
    EXPECT_TRUE(a.baseUrl().startsWith("http://127.0.0.1:"));
    EXPECT_TRUE(a.baseUrl().endsWith("/"));
    EXPECT_NE(a.port(), 0);
    EXPECT_NE(a.port(), b.port());
}

// The nickname and token hold a space, plus, equals, slash, percent and Chinese text. These are
// the characters form encoding has to escape: a plus sent as it is would be decoded as a space,
// and the comparisons below would fail.
TEST(FakeService, RecordsTheThreeFieldsAndTheCommand) {
    FakeService fake;
    fake.answerCmd("10006", Answer::ok());
    QNetworkAccessManager nam;
    const QJsonObject params{
        {"cmd", "10006"},
        {"member", QJsonObject{{"nickName", QString::fromUtf8("小澜 1+1=2 100%")}, {"memberSysId", "1001"}}}};
    const Result r = wait(postProtocol(nam, fake.baseUrl(), "app/service.json", pretty(params), "TOKEN+/="));
    EXPECT_EQ(r.status, 200);
    EXPECT_EQ(r.json["state"].toInt(), 1);
    EXPECT_EQ(r.json["msg"].toString(), QString::fromUtf8("操作成功"));
    EXPECT_TRUE(r.json["data"].isObject());
    EXPECT_EQ(r.contentType, "application/json");

    ASSERT_EQ(fake.count(), 1);
    const RecordedRequest q = fake.requests().first();
    EXPECT_EQ(q.path, "app/service.json");
    EXPECT_EQ(q.method, "POST");
    EXPECT_EQ(q.contentType, "application/x-www-form-urlencoded");
    EXPECT_EQ(q.pkCode, "TOKEN+/=");
    EXPECT_EQ(q.version, "1.0");
    EXPECT_TRUE(q.data.contains("\n")); // pretty-printed, as sent
    // Compares parsed objects, so neither the key order nor the white space of the sent text
    // matters.
    EXPECT_EQ(q.json, params);
    EXPECT_EQ(q.cmd, "10006");
    EXPECT_EQ(q.json["member"].toObject()["nickName"].toString(), QString::fromUtf8("小澜 1+1=2 100%"));
    // The three fields are data, pkCode and version; anything more would mean that a value was
    // split at an unescaped separator.
    EXPECT_EQ(q.form.size(), 3);
    EXPECT_TRUE(q.parts.isEmpty());
    EXPECT_EQ(fake.commands("10006").size(), 1);
    EXPECT_EQ(fake.requestsTo("app/service.json").size(), 1);
    // A path is found with or without its leading slash, although the recorded path has none.
    EXPECT_EQ(fake.requestsTo("/app/service.json").size(), 1);
    EXPECT_EQ(fake.last().cmd, "10006");
}

// Keeps a field sent empty apart from one not sent at all. Both read as an empty string in the
// record's members, so only form.contains tells them apart.
TEST(FakeService, EmptyDataAndAbsentFields) {
    FakeService fake;
    fake.answer("hb/heart.json", Answer::ok(QJsonObject{{"unreadMsgCount", "3"}}));
    fake.answer("auth/logout.json", Answer::ok());
    QNetworkAccessManager nam;
    // Empty params still send a data field, with empty text instead of an empty JSON object.
    EXPECT_EQ(
        wait(postProtocol(nam, fake.baseUrl(), "hb/heart.json", {}, "")).json["data"].toObject()["unreadMsgCount"],
        "3");
    // postForm sends just the fields it is given, so this request has neither data nor version.
    EXPECT_EQ(wait(postForm(nam, fake.baseUrl() + "auth/logout.json", {{"pkCode", "T"}})).status, 200);
    const QList<RecordedRequest> all = fake.requests();
    ASSERT_EQ(all.size(), 2);
    EXPECT_TRUE(all[0].form.contains("data"));
    EXPECT_EQ(all[0].data, "");
    EXPECT_TRUE(all[0].json.isEmpty());
    EXPECT_EQ(all[0].cmd, "");
    EXPECT_EQ(all[0].pkCode, "");
    EXPECT_FALSE(all[1].form.contains("data"));
    EXPECT_FALSE(all[1].form.contains("version"));
    EXPECT_EQ(all[1].version, "");
    EXPECT_EQ(all[1].pkCode, "T");
}

// Scripting command 10005 does not cover 60001 on the same path. The request is answered with an
// empty 404 and still recorded, so a test can find out what the client asked for without an answer
// being ready.
TEST(FakeService, UnscriptedRequestGets404AndIsRecorded) {
    FakeService fake;
    fake.answerCmd("10005", Answer::ok());
    QNetworkAccessManager nam;
    const Result r = wait(postProtocol(nam, fake.baseUrl(), "app/service.json", {{"cmd", "60001"}}, "T"));
    EXPECT_EQ(r.status, 404);
    EXPECT_EQ(r.error, QNetworkReply::ContentNotFoundError);
    EXPECT_TRUE(r.body.isEmpty());
    const Result r2 = wait(postProtocol(nam, fake.baseUrl(), "auth/login.json", {{"loginID", "1"}}, "pkCode"));
    EXPECT_EQ(r2.status, 404);
    EXPECT_EQ(fake.count(), 2);
    EXPECT_EQ(fake.commands("60001").size(), 1);
    EXPECT_EQ(fake.requestsTo("auth/login.json").first().pkCode, "pkCode");
}

// Queued answers are used up one by one, and the standing answer set with answerCmd serves from
// then on. It was set first here, so the order of the set-up calls does not decide: four requests
// give first, second, standing, standing.
TEST(FakeService, QueuedAnswersComeFirstAndInOrder) {
    FakeService fake;
    fake.answerCmd("10007", Answer::ok(QJsonObject(), "standing"));
    fake.queueCmd("10007", Answer::fail("first"));
    fake.queueCmd("10007", Answer::fail("second"));
    fake.queue("auth/login.json", Answer::fail("queued login"));
    QNetworkAccessManager nam;
    auto send = [&](const QString& path, const QJsonObject& p) {
        return wait(postProtocol(nam, fake.baseUrl(), path, p, "")).json;
    };
    EXPECT_EQ(send("app/service.json", {{"cmd", "10007"}})["msg"].toString(), "first");
    EXPECT_EQ(send("app/service.json", {{"cmd", "10007"}})["msg"].toString(), "second");
    EXPECT_EQ(send("app/service.json", {{"cmd", "10007"}})["msg"].toString(), "standing");
    EXPECT_EQ(send("app/service.json", {{"cmd", "10007"}})["msg"].toString(), "standing");
    EXPECT_EQ(send("auth/login.json", {})["msg"].toString(), "queued login");
    // This path has a queued answer but no standing one, so once the queue is used up it falls
    // back to 404, whose empty body gives an empty object.
    EXPECT_TRUE(send("auth/login.json", {}).isEmpty()); // 404 afterwards
}

// The path script is set first and would match both requests. 10005 has a script of its own and
// gets it; 10010 has none and falls through to the path's answer.
TEST(FakeService, CommandScriptsWinOverThePathScript) {
    FakeService fake;
    fake.answer("app/service.json", Answer::fail("any command"));
    fake.answerCmd("10005", Answer::ok(QJsonObject(), "profile"));
    QNetworkAccessManager nam;
    EXPECT_EQ(wait(postProtocol(nam, fake.baseUrl(), "app/service.json", {{"cmd", "10005"}}, "")).json["msg"],
              "profile");
    EXPECT_EQ(wait(postProtocol(nam, fake.baseUrl(), "app/service.json", {{"cmd", "10010"}}, "")).json["msg"],
              "any command");
}

// An answer can be a function of the recorded request. It runs anew for each request, as the
// counter shows.
TEST(FakeService, ComputedAnswers) {
    FakeService fake;
    fake.answerCmd("10005", [](const RecordedRequest& r) {
        return Answer::ok(QJsonObject{{"member", QJsonObject{{"memberSysId", r.json["memberSysId"]}}}});
    });
    // Captured by reference, so the count goes on between requests: three heartbeats must give 1,
    // 2 and 3, which also shows that the script runs once per request.
    int n = 0;
    fake.answer("hb/heart.json", [&n](const RecordedRequest&) {
        return Answer::ok(QJsonObject{{"unreadMsgCount", QString::number(++n)}});
    });
    QNetworkAccessManager nam;
    const Result r =
        wait(postProtocol(nam, fake.baseUrl(), "app/service.json", {{"cmd", "10005"}, {"memberSysId", "S9"}}, ""));
    EXPECT_EQ(r.json["data"].toObject()["member"].toObject()["memberSysId"].toString(), "S9");
    for (int i = 1; i <= 3; ++i) {
        const Result h = wait(postProtocol(nam, fake.baseUrl(), "hb/heart.json", {}, "T"));
        EXPECT_EQ(h.json["data"].toObject()["unreadMsgCount"].toString(), QString::number(i));
    }
}

// Shows what each kind of answer puts on the wire. ok, fail and expired build the state, msg and
// data envelope, json writes a bare value of any JSON type, and raw sends bytes with a chosen
// content type and status.
TEST(FakeService, AnswerBodies) {
    FakeService fake;
    fake.answerCmd("1", Answer::fail("bad", QJsonObject{{"code", "3"}}));
    fake.answerCmd("2", Answer::expired());
    fake.answerCmd("3", Answer::json(QJsonArray{1, "two", QJsonValue::Null}));
    fake.answerCmd("4", Answer::json(QString::fromUtf8("文本")));
    fake.answerCmd("5", Answer::json(42));
    fake.answerCmd("6", Answer::json(QJsonValue::Null));
    // The escape \xd8 ends before the j, which is not a hex digit, so the body is two bytes
    // followed by the text jpeg.
    fake.answerCmd("7", Answer::raw("\xff\xd8jpeg", "image/jpeg"));
    fake.answerCmd("8", Answer::raw("<html>", "text/html", 201));
    fake.answerCmd("9", Answer::fail("no data"));
    QNetworkAccessManager nam;
    auto send = [&](const char* cmd) {
        return wait(postProtocol(nam, fake.baseUrl(), "app/service.json", {{"cmd", cmd}}, ""));
    };
    const Result r1 = send("1");
    EXPECT_EQ(r1.json["state"].toInt(), 0);
    EXPECT_EQ(r1.json["msg"].toString(), "bad");
    EXPECT_EQ(r1.json["data"].toObject()["code"].toString(), "3");
    const Result r2 = send("2");
    EXPECT_EQ(r2.json["state"].toInt(), -1);
    EXPECT_EQ(r2.json["msg"].toString(), QString::fromUtf8("登录超时，请重新登录"));
    // Compared as bytes, because a bare array, string, number or null has no envelope to look into
    // and the compact form is part of what is checked.
    EXPECT_EQ(send("3").body, R"([1,"two",null])");
    EXPECT_EQ(send("4").body, QString::fromUtf8("\"文本\"").toUtf8());
    EXPECT_EQ(send("5").body, "42");
    EXPECT_EQ(send("6").body, "null");
    const Result r7 = send("7");
    EXPECT_EQ(r7.body, "\xff\xd8jpeg");
    EXPECT_EQ(r7.contentType, "image/jpeg");
    const Result r8 = send("8");
    EXPECT_EQ(r8.status, 201);
    EXPECT_EQ(r8.contentType, "text/html");
    const Result r9 = send("9");
    // fail without a data argument still writes the key, with null as its value, so contains is
    // true and isNull as well.
    EXPECT_TRUE(r9.json.contains("data"));
    EXPECT_TRUE(r9.json["data"].isNull());
}

// The client sees both the status code and a network error, since QNetworkReply reports HTTP 500
// as an error; the answer has no body.
TEST(FakeService, HttpErrorStatus) {
    FakeService fake;
    fake.answerCmd("10005", Answer::status(500));
    QNetworkAccessManager nam;
    const Result r = wait(postProtocol(nam, fake.baseUrl(), "app/service.json", {{"cmd", "10005"}}, ""));
    EXPECT_EQ(r.status, 500);
    EXPECT_NE(r.error, QNetworkReply::NoError);
    EXPECT_TRUE(r.body.isEmpty());
}

// A held answer stays in the fake until release is called with its tag, which lets a test choose
// the order in which replies finish, here b before a.
TEST(FakeService, HeldAnswersReleasedOutOfOrder) {
    FakeService fake;
    fake.answerCmd("A", Answer::ok(QJsonObject(), "a").held("a"));
    fake.answerCmd("B", Answer::ok(QJsonObject(), "b").held("b"));
    QNetworkAccessManager nam;
    QStringList finished;
    QNetworkReply* ra = postProtocol(nam, fake.baseUrl(), "app/service.json", {{"cmd", "A"}}, "");
    QNetworkReply* rb = postProtocol(nam, fake.baseUrl(), "app/service.json", {{"cmd", "B"}}, "");
    // The handlers are connected before the event loop runs again, so no finished signal can be
    // missed.
    QObject::connect(ra, &QNetworkReply::finished, [&] { finished << "a"; });
    QObject::connect(rb, &QNetworkReply::finished, [&] { finished << "b"; });
    ASSERT_TRUE(fake.waitForCount(2));
    EXPECT_EQ(fake.heldCount(), 2);
    EXPECT_EQ(fake.heldCount("a"), 1);
    // Gives a wrongly sent answer 100 ms to arrive; checking at once would pass even if nothing
    // were held.
    spinFor(100);
    EXPECT_TRUE(finished.isEmpty());
    EXPECT_EQ(fake.release("b"), 1);
    ASSERT_TRUE(spinUntil([&] { return finished.size() == 1; }));
    EXPECT_EQ(finished, QStringList{"b"});
    // An unknown tag releases nothing and returns 0, and the answer tagged a stays held.
    EXPECT_EQ(fake.release("nothing"), 0);
    EXPECT_EQ(fake.release("a"), 1);
    ASSERT_TRUE(spinUntil([&] { return finished.size() == 2; }));
    EXPECT_EQ(finished, (QStringList{"b", "a"}));
    // Both replies have already finished; wait still hands out their results.
    EXPECT_EQ(wait(ra).json["msg"].toString(), "a");
    EXPECT_EQ(wait(rb).json["msg"].toString(), "b");
    EXPECT_EQ(fake.heldCount(), 0);
}

// One script answers all four requests, so four held answers share the tag x and a single release
// sends them all.
TEST(FakeService, ReleaseSendsEveryAnswerWithTheTag) {
    FakeService fake;
    fake.answerCmd("A", Answer::ok(QJsonObject(), "a").held("x"));
    QNetworkAccessManager nam;
    QList<QNetworkReply*> replies;
    // All four must be on their way at once, since none is answered before the release.
    // QNetworkAccessManager opens at most six HTTP/1.1 connections to a host, so with more than
    // six requests the rest would stay queued and waitForCount could not succeed.
    for (int i = 0; i < 4; ++i)
        replies << postProtocol(nam, fake.baseUrl(), "app/service.json", {{"cmd", "A"}}, "");
    ASSERT_TRUE(fake.waitForCount(4));
    EXPECT_EQ(fake.release("x"), 4);
    for (QNetworkReply* r : replies)
        EXPECT_EQ(wait(r).json["msg"].toString(), "a");
}

// A delay alone counts from the request; with held it counts from the release.
TEST(FakeService, DelayedAndHeldThenDelayed) {
    FakeService fake;
    fake.answerCmd("D", Answer::ok().delayed(300));
    fake.answerCmd("H", Answer::ok().held("h").delayed(200));
    QNetworkAccessManager nam;
    QElapsedTimer t;
    t.start();
    const Result r = wait(postProtocol(nam, fake.baseUrl(), "app/service.json", {{"cmd", "D"}}, ""));
    // The limit is 10 ms below the delay of 300 to allow for timer inaccuracy.
    EXPECT_GE(t.elapsed(), 290);
    EXPECT_EQ(r.json["state"].toInt(), 1);

    QNetworkReply* h = postProtocol(nam, fake.baseUrl(), "app/service.json", {{"cmd", "H"}}, "");
    // Two, because the delayed request above is in the same record.
    ASSERT_TRUE(fake.waitForCount(2));
    spinFor(50);
    EXPECT_FALSE(h->isFinished());
    // The clock restarts just before the release, after at least 50 ms of holding. Had the 200 ms
    // run since the request, at most about 150 would be left and the check for 190 would fail.
    t.restart();
    fake.release("h");
    const Result rh = wait(h);
    EXPECT_GE(t.elapsed(), 190);
    EXPECT_EQ(rh.json["state"].toInt(), 1);
}

// A dropped connection gives an error and no HTTP status, so status reads 0. How many requests the
// fake sees depends on whether the network manager sends again, so the test accepts both cases.
TEST(FakeService, DropGivesTheClientANetworkError) {
    FakeService fake;
    fake.answerCmd("X", Answer::drop());
    QNetworkAccessManager nam;
    const Result r = wait(postProtocol(nam, fake.baseUrl(), "app/service.json", {{"cmd", "X"}}, ""));
    ASSERT_TRUE(r.finished);
    EXPECT_NE(r.error, QNetworkReply::NoError);
    EXPECT_EQ(r.status, 0);
    EXPECT_GE(fake.commands("X").size(), 1); // QNAM may re-send a dropped request
    // A one-shot drop before a standing answer: QNAM's re-sent request gets the answer.
    fake.queueCmd("Y", Answer::drop());
    fake.answerCmd("Y", Answer::ok(QJsonObject(), "after drop"));
    const Result y = wait(postProtocol(nam, fake.baseUrl(), "app/service.json", {{"cmd", "Y"}}, ""));
    ASSERT_TRUE(y.finished);
    // If the manager sent the request again, the first try took the queued drop and the second the
    // standing answer, hence two records. If it gave up, y carries an error and there is nothing
    // more to check.
    if (y.error == QNetworkReply::NoError) {
        EXPECT_EQ(y.json["msg"].toString(), "after drop");
        EXPECT_EQ(fake.commands("Y").size(), 2);
    }
    // The fake still works.
    fake.answerCmd("Z", Answer::ok());
    EXPECT_EQ(wait(postProtocol(nam, fake.baseUrl(), "app/service.json", {{"cmd", "Z"}}, "")).status, 200);
}

// Sends bodies far larger than one socket write, once as raw bytes and once as a JSON envelope, to
// show that neither is cut short or changed.
TEST(FakeService, HugeAnswer) {
    FakeService fake;
    QByteArray big(10 * 1024 * 1024, 'j');
    // Marks the first and last byte with values that differ from the filling, so a lost or shifted
    // end shows up.
    big[0] = '\xff';
    big[big.size() - 1] = '\xd9';
    fake.answer("app/file/download", Answer::raw(big, "image/jpeg"));
    fake.answerCmd("L", Answer::ok(QJsonObject{{"list", QJsonArray{QString(5 * 1024 * 1024, u'x')}}}));
    QNetworkAccessManager nam;
    // The waits get 30 seconds, as these transfers may take longer than an ordinary answer.
    const Result r = wait(postProtocol(nam, fake.baseUrl(), "app/file/download", {{"type", "photo"}}, "T"), 30000);
    EXPECT_EQ(r.status, 200);
    EXPECT_EQ(r.body.size(), big.size());
    // Compared inside EXPECT_TRUE, since EXPECT_EQ would print both 10 MiB arrays on a mismatch.
    EXPECT_TRUE(r.body == big);
    const Result l = wait(postProtocol(nam, fake.baseUrl(), "app/service.json", {{"cmd", "L"}}, ""), 30000);
    EXPECT_EQ(l.json["data"].toObject()["list"].toArray()[0].toString().size(), 5 * 1024 * 1024);
}

// Uploaded files go to parts in the order sent, plain fields to form, and pkCode and version are
// filled in from the form as for an ordinary post.
TEST(FakeService, RecordsMultipartUploads) {
    FakeService fake;
    fake.answer("app/file/upload.json", Answer::ok(QJsonObject(), "上传成功"));
    QNetworkAccessManager nam;
    // The contents hold line breaks, dashes and an empty line, which also occur in the multipart
    // framing. A parser that splits at these instead of at the full boundary would cut the files,
    // and the byte comparisons below would fail.
    const QByteArray front = bin("\xff\xd8\xff\xe0\r\n--\r\n\0\0front");
    const QByteArray back = bin("\xff\xd8\r\n\r\nback");
    const Result r = wait(postMultipart(nam, fake.baseUrl() + "app/file/upload.json",
                                        {{"memberSysId", "1001"}, {"pkCode", "TOKEN"}, {"version", "1.0"}},
                                        {{"imgIdFront", front}, {"imgIdBack", back}}));
    EXPECT_EQ(r.json["state"].toInt(), 1);
    const RecordedRequest q = fake.last();
    EXPECT_EQ(q.path, "app/file/upload.json");
    EXPECT_TRUE(q.contentType.startsWith("multipart/form-data"));
    EXPECT_EQ(q.form.value("memberSysId"), "1001");
    EXPECT_EQ(q.pkCode, "TOKEN");
    EXPECT_EQ(q.version, "1.0");
    EXPECT_FALSE(q.form.contains("data"));
    EXPECT_EQ(q.data, "");
    ASSERT_EQ(q.parts.size(), 2);
    EXPECT_EQ(q.parts[0].name, "imgIdFront");
    EXPECT_EQ(q.parts[0].fileName, "imgIdFront.png");
    EXPECT_EQ(q.parts[0].contentType, "image/png");
    EXPECT_EQ(q.parts[0].data, front);
    EXPECT_EQ(q.parts[1].name, "imgIdBack");
    EXPECT_EQ(q.parts[1].data, back);
}

// Each wait ends before the next post, so the requests come strictly one after another and can
// share a connection.
TEST(FakeService, SignalWaitAndKeepAlive) {
    FakeService fake;
    fake.answer("hb/heart.json", Answer::ok());
    QSignalSpy spy(&fake, &FakeService::requestReceived);
    QNetworkAccessManager nam;
    for (int i = 0; i < 3; ++i)
        wait(postProtocol(nam, fake.baseUrl(), "hb/heart.json", {}, QString::number(i)));
    ASSERT_EQ(spy.count(), 3);
    // The third signal carries the third request, sent with i = 2 as its pkCode.
    EXPECT_EQ(spy.at(2).at(0).value<RecordedRequest>().pkCode, "2");
    const QList<RecordedRequest> all = fake.requests();
    EXPECT_EQ(all[0].connectionId, all[2].connectionId); // one kept-alive connection
    // No fourth request was sent, so this must return false after its 100 ms instead of waiting
    // on.
    EXPECT_FALSE(fake.waitForCount(4, 100));
    fake.clearRequests();
    EXPECT_EQ(fake.count(), 0);
    // With its script removed, the path that answered three times before gives 404.
    fake.clearScripts();
    EXPECT_EQ(wait(postProtocol(nam, fake.baseUrl(), "hb/heart.json", {}, "")).status, 404);
}

// Covers two ways a held answer can lose its receiver: the client aborts first, or the fake is
// destroyed first. The manager and the pending reply are declared outside the block so that they
// outlive the fake.
TEST(FakeService, HeldAnswerOfAnAbortedRequestAndDestructionWithHeldAnswers) {
    QNetworkAccessManager nam;
    QNetworkReply* pending = nullptr;
    {
        FakeService fake;
        fake.answerCmd("A", Answer::ok().held("a"));
        QNetworkReply* r = postProtocol(nam, fake.baseUrl(), "app/service.json", {{"cmd", "A"}}, "");
        ASSERT_TRUE(fake.waitForCount(1));
        r->abort();
        r->deleteLater();
        // Runs the event loop so that the closing of the aborted connection can reach the fake
        // before the release.
        spinFor(50);
        // The answer is still counted as released although nobody receives it.
        EXPECT_EQ(fake.release("a"), 1); // the connection is gone: nothing happens
        pending = postProtocol(nam, fake.baseUrl(), "app/service.json", {{"cmd", "A"}}, "");
        ASSERT_TRUE(fake.waitForCount(2));
    } // destroyed while an answer is held
    // The fake's end must close the connection, so the client gets an error and does not wait for
    // an answer that cannot come.
    const Result r = wait(pending);
    EXPECT_TRUE(r.finished);
    EXPECT_NE(r.error, QNetworkReply::NoError);
}

// The second fake listens on another loopback address, so the redirect leads to a different host
// and not just to another port. The system has to accept that address as local, as Linux does for
// the whole loopback range.
TEST(FakeService, RedirectsToASecondFakeOnAnotherLoopbackAddress) {
    FakeService fake;
    FakeService other("127.0.0.2");
    EXPECT_TRUE(other.baseUrl().startsWith("http://127.0.0.2:"));
    other.answer("b.json", Answer::ok(QJsonObject(), "other host"));
    fake.answer("a.json", Answer::redirect(307, other.baseUrl() + "b.json"));
    QNetworkAccessManager nam;
    QNetworkRequest manual = formRequest(fake.baseUrl() + "a.json");
    // With the manual policy the manager stops at the 307, so its status and Location can be read;
    // when a redirect is followed, the reply shows the final answer instead.
    manual.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    QNetworkReply* reply = nam.post(manual, QByteArray("x=1"));
    // The lambda is called at once; it makes sure the reply has finished before its header is
    // read.
    const QByteArray location = [&] {
        wait(reply);
        return reply->rawHeader("Location");
    }();
    EXPECT_EQ(reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), 307);
    EXPECT_EQ(location, (other.baseUrl() + "b.json").toUtf8());
    const Result followed = wait(postForm(nam, fake.baseUrl() + "a.json", {{"x", "2"}}));
    EXPECT_EQ(followed.json["msg"].toString(), "other host");
    // Only the followed request reached the second fake; the manual one stopped at the first. A
    // 307 keeps the method and body, so x arrives there as 2.
    ASSERT_EQ(other.count(), 1);
    EXPECT_EQ(other.last().form.value("x"), "2");
}

// The sizes are an even one, an odd one and a large odd one. A list entry with its comma takes two
// bytes, so entries alone cannot meet both even and odd sizes.
TEST(FakeService, GeneratedAnswersAreJsonOfTheSizeAsked) {
    FakeService fake;
    QNetworkAccessManager nam;
    for (const qint64 size : {qint64(100), qint64(101), qint64(3 * 1024 * 1024 + 7)}) {
        SCOPED_TRACE(size);
        fake.answer("big.json", Answer::generated(size));
        const Result r = wait(postForm(nam, fake.baseUrl() + "big.json", {}), 30000);
        EXPECT_EQ(r.body.size(), size);
        EXPECT_EQ(r.json["state"].toInt(), 1);
        const QJsonArray list = r.json["data"].toObject()["list"].toArray();
        // Allows 60 bytes for the envelope and two for each entry: at size 100 that is (100 - 60)
        // / 2 - 2 = 18, so at least 19 zeros. This shows that the size comes from the list and not
        // from padding elsewhere.
        EXPECT_GT(list.size(), (size - 60) / 2 - 2);
        // The default of -1 keeps an entry that is not a number from passing as 0.
        EXPECT_TRUE(std::all_of(list.begin(), list.end(), [](const QJsonValue& v) { return v.toInt(-1) == 0; }));
    }
}

// Ten bytes in pieces of three go out as 3, 3, 3 and 1, with 100 ms before each, so the answer
// takes about 400 ms.
TEST(FakeService, DrippedAnswersArriveSlowlyInPieces) {
    FakeService fake;
    fake.answer("slow.json", Answer::raw("0123456789").dripped(3, 100));
    QNetworkAccessManager nam;
    QElapsedTimer t;
    t.start();
    QNetworkReply* reply = postForm(nam, fake.baseUrl() + "slow.json", {});
    int progress = 0;
    // Counts only signals that report received bytes.
    QObject::connect(reply, &QNetworkReply::downloadProgress, [&](qint64 got, qint64) { progress += got > 0 ? 1 : 0; });
    const Result r = wait(reply);
    EXPECT_EQ(r.body, "0123456789");
    EXPECT_GE(t.elapsed(), 390); // four pieces, each after 100 ms
    // Two and not four, since the client may report several pieces in one signal.
    EXPECT_GE(progress, 2);
}

// Scripts and slots can use the test's local variables without locks only if they run on the
// test's own thread, which both checks confirm.
TEST(FakeService, ScriptsAndTheSignalRunOnTheThreadThatMadeTheFake) {
    FakeService fake;
    QThread* scriptThread = nullptr;
    QThread* signalThread = nullptr;
    fake.answer("x.json", [&](const RecordedRequest&) {
        scriptThread = QThread::currentThread();
        return Answer::ok();
    });
    // Connected without a context object, so the lambda runs directly on the thread that emits the
    // signal and records that one.
    QObject::connect(&fake, &FakeService::requestReceived, [&] { signalThread = QThread::currentThread(); });
    QNetworkAccessManager nam;
    EXPECT_EQ(wait(postForm(nam, fake.baseUrl() + "x.json", {})).status, 200);
    EXPECT_EQ(scriptThread, QThread::currentThread());
    EXPECT_EQ(signalThread, QThread::currentThread());
}

// At 1024 bytes every 50 ms the 50 MiB would need 51200 pieces, or more than 42 minutes, so the
// answer is certainly unfinished when the fake is destroyed.
TEST(FakeService, DestructionStopsAnAnswerStillBeingSent) {
    QNetworkAccessManager nam;
    QNetworkReply* reply = nullptr;
    QElapsedTimer t;
    {
        FakeService fake;
        fake.answer("big.json", Answer::generated(50 * 1024 * 1024).dripped(1024, 50));
        reply = postForm(nam, fake.baseUrl() + "big.json", {});
        ASSERT_TRUE(fake.waitForCount(1));
        spinFor(200);
        // Started as the last statement of the block, so the time measured is that of the
        // destructor, which must not wait for the rest of the answer.
        t.start();
    }
    EXPECT_LT(t.elapsed(), 1000);
    const Result r = wait(reply);
    EXPECT_TRUE(r.finished);
    // The body was cut off, which the client must see as an error and not as a short success.
    EXPECT_NE(r.error, QNetworkReply::NoError);
}

// Thirty requests are more than the manager sends at once, so some wait and reuse connections.
// Each answer echoes its own n, so a mix-up between requests would show in msg.
TEST(FakeService, ManyParallelRequestsAreEachAnsweredWithTheirOwnAnswer) {
    FakeService fake;
    fake.answer("echo.json", [](const RecordedRequest& r) { return Answer::ok(QJsonObject(), r.form.value("n")); });
    QNetworkAccessManager nam;
    QList<QNetworkReply*> replies;
    for (int i = 0; i < 30; ++i)
        replies << postForm(nam, fake.baseUrl() + "echo.json", {{"n", QString::number(i)}});
    for (int i = 0; i < 30; ++i)
        EXPECT_EQ(wait(replies[i]).json["msg"].toString(), QString::number(i));
    EXPECT_EQ(fake.count(), 30);
}

// The request reaches the socket, but the fake ends before this thread handles it. The client must
// then get no bytes at all and a closed connection.
TEST(FakeService, DestructionDropsARequestTheTestHasNotSeenYet) {
    std::unique_ptr<Client> client;
    {
        FakeService fake;
        fake.answer("x.json", Answer::ok());
        // Held outside the block so that the client's socket outlives the fake and can watch the
        // connection close.
        client = std::make_unique<Client>(fake.port());
        // Content-Length 0 makes this a complete request, so the missing answer is not due to a
        // body still being awaited.
        ASSERT_TRUE(client->send("POST /x.json HTTP/1.1\r\nHost: x\r\nContent-Length: 0\r\n\r\n"));
        QThread::msleep(100); // the request waits for this thread, which does not run its event loop
    }
    bool closed = false;
    // An empty result alone could also mean that the 2000 ms ran out; closed tells the two apart.
    EXPECT_EQ(client->readUntilClosed(2000, &closed), QByteArray());
    EXPECT_TRUE(closed);
}
