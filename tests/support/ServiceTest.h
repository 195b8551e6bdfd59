// Fixture for tests that talk to the fake service over real HTTP: the client's
// base address points at the fake, user defaults and the remembered login
// start empty, and the key window exists.
#pragma once

#include <gtest/gtest.h>

#include <QJsonObject>
#include <memory>

#include "FakeService.h"
#include "Ui.h"
#include "app/core/AppDelegate.h"
#include "platform/KeychainItem.h"

namespace kvr::test {

class ServiceTest : public testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // The session a successful login answers with.
    static QJsonObject sampleSession();
    // Puts a session in place without a login request.
    void signIn(const QJsonObject& session = sampleSession(), const QString& loginName = QString());

    // Remembered login, waiting (bounded) for the secret store.
    static void rememberLogin(const QString& account, const QString& password);
    static RememberedLogin rememberedLogin();
    static void forgetLogin();

    // Waits until n requests in all have arrived.
    bool waitForRequests(int n, int timeoutMs = 5000);
    // Waits until `cmd` has been received n times.
    bool waitForCommand(const QString& cmd, int n = 1, int timeoutMs = 5000);
    bool waitForPath(const QString& path, int n = 1, int timeoutMs = 5000);
    // Every request sent has been answered and its completion has run, but for
    // those whose answers the fake holds. The overlay alone says less: the
    // first of several answers takes it down.
    bool waitForAnswers(int timeoutMs = 5000);

    FakeService fake;
    AppDelegate* app = nullptr;
};

} // namespace kvr::test
