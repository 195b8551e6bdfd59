// One client per user: a start with a link hands it to the running client; the running client
// takes one short link of its own scheme per connection and nothing else.
#include <gtest/gtest.h>

#include <QLocalSocket>
#include <QSignalSpy>
#include <QTemporaryDir>

#include "Ui.h"
#include "platform/SingleInstance.h"

using namespace kvr;
using namespace kvr::test;

namespace {

class SingleInstanceTest : public testing::Test {
protected:
    QString name() const { return dir.filePath("links"); }
    // Starts another client's hand-over; waits for its decision.
    std::optional<bool> start(const QUrl& link) {
        SingleInstance other(name(), "tarvelion");
        std::optional<bool> otherRuns;
        other.forwardOrClaim(link, [&](bool runs) { otherRuns = runs; });
        waitUntil([&] { return otherRuns.has_value(); }, 5000);
        return otherRuns;
    }
    // Writes raw bytes to the running client as a foreign program might.
    void send(const QByteArray& bytes) {
        QLocalSocket s;
        s.connectToServer(name());
        ASSERT_TRUE(s.waitForConnected(2000));
        s.write(bytes);
        s.waitForBytesWritten(2000);
        waitUntil([&] { return s.state() == QLocalSocket::UnconnectedState; }, 500);
        processEvents(50);
    }
    QTemporaryDir dir;
};

TEST_F(SingleInstanceTest, ASecondStartForwardsItsLinkToTheRunningClient) {
    EXPECT_EQ(start(QUrl("tarvelion://safepay/?resultStatus=9000&orderNo=1")), false) << "no client runs yet";

    SingleInstance running(name(), "tarvelion");
    ASSERT_TRUE(running.listen());
    QSignalSpy links(&running, &SingleInstance::linkReceived);
    const QUrl link("tarvelion://cardpay/?tn=20261217000002&result=success");
    EXPECT_EQ(start(link), true);
    ASSERT_TRUE(waitUntil([&] { return links.count() == 1; }));
    EXPECT_EQ(links.first().first().toUrl(), link);
    // A plain start learns that a client runs and hands nothing over.
    EXPECT_EQ(start(QUrl()), true);
    processEvents(50);
    EXPECT_EQ(links.count(), 1);
}

TEST_F(SingleInstanceTest, ForeignDataIsDropped) {
    SingleInstance running(name(), "tarvelion");
    ASSERT_TRUE(running.listen());
    QSignalSpy links(&running, &SingleInstance::linkReceived);
    const struct {
        const char* what;
        QByteArray bytes;
    } cases[] = {
        {"another scheme", "http://127.0.0.1/pay/wallet\n"},
        {"file link", "file:///etc/passwd\n"},
        {"not a link", "\x01\x02 hello\n"},
        {"too long", "tarvelion://safepay/?x=" + QByteArray(SingleInstance::MaxLinkBytes, 'a') + "\n"},
        {"no line end", "tarvelion://safepay/?resultStatus=9000"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        send(c.bytes);
    }
    processEvents(100);
    EXPECT_EQ(links.count(), 0);
    // One link per connection: what follows the first is not read.
    send("Tarvelion://safepay/?resultStatus=9000&orderNo=1\ntarvelion://safepay/?resultStatus=9000&orderNo=2\n");
    ASSERT_TRUE(waitUntil([&] { return links.count() == 1; }));
    processEvents(50);
    EXPECT_EQ(links.count(), 1);
    EXPECT_EQ(links.first().first().toUrl().query(), "resultStatus=9000&orderNo=1");
}

TEST_F(SingleInstanceTest, ASocketLeftByAClientThatDiedIsTakenOver) {
    {
        SingleInstance first(name(), "tarvelion");
        ASSERT_TRUE(first.listen());
    }
    // A socket file nobody answers on.
    QFile stale(name());
    if (!stale.exists()) {
        ASSERT_TRUE(stale.open(QIODevice::WriteOnly));
        stale.close();
    }
    SingleInstance second(name(), "tarvelion");
    EXPECT_TRUE(second.listen());
    EXPECT_EQ(start(QUrl("tarvelion://safepay/?resultStatus=9000&orderNo=3")), true);
}

} // namespace
