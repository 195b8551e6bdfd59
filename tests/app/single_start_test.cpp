// Later starts of the real client while a client runs (this test program,
// holding the lock and listening on the socket): a link reaches the running
// client once even while it is busy, a plain start shows its window, and a
// start that cannot hand over says so and exits; none becomes a client.
#include <gtest/gtest.h>

#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QThread>

#include "Ui.h"
#include "platform/Application.h"
#include "platform/SingleInstance.h"

#include <sys/stat.h>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

using namespace kvr;
using namespace kvr::test;

namespace {

// Which file is at the path (a socket made again is another).
ino_t inode(const QString& path) {
    struct stat st {};
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? st.st_ino : 0;
}

class SingleStartTest : public testing::Test {
protected:
    QString name() const { return dir.filePath("links"); }
    // Starts the client as the desktop would for `args`, on this test's socket.
    void start(QProcess& p, const QStringList& args) {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("KVR_LINKS_SOCKET", name());
        env.insert("QT_QPA_PLATFORM", "offscreen");
        p.setProcessEnvironment(env);
        p.start(QStringLiteral(KVR_CLIENT_BIN), args);
        ASSERT_TRUE(p.waitForStarted());
    }
    // Runs the event loop until the process has ended.
    static bool ended(QProcess& p, int timeoutMs) {
        return waitUntil([&] { return p.state() == QProcess::NotRunning; }, timeoutMs);
    }
    QTemporaryDir dir;
};

TEST_F(SingleStartTest, ALinkReachesABusyClientOnceAndTheLaterStartNeverBecomesOne) {
    SingleInstance client(name(), "tarvelion");
    ASSERT_TRUE(client.claim());
    QSignalSpy links(&client, &SingleInstance::linkReceived);
    const auto socket = inode(client.socketPath());

    const QUrl link("tarvelion://safepay/?resultStatus=9000&orderNo=20261217000001");
    QProcess later;
    start(later, {link.toString()});
    // The later start is trying; the client's event loop is blocked meanwhile, as on a busy machine.
    later.setReadChannel(QProcess::StandardError);
    QByteArray said;
    while (!said.contains("handing the link") && later.waitForReadyRead(5000))
        said += later.readAllStandardError();
    ASSERT_TRUE(said.contains("handing the link")) << said.constData();
    QThread::sleep(3);

    ASSERT_TRUE(ended(later, SingleInstance::HandOverMs + 2000));
    EXPECT_EQ(later.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(later.exitCode(), 0) << later.readAllStandardError().constData();
    ASSERT_EQ(links.count(), 1);
    EXPECT_EQ(links.first().first().toUrl(), link);
    processEvents(200);
    EXPECT_EQ(links.count(), 1) << "handled once";
    EXPECT_EQ(inode(client.socketPath()), socket) << "the socket was never taken";

    // Later links still come to this client.
    QProcess third;
    start(third, {"tarvelion://cardpay/?tn=20261217000002&result=success"});
    ASSERT_TRUE(ended(third, SingleInstance::HandOverMs + 2000));
    EXPECT_EQ(third.exitCode(), 0);
    EXPECT_EQ(links.count(), 2);
}

TEST_F(SingleStartTest, APlainStartShowsTheRunningClientsWindowAndExits) {
    Window* w = window();
    w->showMinimized();
    processEvents(50);
    ASSERT_TRUE(w->isMinimized());
    SingleInstance client(name(), "tarvelion");
    ASSERT_TRUE(client.claim());
    QSignalSpy links(&client, &SingleInstance::linkReceived);

    QProcess later;
    start(later, {});
    ASSERT_TRUE(ended(later, SingleInstance::HandOverMs + 2000));
    EXPECT_EQ(later.exitCode(), 0);
    EXPECT_FALSE(w->isMinimized());
    EXPECT_TRUE(w->isVisible());
    EXPECT_EQ(links.count(), 0);
}

TEST_F(SingleStartTest, AStartThatCannotHandItsLinkOverSaysSoAndExits) {
    // A client that holds the lock but never answers (hung before it listens).
    SingleInstance probe(name(), "tarvelion");
    const int fd = ::open(QFile::encodeName(probe.lockPath()).constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::flock(fd, LOCK_EX | LOCK_NB), 0);

    QProcess later;
    start(later, {"tarvelion://safepay/?resultStatus=9000&orderNo=20261217000003"});
    ASSERT_TRUE(ended(later, SingleInstance::HandOverMs + 5000));
    ::close(fd);
    EXPECT_EQ(later.exitCode(), 1);
    EXPECT_TRUE(later.readAllStandardError().contains("did not take the link"));
    EXPECT_FALSE(QFile::exists(name())) << "it never listened";
}

} // namespace
