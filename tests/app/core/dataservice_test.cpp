// The server client over real HTTP against the fake service: the wire form,
// answer normalisation, the state rules, the activity overlay and the log.
#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QCoreApplication>
#include <QLoggingCategory>
#include <QTimer>
#include <limits>

#include "ServiceTest.h"
#include "app/core/DataService.h"
#include "app/core/KVRUserModel.h"
#include "platform/ActivityOverlay.h"
#include "platform/Application.h"
#include "platform/Log.h"
#include "platform/Settings.h"
#include "platform/UserDefaults.h"
#include "platform/NavigationController.h"
#include "platform/ViewController.h"

using namespace kvr;
using namespace kvr::test;
using Reply = kvr::test::Answer;

namespace {

// What a completion handed over. Besides the flag there is a count, so that a test can tell one
// completion from two.
struct Result {
    bool called = false;
    int calls = 0;
    bool ok = false;
    QVariantMap answer;
};

// Tests here talk to DataService through its public calls, while the inherited fake service plays
// the server: a test first sets the fake's answer for a command or path, then sends, then checks
// both the recorded request and what the completion received. Answers can be held and released
// later, which fixes the order of events in the tests about timeouts, quitting and overlapping
// requests.
class DataServiceTest : public ServiceTest {
protected:
    // Sends one command and waits for its completion (or for the request to be answered).
    Result send(const Params& params, const QString& path = QString::fromLatin1(DataService::ServicePath)) {
        // Shared with the completion, which keeps its own reference: if the wait below gives up, a
        // late completion still writes to living memory.
        auto r = std::make_shared<Result>();
        DataService::requestData(Settings::baseUrl() + path, params, [r](bool ok, const QVariantMap& a) {
            r->called = true;
            r->calls++;
            r->ok = ok;
            r->answer = a;
        });
        // Taken before the wait starts, so a request recorded during the wait makes the count
        // grow.
        const int before = fake.count();
        // A session-expiry answer never completes: then waiting for the request must do.
        waitUntil([&] { return r->called || (fake.count() > before && !ActivityOverlay::isVisible()); }, 5000);
        // A little more time, so that a wrongly repeated completion would still show up in the
        // call count.
        processEvents(20);
        return *r;
    }
    static Params cmd(const QString& c, Params extra = {}) {
        extra.insert("cmd", c);
        return extra;
    }
};

TEST_F(DataServiceTest, SendsExactlyThreeFormFieldsWithTheParameterObjectAsJson) {
    signIn();
    fake.answerCmd("10005", Reply::ok());
    // These characters carry meaning in a form body: a plus reads as a blank, an ampersand ends
    // the field, and %20 decodes to a blank. Sent unescaped, the value would break off after "a
    // b".
    const QString tricky = "a+b&c=d 密码%20";
    send(cmd("10005", {{"memberSysId", "S200"}, {"note", tricky}}));
    ASSERT_EQ(fake.count(), 1);
    const RecordedRequest r = fake.requests().first();
    EXPECT_EQ(r.path, "app/service.json");
    EXPECT_TRUE(r.contentType.startsWith("application/x-www-form-urlencoded"));
    // The whole key list is compared, so an additional field fails the test as surely as a missing
    // one.
    EXPECT_EQ(r.form.keys(), (QList<QString>{"data", "pkCode", "version"}));
    EXPECT_EQ(r.pkCode, "TOKEN-1");
    EXPECT_EQ(r.version, "1.0");
    EXPECT_EQ(r.json.value("cmd").toString(), "10005");
    EXPECT_EQ(r.json.value("note").toString(), tricky); // nothing lost to the form encoding
    EXPECT_TRUE(r.data.contains('\n')) << "data is written in the multi-line layout";
}

TEST_F(DataServiceTest, EmptyParametersNoSessionAndTheLoginPath) {
    fake.answer("hb/heart.json", Reply::ok());
    fake.answer("auth/login.json", Reply::fail("x"));
    send({}, "hb/heart.json");
    ASSERT_EQ(fake.count(), 1);
    EXPECT_EQ(fake.requests()[0].data, "");
    // An empty value alone could also mean that the field was left out; this shows it is sent, but
    // empty.
    EXPECT_TRUE(fake.requests()[0].form.contains("data"));
    EXPECT_EQ(fake.requests()[0].pkCode, "") << "no session: empty token";

    // A session with a real token exists now, so the literal below comes from the path and not
    // from a missing session.
    signIn();
    send({{"loginID", "1"}}, "auth/login.json");
    ASSERT_EQ(fake.count(), 2);
    EXPECT_EQ(fake.requests()[1].pkCode, "pkCode") << "the login path always sends the literal";
}

// Success means that the state reads as 1, whether it came as number, text or boolean. Any other
// value in the table, 2 included, is a failure, and so is a missing state.
TEST_F(DataServiceTest, StateDecidesTheSuccessFlag) {
    const struct {
        QByteArray body;
        bool ok;
    } cases[] = {
        {R"({"state":1,"msg":"ok"})", true},
        {R"({"state":"1","msg":"ok"})", true},
        {R"({"state":0,"msg":"bad"})", false},
        {R"({"state":2,"msg":"other"})", false},
        {R"({"msg":"no state"})", false},
        {R"({"state":"abc","msg":"not a number"})", false},
        {R"({"state":true,"msg":"boolean true reads as 1"})", true},
    };
    for (const auto& c : cases) {
        fake.queueCmd("10005", Reply::raw(c.body));
        const Result r = send(cmd("10005"));
        EXPECT_TRUE(r.called) << c.body.constData();
        EXPECT_EQ(r.ok, c.ok) << c.body.constData();
        // The message reaches the completion unchanged, whatever the flag says.
        EXPECT_EQ(r.answer.value("msg").toString(), QJsonDocument::fromJson(c.body).object().value("msg").toString());
    }
}

// Screens receive text in place of numbers, booleans and nulls, at any depth tried here, while
// maps and lists keep their structure. The long number exceeds 32 bits and must come out with all
// its digits, neither wrapped nor in exponent form.
TEST_F(DataServiceTest, NormalisesEveryLeafToText) {
    fake.answerCmd("10005", Reply::raw(R"({"state":1,"msg":null,"data":{"n":12,"f":1.5,"neg":-3,"t":true,"f0":false,
        "z":null,"list":[1,null,"x",{"deep":[2.25,null]}],"big":12345678901}})"));
    const Result r = send(cmd("10005"));
    ASSERT_TRUE(r.ok);
    // The variant itself is compared, because toString() would give an empty text for a null
    // variant too.
    EXPECT_EQ(r.answer.value("msg"), QVariant(QString("")));
    const QVariantMap d = r.answer.value("data").toMap();
    EXPECT_EQ(d.value("n"), QVariant("12"));
    EXPECT_EQ(d.value("f"), QVariant("1.5"));
    EXPECT_EQ(d.value("neg"), QVariant("-3"));
    EXPECT_EQ(d.value("t"), QVariant("1"));
    EXPECT_EQ(d.value("f0"), QVariant("0"));
    EXPECT_EQ(d.value("z"), QVariant(""));
    EXPECT_EQ(d.value("big"), QVariant("12345678901"));
    const QVariantList list = d.value("list").toList();
    // Nulls become empty texts and are not dropped, so the later elements keep their positions.
    ASSERT_EQ(list.size(), 4);
    EXPECT_EQ(list[0], QVariant("1"));
    EXPECT_EQ(list[1], QVariant(""));
    EXPECT_EQ(list[2], QVariant("x"));
    EXPECT_EQ(list[3].toMap().value("deep").toList(), (QVariantList{"2.25", ""}));

    // data as a bare number or null
    fake.answerCmd("10005", Reply::raw(R"({"state":1,"data":12})"));
    EXPECT_EQ(send(cmd("10005")).answer.value("data"), QVariant("12"));
    fake.answerCmd("10005", Reply::raw(R"({"state":1,"data":null})"));
    EXPECT_EQ(send(cmd("10005")).answer.value("data"), QVariant(""));
}

// There are two kinds of failure. A body that is valid JSON but no object, or is empty, fails
// without a msg. Broken JSON, an unaccepted content type, an HTTP error or a lost connection
// yields the client's own answer, which has the network error text as its single entry.
TEST_F(DataServiceTest, AnswersOfAnyShapeEndInAFailedCompletion) {
    const struct {
        const char* what;
        Reply answer;
        bool networkError; // the client's own failure answer
    } cases[] = {
        {"bare text", Reply::json(QJsonValue("hello")), false},
        {"bare number", Reply::json(QJsonValue(42)), false},
        {"null", Reply::json(QJsonValue(QJsonValue::Null)), false},
        {"top-level list", Reply::json(QJsonArray{1, 2}), false},
        {"empty body", Reply::raw(""), false},
        {"invalid json", Reply::raw("{\"state\":1,"), true},
        {"html error page", Reply::raw("<html>oops</html>", "text/html"), true},
        {"unaccepted content type", Reply::raw(R"({"state":1})", "application/xml"), true},
        {"http 500", Reply::status(500), true},
        {"dropped connection", Reply::drop(), true},
    };
    for (const auto& c : cases) {
        fake.answerCmd("10005", c.answer);
        const Result r = send(cmd("10005"));
        ASSERT_TRUE(r.called) << c.what;
        // A transfer can fail in more than one way at once, yet the caller must hear of it a
        // single time.
        EXPECT_EQ(r.calls, 1) << c.what;
        EXPECT_FALSE(r.ok) << c.what;
        if (c.networkError)
            EXPECT_EQ(r.answer, (QVariantMap{{"msg", "网络错误"}})) << c.what;
        else
            EXPECT_FALSE(r.answer.contains("msg")) << c.what;
    }
    // A screen toasts the answer's msg; a missing one reads "网络错误".
    clearToasts();
    DataService::alertMessage(QVariantMap().value("msg"));
    EXPECT_EQ(toasts(), QStringList{"网络错误"});
}

// A body of exactly n bytes that is a valid answer.
QByteArray answerOfSize(qsizetype n) {
    // The opening takes 18 bytes and the tail 2, so n must be at least 20. For 4096 the message is
    // filled with 4076 letters.
    QByteArray body = R"({"state":1,"msg":")";
    const QByteArray tail = "\"}";
    body += QByteArray(n - body.size() - tail.size(), 'x') + tail;
    return body;
}

TEST_F(DataServiceTest, AnswersPastTheSizeCapAreTransportFailures) {
    // A small cap lets the boundary be tested to the byte: 4096 bytes still pass, 4097 do not.
    Settings::setOverride(QString::fromLatin1(Settings::MaxAnswerBytes), "4096");
    const struct {
        const char* what;
        QByteArray body;
        bool ok;
    } cases[] = {
        {"exactly the cap", answerOfSize(4096), true},
        {"one byte past", answerOfSize(4097), false},
        {"far past", answerOfSize(3 * 1024 * 1024), false},
    };
    for (const auto& c : cases) {
        fake.answerCmd("10005", Reply::raw(c.body));
        const Result r = send(cmd("10005"));
        ASSERT_TRUE(r.called) << c.what;
        EXPECT_EQ(r.ok, c.ok) << c.what;
        if (!c.ok)
            EXPECT_EQ(r.answer, (QVariantMap{{"msg", "网络错误"}})) << c.what;
        // A refused answer has to take the overlay down as well, or the screen would stay covered.
        EXPECT_FALSE(ActivityOverlay::isVisible()) << c.what;
    }
}

TEST_F(DataServiceTest, OversizedAndDeeplyNestedAnswersAreRefusedCheaply) {
    // Past the default cap of 8 MB: refused while it arrives, never parsed.
    fake.answerCmd("10005", Reply::raw(QByteArray(9 * 1024 * 1024, ' ') + "{}"));
    Result r = send(cmd("10005"));
    ASSERT_TRUE(r.called);
    EXPECT_EQ(r.answer, (QVariantMap{{"msg", "网络错误"}}));

    // About 200 KB, far below the size cap, so it is not the size that gets this answer refused.
    // The brackets are balanced and the state is 1; the nesting depth is what makes it fail. No
    // particular message is required here, just a failed completion.
    QByteArray deep = R"({"state":1,"data":)" + QByteArray(100000, '[') + QByteArray(100000, ']') + "}";
    fake.answerCmd("10005", Reply::raw(deep));
    r = send(cmd("10005"));
    EXPECT_TRUE(r.called);
    EXPECT_FALSE(r.ok);
}

TEST_F(DataServiceTest, ATimedOutRequestCompletesAsATransportFailure) {
    // The setting is a text in seconds and may have a fraction; this one is 300 milliseconds.
    Settings::setOverride(QString::fromLatin1(Settings::TimeoutSeconds), "0.3");
    // Held until the test releases it, so the timeout is certain to come first.
    fake.answerCmd("10005", Reply::ok().held("never"));
    auto r = std::make_shared<Result>();
    DataService::requestData(DataService::urlFor(DataService::ServicePath), cmd("10005"),
                             [r](bool ok, const QVariantMap& a) {
                                 r->calls++;
                                 r->ok = ok;
                                 r->answer = a;
                             });
    // Checked without running events in between: the overlay is up as soon as requestData returns.
    EXPECT_TRUE(ActivityOverlay::isVisible());
    ASSERT_TRUE(waitUntil([&] { return r->calls > 0; }, 3000));
    EXPECT_FALSE(r->ok);
    EXPECT_EQ(r->answer, (QVariantMap{{"msg", "网络错误"}}));
    EXPECT_FALSE(ActivityOverlay::isVisible());
    // The server answers after the client has given up. The completion has already run with the
    // failure and must not run again.
    fake.release("never");
    processEvents(100);
    EXPECT_EQ(r->calls, 1) << "a late answer completes nothing";
}

// The reading takes leading blanks, a sign and digits, and stops at the first other character, so
// " +12abc" gives 12. Text without a leading number gives 0. The two exponents differ: 1e3 stops
// at the letter and gives 1, but 1e999 is not finite and gives 0. Clamping matters for a state,
// where a wrapped 4294967297 would read as 1, which means success.
TEST_F(DataServiceTest, ServerIntegersAreClampedToTheIntRange) {
    const struct {
        const char* text;
        int value;
    } cases[] = {
        {"4294967297", std::numeric_limits<int>::max()}, // 2^32 + 1 must not wrap to 1
        {"-4294967297", std::numeric_limits<int>::min()},
        {"99999999999999999999999999", std::numeric_limits<int>::max()},
        {"2147483647", 2147483647},
        {"-1", -1},
        {" +12abc", 12},
        {"abc", 0},
        {"", 0},
        {"1e3", 1},
        // numbers that are not finite count as missing
        {"NaN", 0},
        {"1e999", 0},
        {"-Infinity", 0},
        {"inf", 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(DataService::integerValue(QString::fromLatin1(c.text)), c.value) << c.text;
}

TEST_F(DataServiceTest, RequestsInFlightAtQuitAreAbortedWithoutTheirCompletions) {
    fake.answerCmd("10005", Reply::ok().held("late"));
    int calls = 0;
    DataService::requestData(DataService::urlFor(DataService::ServicePath), cmd("10005"),
                             [&](bool, const QVariantMap&) { ++calls; });
    // The request must have reached the server before the loop ends, otherwise nothing would be in
    // flight to abort.
    ASSERT_TRUE(waitForRequests(1));
    // Leave the application as the client does: its event loop ends.
    QTimer::singleShot(0, qApp, &QCoreApplication::quit);
    // The quit above is queued on a timer because quit() has no effect before the loop runs.
    qApp->exec();
    fake.release("late");
    processEvents(200);
    EXPECT_EQ(calls, 0);
    // Leaving is final for the client: a request made from now on is neither sent nor completed,
    // not even with a failure.
    DataService::requestData(DataService::urlFor(DataService::ServicePath), cmd("10005"),
                             [&](bool, const QVariantMap&) { ++calls; });
    processEvents(200);
    EXPECT_EQ(fake.count(), 1) << "nothing is sent once the application is leaving";
    EXPECT_EQ(calls, 0);
}

TEST_F(DataServiceTest, AnswersArriveInAnyOrderEachToItsOwnCompletion) {
    fake.answerCmd("10005", Reply::ok(QJsonObject{{"who", "a"}}).held("a"));
    fake.answerCmd("10012", Reply::ok(QJsonObject{{"who", "b"}}).held("b"));
    QStringList order;
    DataService::requestData(DataService::urlFor(DataService::ServicePath), cmd("10005"),
                             [&](bool, const QVariantMap& a) { order << a["data"].toMap()["who"].toString(); });
    DataService::requestData(DataService::urlFor(DataService::ServicePath), cmd("10012"),
                             [&](bool, const QVariantMap& a) { order << a["data"].toMap()["who"].toString(); });
    ASSERT_TRUE(waitForRequests(2));
    fake.release("b");
    // The first answer must be delivered before the second is released; released together, their
    // order would not be fixed.
    ASSERT_TRUE(waitUntil([&] { return order.size() == 1; }));
    fake.release("a");
    ASSERT_TRUE(waitUntil([&] { return order.size() == 2; }));
    EXPECT_EQ(order, (QStringList{"b", "a"}));
}

// Requests on behalf of an owner: the owner's part runs only while it lives,
// and under a key only for the newest request; the part every answer needs
// runs regardless, before the owner's.
TEST_F(DataServiceTest, AnOwnersPartRunsOnlyWhileItLivesAndForItsNewestKeyedRequest) {
    const QString url = DataService::urlFor(DataService::ServicePath);
    fake.answerCmd("10005", Reply::ok(QJsonObject{{"who", "old"}}).held("old"));
    fake.answerCmd("10012", Reply::ok(QJsonObject{{"who", "new"}}).held("new"));
    fake.answerCmd("10013", Reply::ok(QJsonObject{{"who", "gone"}}).held("gone"));
    fake.answerCmd("10010",
                   Reply::ok(QJsonObject{{"list", QJsonArray{QJsonObject{{"nickName", "小澜"}}}}}).held("list"));
    QStringList owned;
    QStringList always;
    auto who = [](const QVariantMap& a) { return a["data"].toMap()["who"].toString(); };
    QObject screen;
    auto* leaving = new QObject;
    // The owner arrives as a parameter, so this part need not capture it.
    auto ownerPart = [&](QObject* self, bool, const QVariantMap& a) {
        EXPECT_EQ(self, &screen);
        owned << who(a);
    };
    auto alwaysPart = [&](bool, const QVariantMap& a) { always << who(a); };
    // Two requests with the same owner and key: the second replaces the first as the newest. The
    // first is still answered, and its always part still runs.
    DataService::requestData(url, cmd("10005"), keyed(&screen, "refresh"), ownerPart, alwaysPart);
    DataService::requestData(url, cmd("10012"), keyed(&screen, "refresh"), ownerPart, alwaysPart);
    // This owner is deleted before the answer comes, so just the always part may run.
    DataService::requestData(
        url, cmd("10013"), leaving, [&](QObject*, bool, const QVariantMap& a) { owned << who(a); }, alwaysPart);
    // A list request for the same vanishing owner, without an always part. Nothing reports its
    // end, which is why the wait below also looks at the number of running transfers.
    DataService::requestList<KVRUserModel>(
        url, cmd("10010"), leaving,
        [&](QObject*, bool, const QVariantMap&, std::vector<KVRUserModel>) { owned << "list"; });
    ASSERT_TRUE(waitForRequests(4));
    delete leaving;
    // The newest answer is let go before the older one, the case in which a stale answer could
    // overwrite a fresh one.
    fake.release("new");
    fake.release("old");
    fake.release("gone");
    fake.release("list");
    ASSERT_TRUE(waitUntil([&] { return always.size() == 3 && DataService::transfersRunning() == 0; }));
    processEvents(20);
    EXPECT_EQ(owned, QStringList{"new"}) << "the superseded answer and the gone owner's answers reach no owner";
    // The order in which the released answers arrive is not part of the rule, so it is sorted
    // away.
    always.sort();
    EXPECT_EQ(always, (QStringList{"gone", "new", "old"}));
}

TEST_F(DataServiceTest, OverlayShowsForRequestsButNeverForTheHeartbeat) {
    fake.answerCmd("10005", Reply::ok().held("cmd"));
    fake.answer("hb/heart.json", Reply::ok().held("hb"));
    // Both requests here pass an empty completion, which is allowed.
    DataService::requestData(DataService::urlFor(DataService::HeartPath), {}, {});
    EXPECT_FALSE(ActivityOverlay::isVisible());
    DataService::requestData(DataService::urlFor(DataService::ServicePath), cmd("10005"), {});
    EXPECT_TRUE(ActivityOverlay::isVisible());
    ASSERT_TRUE(waitForRequests(2));
    // The heartbeat's answer dismisses the overlay another request is showing.
    fake.release("hb");
    ASSERT_TRUE(waitUntil([] { return !ActivityOverlay::isVisible(); }));
    // The held request is let go and given time to finish, so it does not reach into the next
    // test.
    fake.release("cmd");
    processEvents(50);
}

TEST_F(DataServiceTest, SessionExpiryDropsTheSessionAndAlertsOnlyOnce) {
    signIn();
    auto* nav = new NavigationController(new ViewController);
    window()->setRootViewController(nav);
    fake.answerCmd("10005", Reply::expired("登录超时，请重新登录"));
    // No completion comes here, so send() returns through its other condition: the request was
    // recorded and the overlay is gone.
    const Result first = send(cmd("10005"));
    EXPECT_FALSE(first.called) << "a session-expiry answer calls no completion";
    EXPECT_FALSE(app->userSession().has_value());
    ASSERT_NE(topAlert(), nullptr);
    EXPECT_EQ(topAlert()->title(), "提示");
    EXPECT_EQ(topAlert()->message(), "登录超时，请重新登录");
    EXPECT_EQ(topAlert()->buttonTitles(), QStringList{"确定"});
    EXPECT_EQ(window()->rootViewController(), nav) << "no jump while the root is not the tab shell";

    // Started directly on purpose. A successful login sets the alert count back to 0, after which
    // the next expiry would be a first one again.
    app->session()->begin(sampleSession().toVariantMap(), QString()); // no login in between
    send(cmd("10005"));
    EXPECT_FALSE(app->userSession().has_value());
    // The second expiry is counted and drops the session, but the one visible alert is still that
    // of the first.
    EXPECT_EQ(app->alertCount, 2);
    EXPECT_EQ(AlertView::visibleAlerts().size(), 1) << "only the first expiry alerts";
}

TEST_F(DataServiceTest, SessionTriple) {
    // The list has three entries even without a session, all empty. With one, the first is its
    // pkCode and the last its memberSysId.
    EXPECT_EQ(DataService::getPkCode(), (QStringList{"", "", ""}));
    signIn(QJsonObject{{"pkCode", "T"}, {"memberSysId", "S"}});
    EXPECT_EQ(DataService::getPkCode(), (QStringList{"T", "", "S"}));
    app->session()->beginDeviceBinding(); // the empty session of device binding
    EXPECT_EQ(DataService::getPkCode(), (QStringList{"", "", ""}));
}

TEST_F(DataServiceTest, DebugLogMasksSecretsAtAnyDepth) {
    // Static because a message handler is a plain function pointer, so the lambda cannot capture a
    // local. It is cleared since it outlives the test and would keep lines from an earlier run.
    static QStringList lines;
    lines.clear();
    QLoggingCategory::setFilterRules("kvr.service.debug=true");
    auto previous = qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString& m) { lines << m; });
    signIn();
    fake.answerCmd("10006", Reply::ok(QJsonObject{{"pkCode", "SERVER-SECRET"}, {"pin", "4321"}}));
    // Secrets are placed wherever the log could pick them up: nested in a parameter, at the top
    // level, in the answer below, and in the session token that goes along with the request.
    send(cmd("10006", {{"member", QVariantMap{{"userName", "u"}, {"password", "hunter22"}}},
                       {"oldPassword", "old-pass-1"},
                       {"newPassword", "new-pass-2"}}));
    // The earlier handler is back before the checks, so their own output is not collected.
    qInstallMessageHandler(previous);
    const QString all = lines.join('\n');
    // These two checks keep the test honest: with an empty log, the search for secrets below would
    // pass without proving anything.
    EXPECT_TRUE(all.contains("-data参数:-")) << qPrintable(all);
    EXPECT_TRUE(all.contains("10006请求返回："));
    for (const char* secret : {"hunter22", "old-pass-1", "new-pass-2", "SERVER-SECRET", "4321", "TOKEN-1"})
        EXPECT_FALSE(all.contains(secret)) << secret;
    EXPECT_TRUE(all.contains("\"userName\"")) << "other keys stay readable";
}

TEST_F(DataServiceTest, DebugLogEscapesWhatAnAnswerCouldForgeOrHideALineWith) {
    static QStringList lines;
    lines.clear();
    QLoggingCategory::setFilterRules("kvr.service.debug=true");
    auto previous = qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString& m) { lines << m; });
    signIn();
    // U+202E reverses the direction of the text after it, U+2028 is a line separator, and the last
    // is a plain newline. Written raw, they could make one answer look like several log lines or
    // disguise its end.
    const QString hostile = QString::fromUtf8("ok\u202Etxt.exe\u2028forged\nline");
    // The key has a capital P here, so masking must not depend on case.
    fake.answerCmd("10005", Reply::fail(hostile, QJsonObject{{"Password", "s3cret-9"}, {"nick", hostile}}));
    send(cmd("10005"));
    qInstallMessageHandler(previous);
    const QString all = lines.join('\n');
    EXPECT_TRUE(all.contains("ok\\u202etxt.exe\\u2028forged\\x0aline")) << qPrintable(all);
    // The newline is left out of this loop because the joined log contains newlines of its own;
    // its escaped form is checked above.
    for (const char16_t hidden : {u'\u202e', u'\u2028'})
        EXPECT_FALSE(all.contains(QChar(hidden)));
    EXPECT_FALSE(all.contains("s3cret-9"));
}

TEST_F(DataServiceTest, DebugLogOfALargeAnswerIsItsSizeAndAMaskedStart) {
    static QStringList lines;
    lines.clear();
    QLoggingCategory::setFilterRules("kvr.service.debug=true");
    auto previous = qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString& m) { lines << m; });
    // The 4 KB cut falls inside the password, which has a blank in it.
    QByteArray body = R"({"state":1,"msg":"ok","data":{"pad":")";
    // The padding ends at byte 4066 and the next 14 bytes open the password, so its value starts
    // at 4080. The cut at 4096 then falls just after the first letter of "three". The kept part
    // has no closing quote for the password, and masking must still cover all of it, past the
    // blanks.
    body += QByteArray(4066 - body.size(), 'p') + R"(","password":"SECRET one TWO three"},"tail":")";
    body += QByteArray(200000, 't') + R"("})";
    fake.answerCmd("10005", Reply::raw(body));
    ASSERT_TRUE(send(cmd("10005")).ok);
    qInstallMessageHandler(previous);
    const QString all = lines.join('\n');
    // Room for the 4 KB start and the text around it, against an answer of more than 200 KB.
    EXPECT_LT(all.size(), 6000);
    EXPECT_TRUE(all.contains(QString::number(body.size()))) << "the size is logged";
    for (const char* part : {"SECRET", "one", "TWO"})
        EXPECT_FALSE(all.contains(part)) << part;
}

// Logging out tells the server and clears what is shown locally, but leaves the session in place.
// The request carries the real token, so that must still be there when it is built.
TEST_F(DataServiceTest, LogoutSendsTheTokenKeepsTheSessionAndClearsBadgeCountAndHeadPhoto) {
    signIn();
    app->session()->setUnreadCount(4);
    Application::shared()->setApplicationIconBadgeNumber(4);
    UserDefaults::setValue(QLatin1String(UserDefaults::HeadImage), QByteArray("photo"));
    fake.answer("auth/logout.json", Reply::ok());
    DataService::logout();
    ASSERT_TRUE(waitForPath("auth/logout.json"));
    EXPECT_EQ(fake.requestsTo("auth/logout.json").first().pkCode, "TOKEN-1");
    EXPECT_EQ(fake.requestsTo("auth/logout.json").first().data, "");
    EXPECT_TRUE(app->userSession().has_value());
    EXPECT_EQ(Application::shared()->applicationIconBadgeNumber(), 0);
    EXPECT_EQ(app->newMessageCount(), 0);
    EXPECT_FALSE(UserDefaults::contains(QLatin1String(UserDefaults::HeadImage)));
}

TEST_F(DataServiceTest, ProgrammaticLoginKeepsTheSessionAndRemembersOnlyWhenAsked) {
    fake.answer("auth/login.json", Reply::ok(sampleSession()));
    // The photo download is made to fail, which must not affect the result of the login.
    fake.answer("app/file/download", Reply::status(404));
    rememberLogin("13900000000", "earlier");
    // Any count above 0 will do; the login has to set it back so that a later session expiry can
    // alert again.
    app->alertCount = 3;
    bool result = false, called = false;
    DataService::loginWithName("13912345678", "secret1", [&](bool ok) {
        called = true;
        result = ok;
    });
    ASSERT_TRUE(waitUntil([&] { return called; }));
    EXPECT_TRUE(result);
    EXPECT_EQ(app->userSession()->value("pkCode").toString(), "TOKEN-1");
    EXPECT_EQ(app->alertCount, 0);
    const RecordedRequest login = fake.requestsTo("auth/login.json").first();
    EXPECT_EQ(login.json.value("loginID").toString(), "13912345678");
    EXPECT_EQ(login.json.value("password").toString(), "secret1");
    EXPECT_EQ(login.json.value("deviceCode").toString().size(), 36);
    EXPECT_TRUE(waitForPath("app/file/download")) << "the head photo is reloaded";
    EXPECT_EQ(rememberedLogin().account, "13900000000") << "not remembering leaves the earlier one";

    // The same login once more, now with remembering switched on, which replaces the account kept
    // so far.
    app->isRecordPassword = true;
    called = false;
    DataService::loginWithName("13912345678", "secret1", [&](bool) { called = true; });
    ASSERT_TRUE(waitUntil([&] { return called; }));
    EXPECT_EQ(rememberedLogin().account, "13912345678");
    EXPECT_EQ(rememberedLogin().password, "secret1");
}

TEST_F(DataServiceTest, FailedProgrammaticLoginToastsTheMessage) {
    fake.answer("auth/login.json", Reply::fail("用户名或密码错误"));
    clearToasts();
    bool called = false, result = true;
    DataService::loginWithName("13912345678", "bad", [&](bool ok) {
        called = true;
        result = ok;
    });
    ASSERT_TRUE(waitUntil([&] { return called; }));
    EXPECT_FALSE(result);
    EXPECT_EQ(toasts(), QStringList{"用户名或密码错误"});
    EXPECT_FALSE(app->userSession().has_value());
}

TEST_F(DataServiceTest, RedirectsAreFollowedOnlyOnTheSameServerSoThePasswordNeverLeaves) {
    // Another loopback address counts as another host although it is the same machine. It would
    // answer with a valid session, so a client that followed the redirect would be logged in and
    // fail the checks below.
    FakeService elsewhere("127.0.0.2");
    elsewhere.answer("auth/login.json", Reply::ok(sampleSession()));
    fake.answer("auth/moved.json", Reply::ok(sampleSession()));
    for (const int status : {301, 302, 307, 308}) {
        for (const bool sameServer : {true, false}) {
            SCOPED_TRACE(
                QStringLiteral("%1 %2").arg(status).arg(sameServer ? "same server" : "elsewhere").toStdString());
            // Session, recorded requests and toasts start afresh for each of the eight
            // combinations, so a success in one cannot satisfy the checks of the next.
            app->session()->clear();
            fake.clearRequests();
            clearToasts();
            fake.answer("auth/login.json",
                        Reply::redirect(status, sameServer ? fake.baseUrl() + "auth/moved.json"
                                                           : elsewhere.baseUrl() + "auth/login.json"));
            bool called = false, result = false;
            DataService::loginWithName("13912345678", "secret-pw", [&](bool ok) {
                called = true;
                result = ok;
            });
            ASSERT_TRUE(waitUntil([&] { return called; }));
            EXPECT_EQ(fake.requestsTo("auth/login.json").size(), 1);
            if (sameServer) {
                EXPECT_TRUE(result);
                ASSERT_EQ(fake.requestsTo("auth/moved.json").size(), 1);
                // 307 and 308 require the same method and body to be sent again. After 301 and 302
                // a client may switch to a GET without a body, so the password is not looked for
                // there.
                if (status == 307 || status == 308)
                    EXPECT_EQ(fake.requestsTo("auth/moved.json").first().json.value("password").toString(),
                              "secret-pw");
            } else {
                // A redirect that is not followed looks to the user like any other network
                // failure, and no session begins.
                EXPECT_FALSE(result);
                EXPECT_FALSE(app->userSession().has_value());
                EXPECT_EQ(toasts(), QStringList{"网络错误"});
            }
        }
    }
    processEvents(50);
    EXPECT_EQ(elsewhere.count(), 0) << "nothing, least of all the password, reaches another host";
}

TEST_F(DataServiceTest, ALoginSuccessWithoutASessionIsAFailure) {
    // The server reports state 1 in all of these, but none has a non-empty pkCode directly in a
    // data object. The third has one inside a list, which does not count.
    const struct {
        const char* what;
        QJsonValue data;
    } cases[] = {
        {"no data", QJsonValue(QJsonValue::Null)},
        {"data a text", QJsonValue("TOKEN")},
        {"data a list", QJsonArray{QJsonObject{{"pkCode", "T"}}}},
        {"no pkCode", QJsonObject{{"memberId", "M1"}}},
        {"empty pkCode", QJsonObject{{"pkCode", ""}, {"memberId", "M1"}}},
    };
    // An earlier login is remembered and remembering is on, so a failure handled as a success
    // would overwrite the account checked at the end.
    rememberLogin("13900000000", "earlier");
    app->isRecordPassword = true;
    for (const auto& c : cases) {
        fake.answer("auth/login.json", Reply::ok(c.data, "登录成功"));
        clearToasts();
        bool called = false, result = true;
        DataService::loginWithName("13912345678", "secret1", [&](bool ok) {
            called = true;
            result = ok;
        });
        ASSERT_TRUE(waitUntil([&] { return called; })) << c.what;
        EXPECT_FALSE(result) << c.what;
        EXPECT_EQ(toasts(), QStringList{"网络错误"}) << c.what << ": never the success text";
        EXPECT_FALSE(app->userSession().has_value()) << c.what;

        // The same answer to a bare login request: the client's own failure answer.
        QVariantMap answer;
        called = false;
        DataService::requestLogin("13912345678", "secret1", {}, [&](bool ok, const QVariantMap& a) {
            called = true;
            result = ok;
            answer = a;
        });
        ASSERT_TRUE(waitUntil([&] { return called; })) << c.what;
        EXPECT_FALSE(result) << c.what;
        EXPECT_EQ(answer, (QVariantMap{{"msg", "网络错误"}})) << c.what;
    }
    // Time for a stray download request to arrive; checking at once could miss it.
    processEvents(50);
    EXPECT_TRUE(fake.requestsTo("app/file/download").isEmpty()) << "no session, no head photo";
    EXPECT_EQ(rememberedLogin().account, "13900000000");
}

} // namespace

// A list request splits a successful answer in two: the elements of data.list become records, and
// the rest arrives as the head. Failures, session expiry and the overlay follow the same rules as
// for plain requests.
TEST_F(DataServiceTest, ListRequestsFillRecordsUnderTheSameStateRules) {
    signIn();
    struct ListResult {
        int calls = 0;
        bool ok = false;
        QVariantMap head;
        std::vector<KVRUserModel> records;
    };
    auto sendList = [this](const QString& c) {
        // Held by the completion too, for the same reason as in send(), and the wait below
        // likewise ends without a completion when the session has expired.
        auto r = std::make_shared<ListResult>();
        DataService::requestList<KVRUserModel>(
            Settings::baseUrl() + DataService::ServicePath, cmd(c),
            [r](bool ok, const QVariantMap& head, std::vector<KVRUserModel> records) {
                r->calls++;
                r->ok = ok;
                r->head = head;
                r->records = std::move(records);
            });
        const int before = fake.count();
        waitUntil([&] { return r->calls > 0 || (fake.count() > before && !ActivityOverlay::isVisible()); }, 5000);
        processEvents(20);
        return *r;
    };
    // The second member spells its key with a capital N and must still fill the same field. The
    // null and the boolean check that record values are turned into text like other leaves.
    const QJsonArray members{QJsonObject{{"nickName", "小澜"}, {"integral", 12}, {"qq", QJsonValue::Null}},
                             QJsonObject{{"NickName", "二号"}, {"sex", false}}};
    fake.answerCmd("10010", Reply::ok(QJsonObject{{"total", 2}, {"list", members}}, "查询成功"));
    ListResult r = sendList("10010");
    ASSERT_EQ(r.calls, 1);
    EXPECT_TRUE(r.ok);
    // The whole head is compared: total stays in data as text, while the list has been taken out
    // of it and is found in the records alone.
    EXPECT_EQ(r.head, (QVariantMap{{"state", "1"}, {"msg", "查询成功"}, {"data", QVariantMap{{"total", "2"}}}}));
    ASSERT_EQ(r.records.size(), 2u);
    EXPECT_EQ(r.records[0].nickName(), "小澜");
    EXPECT_EQ(r.records[0].integral(), "12");
    EXPECT_EQ(r.records[0].qqValue(), QVariant(QString()));
    EXPECT_EQ(r.records[1].nickName(), "二号");
    EXPECT_EQ(r.records[1].sex(), "0");

    const struct {
        const char* what;
        Reply answer;
        QString msg;
    } failures[] = {
        {"failure state", Reply::fail("没有权限"), "没有权限"},
        {"not JSON", Reply::raw("{\"state\":1,\"data\":{\"list\":["), "网络错误"},
        {"http 500", Reply::status(500), "网络错误"},
    };
    for (const auto& f : failures) {
        fake.answerCmd("10010", f.answer);
        r = sendList("10010");
        // Also covers an answer that breaks off inside the list: it completes once, as a failure,
        // with no partly read records.
        ASSERT_EQ(r.calls, 1) << f.what;
        EXPECT_FALSE(r.ok) << f.what;
        EXPECT_EQ(r.head.value("msg").toString(), f.msg) << f.what;
        EXPECT_TRUE(r.records.empty()) << f.what;
        EXPECT_FALSE(ActivityOverlay::isVisible()) << f.what;
    }

    auto* nav = new NavigationController(new ViewController);
    window()->setRootViewController(nav);
    fake.answerCmd("10010", Reply::expired("登录超时，请重新登录"));
    // The session from the start of the test has survived the failures above; this answer is what
    // ends it.
    r = sendList("10010");
    EXPECT_EQ(r.calls, 0) << "a session-expiry answer calls no completion";
    EXPECT_FALSE(app->userSession().has_value());
    ASSERT_NE(topAlert(), nullptr);
    EXPECT_EQ(topAlert()->message(), "登录超时，请重新登录");
}
