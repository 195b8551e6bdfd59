// One client per user and socket: the first start holds the lock and listens;
// a later start never listens, hands its link (or a request for the window)
// to the running client, retries while it cannot, and gives up in time. The
// listener takes one short message of ours per connection and nothing else.
#include <gtest/gtest.h>

#include <QLocalSocket>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>

#include "Ui.h"
#include "platform/Application.h"
#include "platform/SingleInstance.h"

#include <sys/stat.h>

using namespace kvr;
using namespace kvr::test;
using Kind = HandOver::Kind;
using Result = SingleInstance::Result;

namespace {

// Which file is at the path (a socket made again is another).
ino_t inode(const QString& path) {
    struct stat st {};
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? st.st_ino : 0;
}

// ---- the message reader ----------------------------------------------------

struct MessageCase {
    const char* what;
    QByteArray bytes;
    Kind kind;
    const char* link = "";
};

void PrintTo(const MessageCase& c, std::ostream* os) {
    *os << c.what;
}

class HandOverMessages : public testing::TestWithParam<MessageCase> {};

TEST_P(HandOverMessages, AreReadOnlyWhenWholeOursAndShort) {
    const MessageCase& c = GetParam();
    const HandOver h = readHandOver(c.bytes, u"tarvelion");
    EXPECT_EQ(h.kind, c.kind);
    EXPECT_EQ(h.link, c.kind == Kind::Link ? QUrl(QString::fromUtf8(c.link)) : QUrl());
}

// "link " and a link of MaxLinkBytes.
const QByteArray longest = "link tarvelion://safepay/?x=" + QByteArray(SingleInstance::MaxLinkBytes - 23, 'a');

INSTANTIATE_TEST_SUITE_P(
    Table, HandOverMessages,
    testing::Values(
        MessageCase{"link", "link tarvelion://safepay/?resultStatus=9000&orderNo=1\n", Kind::Link,
                    "tarvelion://safepay/?resultStatus=9000&orderNo=1"},
        MessageCase{"scheme in capitals", "link Tarvelion://cardpay/?tn=1\n", Kind::Link, "Tarvelion://cardpay/?tn=1"},
        MessageCase{"only the first line counts", "link tarvelion://a/?n=1\nlink tarvelion://a/?n=2\n", Kind::Link,
                    "tarvelion://a/?n=1"},
        MessageCase{"raise", "raise\n", Kind::Raise},
        MessageCase{"raise, then more", "raise\nlink tarvelion://a/\n", Kind::Raise},
        MessageCase{"no line end yet", "link tarvelion://safepay/?resultStatus=9000", Kind::Incomplete},
        MessageCase{"nothing yet", "", Kind::Incomplete},
        MessageCase{"a link too long", longest + "a\n", Kind::Invalid},
        MessageCase{"too long without a line end", QByteArray(SingleInstance::MaxMessageBytes, 'r'), Kind::Invalid},
        MessageCase{"a bare link", "tarvelion://safepay/?resultStatus=9000\n", Kind::Invalid},
        MessageCase{"another scheme", "link http://127.0.0.1/pay/wallet\n", Kind::Invalid},
        MessageCase{"a file", "link file:///etc/passwd\n", Kind::Invalid},
        MessageCase{"no link", "link \n", Kind::Invalid},
        MessageCase{"a space in the link", "link tarvelion://a/?x=1 2\n", Kind::Invalid},
        MessageCase{"a control byte", "link tarvelion://a/?x=\x01\n", Kind::Invalid},
        MessageCase{"a byte beyond ASCII", "link tarvelion://a/?x=\xe6\x88\x90\n", Kind::Invalid},
        MessageCase{"a NUL", QByteArray("link tarvelion://a/\0x\n", 22), Kind::Invalid},
        MessageCase{"a bad escape", "link tarvelion://a/?x=%zz\n", Kind::Invalid},
        MessageCase{"raise with a carriage return", "raise\r\n", Kind::Invalid},
        MessageCase{"raise with words", "raise now\n", Kind::Invalid}, MessageCase{"empty line", "\n", Kind::Invalid},
        MessageCase{"binary", "\x01\x02 hello\n", Kind::Invalid}));

// The longest link is read whole (its text is built, not written out above).
TEST(HandOverMessage, TheLongestLinkIsReadWhole) {
    const HandOver h = readHandOver(longest + "\n", u"tarvelion");
    ASSERT_EQ(h.kind, Kind::Link);
    EXPECT_EQ(h.link.toEncoded(), longest.mid(5));
}

// ---- clients and later starts ------------------------------------------------

class SingleInstanceTest : public testing::Test {
protected:
    QString name() const { return dir.filePath("links"); }
    // A later start's hand-over; waits for its outcome.
    std::optional<Result> handOver(const QUrl& link, int timeoutMs = 5000) {
        SingleInstance later(name(), "tarvelion");
        std::optional<Result> result;
        later.handOver(link, [&](Result r) { result = r; });
        waitUntil([&] { return result.has_value(); }, timeoutMs);
        EXPECT_FALSE(later.isListening()) << "a later start never listens";
        return result;
    }
    // What the client answers to raw bytes, as a foreign program might send them.
    QByteArray send(const QByteArray& bytes, int waitMs = 1000) {
        QLocalSocket s;
        s.connectToServer(name());
        if (!s.waitForConnected(2000))
            return "no connection";
        s.write(bytes);
        s.flush();
        waitUntil([&] { return s.state() == QLocalSocket::UnconnectedState; }, waitMs);
        return s.readAll();
    }
    // Another process (a shell that becomes `sleep`) that holds the lock for
    // `seconds` or until it is killed; true once it has it.
    bool holdLockElsewhere(QProcess& p, int seconds = 60) {
        const QString lock = SingleInstance(name(), "tarvelion").lockPath();
        p.start("sh", {"-c", QString("exec 9>>\"$0\" && flock 9 && exec sleep %1").arg(seconds), lock});
        if (!p.waitForStarted())
            return false;
        // Held, and by the holder alone: once the shell is `sleep`, the `flock`
        // helper that shared its descriptor has ended.
        const QString comm = QStringLiteral("/proc/%1/comm").arg(p.processId());
        return waitUntil([&] { return !SingleInstance(name(), "tarvelion").claim(); }) && waitUntil([&] {
                   QFile f(comm);
                   return f.open(QIODevice::ReadOnly) && f.readAll().trimmed() == "sleep";
               });
    }
    QTemporaryDir dir;
};

TEST_F(SingleInstanceTest, ALaterStartHandsItsLinkOverAndNeverTakesTheSocket) {
    SingleInstance client(name(), "tarvelion");
    ASSERT_TRUE(client.claim());
    ASSERT_TRUE(client.isListening());
    QSignalSpy links(&client, &SingleInstance::linkReceived);
    const auto socket = inode(client.socketPath());

    SingleInstance later(name(), "tarvelion");
    EXPECT_FALSE(later.claim()) << "the lock is the client's";
    EXPECT_FALSE(later.isListening());

    const QUrl link("tarvelion://cardpay/?tn=20261217000002&result=success");
    EXPECT_EQ(handOver(link), Result::Taken);
    ASSERT_TRUE(waitUntil([&] { return links.count() == 1; }));
    EXPECT_EQ(links.first().first().toUrl(), link);
    EXPECT_EQ(inode(client.socketPath()), socket) << "the socket is still the client's";

    // Later links keep coming to the same client.
    EXPECT_EQ(handOver(QUrl("tarvelion://safepay/?resultStatus=9000&orderNo=2")), Result::Taken);
    ASSERT_TRUE(waitUntil([&] { return links.count() == 2; }));
    processEvents(50);
    EXPECT_EQ(links.count(), 2);
}

TEST_F(SingleInstanceTest, APlainLaterStartBringsTheMinimisedWindowBack) {
    Window* w = window();
    w->showMinimized();
    processEvents(50);
    ASSERT_TRUE(w->isMinimized());
    QSignalSpy active(Application::shared(), &Application::didBecomeActive);

    SingleInstance client(name(), "tarvelion");
    ASSERT_TRUE(client.claim());
    QSignalSpy links(&client, &SingleInstance::linkReceived);
    EXPECT_EQ(handOver(QUrl()), Result::Taken);
    ASSERT_TRUE(waitUntil([&] { return !w->isMinimized(); }));
    EXPECT_TRUE(w->isVisible());
    ASSERT_TRUE(waitUntil([&] { return active.count() == 1; }));
    EXPECT_EQ(links.count(), 0);
}

TEST_F(SingleInstanceTest, HostileConnectionsAreAnsweredNoAndClosed) {
    SingleInstance client(name(), "tarvelion");
    ASSERT_TRUE(client.claim());
    QSignalSpy links(&client, &SingleInstance::linkReceived);
    const struct {
        const char* what;
        QByteArray bytes;
        QByteArray answer;
    } cases[] = {
        {"another scheme", "link http://127.0.0.1/pay/wallet\n", "kvr\nno\n"},
        {"garbage", "\x01\x02 hello\n", "kvr\nno\n"},
        {"oversized, no line end", QByteArray(64 * 1024, 'a'), "kvr\nno\n"},
        {"oversized link", "link tarvelion://a/?x=" + QByteArray(3 * SingleInstance::MaxLinkBytes, 'a') + "\n",
         "kvr\nno\n"},
        // Closed when the connection's time is up.
        {"no line end", "link tarvelion://safepay/?resultStatus=9000", "kvr\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(send(c.bytes, 3000), c.answer);
    }
    processEvents(50);
    EXPECT_EQ(links.count(), 0);
    // One message per connection: what follows the first is not read.
    EXPECT_EQ(send("link tarvelion://safepay/?orderNo=1\nlink tarvelion://safepay/?orderNo=2\n"), "kvr\nok\n");
    ASSERT_TRUE(waitUntil([&] { return links.count() == 1; }));
    processEvents(50);
    EXPECT_EQ(links.count(), 1);
    EXPECT_EQ(links.first().first().toUrl().query(), "orderNo=1");
}

TEST_F(SingleInstanceTest, IdleConnectionsOnlyDelayALaterStart) {
    SingleInstance client(name(), "tarvelion");
    ASSERT_TRUE(client.claim());
    QSignalSpy links(&client, &SingleInstance::linkReceived);
    // Connections that never say anything fill the client's places until their time is up.
    std::vector<std::unique_ptr<QLocalSocket>> idle;
    for (int i = 0; i < 12; ++i) {
        idle.push_back(std::make_unique<QLocalSocket>());
        idle.back()->connectToServer(name());
    }
    processEvents(200);
    QElapsedTimer t;
    t.start();
    EXPECT_EQ(handOver(QUrl("tarvelion://safepay/?orderNo=7"), SingleInstance::HandOverMs + 1000), Result::Taken);
    EXPECT_EQ(links.count(), 1);
    EXPECT_LT(t.elapsed(), SingleInstance::HandOverMs);
}

TEST_F(SingleInstanceTest, TheLockOfAClientThatDiedIsTakenOver) {
    QProcess holder;
    ASSERT_TRUE(holdLockElsewhere(holder));
    SingleInstance later(name(), "tarvelion");
    EXPECT_FALSE(later.claim());
    // The client dies without a word, leaving its lock file and a socket file.
    holder.kill();
    holder.waitForFinished();
    QFile leftover(name());
    ASSERT_TRUE(leftover.open(QIODevice::WriteOnly));
    leftover.close();
    ASSERT_TRUE(QFile::exists(later.lockPath()));

    EXPECT_TRUE(later.claim());
    EXPECT_TRUE(later.isListening());
    QSignalSpy links(&later, &SingleInstance::linkReceived);
    EXPECT_EQ(handOver(QUrl("tarvelion://safepay/?orderNo=3")), Result::Taken);
    ASSERT_TRUE(waitUntil([&] { return links.count() == 1; }));
}

TEST_F(SingleInstanceTest, ALaterStartBecomesTheClientWhenTheRunningOneEnds) {
    QProcess holder;
    ASSERT_TRUE(holdLockElsewhere(holder, 1));
    SingleInstance later(name(), "tarvelion");
    std::optional<Result> result;
    later.handOver(QUrl("tarvelion://safepay/?orderNo=4"), [&](Result r) { result = r; });
    ASSERT_TRUE(waitUntil([&] { return result.has_value(); }, SingleInstance::HandOverMs));
    EXPECT_EQ(result, Result::Claimed);
    EXPECT_TRUE(later.isListening());
}

TEST_F(SingleInstanceTest, ALaterStartGivesUpWhenTheClientNeverAnswers) {
    // A client that holds its lock but does not listen (yet, or any more).
    QProcess holder;
    ASSERT_TRUE(holdLockElsewhere(holder));
    QElapsedTimer t;
    t.start();
    EXPECT_EQ(handOver(QUrl("tarvelion://safepay/?orderNo=5"), SingleInstance::HandOverMs + 2000), Result::NoAnswer);
    // The timer may be coarse.
    EXPECT_GE(t.elapsed(), SingleInstance::HandOverMs * 9 / 10);
    holder.kill();
    holder.waitForFinished();
}

} // namespace
