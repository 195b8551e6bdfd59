/*
 * Resets shared client state before each test and gives tests blocking helpers for asynchronous
 * work. SetUp points the client at the fake server, then clears settings, session and remembered
 * login, since the app object is shared. The helpers wait through waitUntil on a callback's flag
 * or on the fake's recordings.
 */
#include "ServiceTest.h"

#include <QDir>
#include <QSettings>

#include "app/core/DataService.h"
#include "platform/ActivityOverlay.h"
#include "platform/Settings.h"
#include "platform/UserDefaults.h"

namespace kvr::test {

void ServiceTest::SetUp() {
    const QString session = qEnvironmentVariable("KVR_TEST_SESSION");
    // A failed ASSERT returns from SetUp at once, so the settings below are not cleared outside a
    // test session.
    ASSERT_FALSE(session.isEmpty()) << "run the tests through scripts/test-session.sh";
    Settings::setOverride(QString::fromLatin1(Settings::BaseUrl), fake.baseUrl());
    QSettings(QSettings::NativeFormat, QSettings::UserScope, QStringLiteral("kvr"), QStringLiteral("kvr")).clear();
    for (const QString& k :
         {QString::fromLatin1(UserDefaults::AutoLogin), QString::fromLatin1(UserDefaults::HeadImage)})
        UserDefaults::remove(k);
    window();
    app = AppDelegate::shared();
    app->session()->clear();
    app->alertCount = 0;
    app->session()->setUnreadCount(0);
    app->isRecordPassword = false;
    forgetLogin();
}

void ServiceTest::TearDown() {
    ActivityOverlay::dismiss();
}

QJsonObject ServiceTest::sampleSession() {
    return QJsonObject{{"pkCode", "TOKEN-1"}, {"memberId", "M100"}, {"memberSysId", "S200"}, {"userName", "lantu01"}};
}

void ServiceTest::signIn(const QJsonObject& session, const QString& loginName) {
    app->session()->begin(session.toVariantMap(), loginName);
    // Zeroed after begin(), so a test counts only the alerts that follow the sign-in.
    app->alertCount = 0;
}

void ServiceTest::rememberLogin(const QString& account, const QString& password) {
    bool done = false;
    KeychainItem::save(account, password, [&done](bool) { done = true; });
    // Checks only that the store answered; the callback's bool is ignored.
    EXPECT_TRUE(waitUntil([&] { return done; })) << "secret store did not answer";
}

RememberedLogin ServiceTest::rememberedLogin() {
    bool done = false;
    RememberedLogin out;
    QObject ctx;
    KeychainItem::read(&ctx, [&](const RememberedLogin& r) {
        out = r;
        done = true;
    });
    EXPECT_TRUE(waitUntil([&] { return done; })) << "secret store did not answer";
    return out;
}

void ServiceTest::forgetLogin() {
    bool done = false;
    KeychainItem::reset([&done](bool) { done = true; });
    EXPECT_TRUE(waitUntil([&] { return done; })) << "secret store did not answer";
}

bool ServiceTest::waitForRequests(int n, int timeoutMs) {
    // n is a total since the recordings were last cleared, not a number of new requests.
    return waitUntil([&] { return fake.requests().size() >= n; }, timeoutMs);
}

bool ServiceTest::waitForCommand(const QString& cmd, int n, int timeoutMs) {
    return waitUntil([&] { return fake.commands(cmd).size() >= n; }, timeoutMs);
}

bool ServiceTest::waitForPath(const QString& path, int n, int timeoutMs) {
    return waitUntil([&] { return fake.requestsTo(path).size() >= n; }, timeoutMs);
}

bool ServiceTest::waitForAnswers(int timeoutMs) {
    // A held answer keeps its transfer running, so the target is heldCount() rather than zero:
    // with 2 held, the wait ends once at most 2 transfers run.
    const bool done = waitUntil([&] { return DataService::transfersRunning() <= fake.heldCount(); }, timeoutMs);
    processEvents(10);
    return done;
}

} // namespace kvr::test
