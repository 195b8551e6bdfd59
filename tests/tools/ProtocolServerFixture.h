// The tools tests' fixture: kvr-server's logic in-process on an ephemeral port, with helpers
// that post requests as the client does.
#pragma once

#include <gtest/gtest.h>

#include "NetTestUtil.h"
#include "tools/server/ProtocolServer.h"

namespace kvr::testtools {

// The device code that login and loginToken send unless a test passes another one.
const QString kDevice = QStringLiteral("6F9619FF-8B86-D011-B42D-00C04FC964FF");
const QString kOtherDevice = QStringLiteral("11111111-2222-3333-4444-555555555555");

// GoogleTest builds a new fixture object for each test, so sessions, rentals and log lines of one
// test do not reach the next.
class ProtocolServerTest : public testing::Test {
protected:
    // The log sink is installed before listen, so that lines written while the server starts are
    // kept too. Port 0 lets the system pick a free port, which is why baseUrl is read only after
    // listen; a failed listen ends the test before its body runs.
    void SetUp() override {
        server.setLogSink([this](const QString& line) { log << line; });
        ASSERT_TRUE(server.listen(QHostAddress::LocalHost, 0));
        base = server.baseUrl();
    }

    // Refusals also travel as HTTP 200 with state, msg and data, so the envelope is checked here
    // for every answer and the tests look only at its contents.
    QJsonObject call(const QString& path, const QJsonObject& params, const QString& pkCode = QString()) {
        const Result r = wait(postProtocol(nam, base, path, params, pkCode));
        EXPECT_TRUE(r.finished);
        EXPECT_EQ(r.status, 200) << path.toStdString();
        EXPECT_EQ(r.contentType, "application/json");
        EXPECT_TRUE(r.json.contains("state")) << r.body.toStdString();
        EXPECT_TRUE(r.json.contains("msg"));
        EXPECT_TRUE(r.json.contains("data"));
        return r.json;
    }
    // Takes params by value because it adds the command code; a "cmd" already present is replaced.
    QJsonObject cmd(const QString& code, QJsonObject params, const QString& pkCode = QString()) {
        params.insert("cmd", code);
        return call("app/service.json", params, pkCode);
    }
    // No token exists before a login, so the literal text "pkCode" goes in its place.
    QJsonObject login(const QString& id, const QString& password, const QString& device = kDevice) {
        return call("auth/login.json", {{"loginID", id}, {"password", password}, {"deviceCode", device}}, "pkCode");
    }
    // A refused login is recorded as a failure but does not stop the test; without a token in the
    // data the result is an empty string.
    QString loginToken(const QString& id, const QString& password, const QString& device = kDevice) {
        const QJsonObject a = login(id, password, device);
        EXPECT_EQ(a["state"].toInt(), 1) << a["msg"].toString().toStdString();
        return a["data"].toObject()["pkCode"].toString();
    }
    // The default of -99 keeps a missing or non-numeric state apart from the real values 1, 0 and
    // -1.
    static int state(const QJsonObject& a) { return a["state"].toInt(-99); }
    static QString msg(const QJsonObject& a) { return a["msg"].toString(); }

    server::ProtocolServer server;
    QNetworkAccessManager nam;
    QString base;
    QStringList log;
};

} // namespace kvr::testtools
