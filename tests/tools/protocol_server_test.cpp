// Tests of kvr-server's logic (tools/server/ProtocolServer) in-process over real sockets.
#include <gtest/gtest.h>

#include <QBuffer>
#include <QDateTime>
#include <QImage>
#include <QJsonArray>

#include "ProtocolServerFixture.h"

using namespace kvr;
using namespace kvr::testtools;

// Sends requests to a running server and checks the state, msg and data of its answers, from login
// and registration to files, messages, rentals and comments. login() and loginToken() open a
// session, whose pkCode then goes with cmd() for numbered commands and call() for other paths.
// State 1 means done, 0 refused and -1 no valid session, so many checks turn on telling 0 from -1.
// Unless a test loads its own data, the numbers, names and passwords expected here are those of
// the built-in sample. Some tests also look straight into the server's members or its log.
TEST_F(ProtocolServerTest, BuiltInSampleData) {
    const QByteArray data = server::ProtocolServer::builtInSampleData();
    ASSERT_FALSE(data.isEmpty());
    EXPECT_EQ(server.smsCode(), "8888");
    // ASSERT rather than EXPECT, because the lines below dereference the result.
    ASSERT_TRUE(server.memberByMobile("13912345678"));
    EXPECT_EQ(server.memberByMobile("13912345678")->text("nickName"), QString::fromUtf8("小澜"));
    EXPECT_EQ(server.memberByMobile("13912345678")->text("userName"), "lantu01");
    // This member starts out bound to a device already, which the rebinding test further down
    // depends on.
    EXPECT_EQ(server.memberByMobile("13812345678")->deviceCode, "00000000-0000-0000-0000-000000000000");
    EXPECT_GE(QJsonDocument::fromJson(data).object()["members"].toArray().size(), 3);
}

TEST_F(ProtocolServerTest, Version) {
    QJsonObject a = cmd("30001", {{"apkType", "3"}});
    EXPECT_EQ(state(a), 1);
    EXPECT_EQ(a["data"].toObject()["apkVersion"].toString(), KVR_VERSION);
    // The URL holds the port the server is really listening on, so it is built from server.port()
    // and not written as a literal.
    EXPECT_EQ(a["data"].toObject()["downloadUrl"].toString(),
              QStringLiteral("https://127.0.0.1:%1/app/manifest.plist").arg(server.port()));
    // Until this is set the answer reports the version of the build. The new value shows in the
    // next answer, without a restart.
    server.setApkVersion("2.1");
    a = cmd("30001", {{"apkType", "3"}});
    EXPECT_EQ(a["data"].toObject()["apkVersion"].toString(), "2.1");
}

TEST_F(ProtocolServerTest, LoginOkWrongUnknown) {
    const QJsonObject ok = login("13912345678", "123456");
    ASSERT_EQ(state(ok), 1);
    const QJsonObject s = ok["data"].toObject();
    EXPECT_FALSE(s["pkCode"].toString().isEmpty());
    EXPECT_EQ(s["memberId"].toString(), "M20160001");
    EXPECT_EQ(s["memberSysId"].toString(), "1001");
    EXPECT_EQ(s["userName"].toString(), "lantu01");
    EXPECT_EQ(s["nickName"].toString(), QString::fromUtf8("小澜"));
    EXPECT_EQ(s["mobile"].toString(), "13912345678");
    EXPECT_NE(loginToken("13912345678", "123456"), s["pkCode"].toString()); // a new token each time

    const QJsonObject wrong = login("13912345678", "654321");
    EXPECT_EQ(state(wrong), 0);
    EXPECT_EQ(msg(wrong), QString::fromUtf8("用户名或密码错误"));
    // An unknown number and empty input get the same text as a wrong password, so the answer does
    // not tell whether a number is registered.
    EXPECT_EQ(msg(login("13000000000", "123456")), QString::fromUtf8("用户名或密码错误"));
    EXPECT_EQ(msg(login("", "")), QString::fromUtf8("用户名或密码错误"));
    EXPECT_EQ(state(login("lantu01", "123456")), 1); // the user name works too
}

// An empty device code means not bound yet. The first successful login stores the device it came
// from, and from then on the right password from another device is refused.
TEST_F(ProtocolServerTest, FirstLoginBindsTheDevice) {
    EXPECT_EQ(server.memberByMobile("13712345678")->deviceCode, "");
    EXPECT_EQ(state(login("13712345678", "654321", kDevice)), 1);
    EXPECT_EQ(server.memberByMobile("13712345678")->deviceCode, kDevice);
    const QJsonObject other = login("13712345678", "654321", kOtherDevice);
    EXPECT_EQ(state(other), 0);
    // Code "3" is what tells a client that the refusal is about the device and that it can offer
    // to bind the new one.
    EXPECT_EQ(other["data"].toObject()["code"].toString(), "3");
}

// Walks through moving an account to a new device: the login is refused, a code is sent, and a
// correct 10008 replaces the stored device, after which the same login succeeds.
TEST_F(ProtocolServerTest, BoundToAnotherDeviceThenBindThenLogin) {
    const QJsonObject bound = login("13812345678", "123456");
    EXPECT_EQ(state(bound), 0);
    EXPECT_EQ(msg(bound), QString::fromUtf8("该账号已绑定其他设备，是否绑定新设备？"));
    EXPECT_EQ(bound["data"].toObject()["code"].toString(), "3");
    // The binding screen: code for an existing member, then 10008 with this device.
    const QJsonObject sent = cmd("10007", {{"mobile", "13812345678"}, {"isRegister", "0"}});
    EXPECT_EQ(state(sent), 1);
    EXPECT_EQ(msg(sent), QString::fromUtf8("验证码已发送"));
    EXPECT_EQ(sent["data"].toObject()["code"].toString(), "1");
    // A wrong code must not use up the one that was sent: the correct code is still accepted in
    // the next request.
    const QJsonObject wrongCode = cmd("10008", {{"mobile", "13812345678"}, {"code", "1234"}, {"deviceCode", kDevice}});
    EXPECT_EQ(state(wrongCode), 0);
    const QJsonObject check = cmd("10008", {{"mobile", "13812345678"}, {"code", "8888"}, {"deviceCode", kDevice}});
    EXPECT_EQ(state(check), 1);
    EXPECT_EQ(msg(check), QString::fromUtf8("验证成功"));
    EXPECT_EQ(state(login("13812345678", "123456", kDevice)), 1);
    // Binding replaces one device by another and does not lift the check, so a third device is
    // still refused.
    EXPECT_EQ(state(login("13812345678", "123456", kOtherDevice)), 0);
}

TEST_F(ProtocolServerTest, CheckCodeNeedsAnIssuedCode) {
    // The code itself is the right one for the sample data. It is refused because no 10007 was
    // sent for this number.
    EXPECT_EQ(state(cmd("10008", {{"mobile", "13812345678"}, {"code", "8888"}, {"deviceCode", kDevice}})), 0);
    // No code was issued for this number either, but the answer names the more basic problem, that
    // the number is not registered.
    EXPECT_EQ(msg(cmd("10008", {{"mobile", "13000000000"}, {"code", "8888"}, {"deviceCode", kDevice}})),
              QString::fromUtf8("该手机号未注册"));
}

TEST_F(ProtocolServerTest, SendCodeChecks) {
    // Ten digits here, and eleven characters ending in a letter in the next line. Both ask to
    // register, which an unknown but well-formed number is allowed to do, so the format is what
    // fails.
    EXPECT_EQ(state(cmd("10007", {{"mobile", "1391234567"}, {"isRegister", "1"}})), 0);
    EXPECT_EQ(state(cmd("10007", {{"mobile", "1391234567a"}, {"isRegister", "1"}})), 0);
    // isRegister selects the condition: "1" requires a number that is not registered yet, "0" one
    // that is. The four requests from here on cover both values with both kinds of number.
    EXPECT_EQ(msg(cmd("10007", {{"mobile", "13912345678"}, {"isRegister", "1"}})), QString::fromUtf8("该手机号已注册"));
    EXPECT_EQ(msg(cmd("10007", {{"mobile", "15000000000"}, {"isRegister", "0"}})), QString::fromUtf8("该手机号未注册"));
    EXPECT_EQ(state(cmd("10007", {{"mobile", "15000000000"}, {"isRegister", "1"}})), 1);
    EXPECT_EQ(state(cmd("10007", {{"mobile", "13912345678"}, {"isRegister", "0"}})), 1);
}

TEST_F(ProtocolServerTest, RegisterThenLogin) {
    // A number the sample does not contain; otherwise the 10007 request for registration would be
    // refused.
    const QString mobile = "15012345678";
    // Without a code sent, and with a wrong code.
    EXPECT_EQ(
        state(cmd("10002", {{"mobile", mobile}, {"code", "8888"}, {"password", "abcdef"}, {"deviceCode", kDevice}})),
        0);
    // Sends the code that the registrations below depend on.
    EXPECT_EQ(state(cmd("10007", {{"mobile", mobile}, {"isRegister", "1"}})), 1);
    EXPECT_EQ(
        state(cmd("10002", {{"mobile", mobile}, {"code", "1111"}, {"password", "abcdef"}, {"deviceCode", kDevice}})),
        0);
    const QJsonObject reg =
        cmd("10002", {{"mobile", mobile}, {"code", "8888"}, {"password", "abcdef"}, {"deviceCode", kDevice}});
    // The failed try with "1111" left the issued code valid, so a typing error does not force the
    // user to ask for a new one.
    EXPECT_EQ(state(reg), 1);
    EXPECT_EQ(msg(reg), QString::fromUtf8("注册成功"));
    // The same request succeeded a few lines earlier; now the number belongs to a member.
    EXPECT_EQ(msg(cmd("10007", {{"mobile", mobile}, {"isRegister", "1"}})), QString::fromUtf8("该手机号已注册"));

    const QJsonObject a = login(mobile, "abcdef", kDevice);
    ASSERT_EQ(state(a), 1);
    const QString token = a["data"].toObject()["pkCode"].toString();
    // The server assigned this id at registration, and the name change below has to quote it.
    const QString sysId = a["data"].toObject()["memberSysId"].toString();
    EXPECT_FALSE(sysId.isEmpty());
    // The account is bound to kDevice by now, so the correct password from another device gets the
    // binding answer.
    EXPECT_EQ(login(mobile, "abcdef", kOtherDevice)["data"].toObject()["code"].toString(), "3");

    // Step two of registration: the user name.
    const QJsonObject name =
        cmd("10006", {{"member", QJsonObject{{"userName", "newbie"}, {"memberSysId", sysId}}}}, token);
    EXPECT_EQ(state(name), 1);
    EXPECT_EQ(msg(name), QString::fromUtf8("修改成功"));
    // The new user name works for login at once, next to the mobile number.
    EXPECT_EQ(state(login("newbie", "abcdef", kDevice)), 1);
    const QJsonObject profile = cmd("10005", {{"memberSysId", sysId}}, token)["data"].toObject()["member"].toObject();
    EXPECT_EQ(profile["mobile"].toString(), mobile);
    EXPECT_EQ(profile["userName"].toString(), "newbie");
}

TEST_F(ProtocolServerTest, ResetPasswordThenLogin) {
    const QString mobile = "13912345678";
    EXPECT_EQ(state(cmd("10011", {{"mobile", mobile}, {"password", "newpw1"}, {"code", "8888"}})), 0); // no code sent
    EXPECT_EQ(state(cmd("10007", {{"mobile", mobile}, {"isRegister", "0"}})), 1);
    // Checking the code does not consume it: the reset below sends the same "8888" again and has
    // to succeed.
    EXPECT_EQ(state(cmd("10008", {{"mobile", mobile}, {"code", "8888"}, {"deviceCode", kDevice}})), 1);
    // A wrong code is refused even after 10008 has accepted the right one, so the reset checks the
    // code itself and does not rely on the earlier step.
    EXPECT_EQ(state(cmd("10011", {{"mobile", mobile}, {"password", "newpw1"}, {"code", "0000"}})), 0);
    const QJsonObject reset = cmd("10011", {{"mobile", mobile}, {"password", "newpw1"}, {"code", "8888"}});
    EXPECT_EQ(state(reset), 1);
    EXPECT_EQ(msg(reset), QString::fromUtf8("密码重置成功"));
    // The old password has to stop working, not just the new one start.
    EXPECT_EQ(state(login(mobile, "123456")), 0);
    EXPECT_EQ(state(login(mobile, "newpw1")), 1);
}

TEST_F(ProtocolServerTest, ChangePassword) {
    const QString token = loginToken("13912345678", "123456");
    const QJsonObject wrong = cmd("10010", {{"newPassword", "pw2222"}, {"oldPassword", "nope"}}, token);
    EXPECT_EQ(state(wrong), 0);
    EXPECT_EQ(msg(wrong), QString::fromUtf8("旧密码不正确"));
    const QJsonObject ok = cmd("10010", {{"newPassword", "pw2222"}, {"oldPassword", "123456"}}, token);
    EXPECT_EQ(state(ok), 1);
    EXPECT_EQ(msg(ok), QString::fromUtf8("修改成功"));
    EXPECT_EQ(state(login("13912345678", "123456")), 0);
    EXPECT_EQ(state(login("13912345678", "pw2222")), 1);
    // The old password given here is correct, so only the empty token can be the reason for the
    // refusal.
    EXPECT_EQ(state(cmd("10010", {{"newPassword", "x"}, {"oldPassword", "pw2222"}}, "")), -1);
}

TEST_F(ProtocolServerTest, HeartbeatCountRises) {
    const QString token = loginToken("13912345678", "123456");
    QList<int> counts;
    // Seven beats cover two rises. The new message already counts in the answer of the beat that
    // adds it, so the third and sixth values are the first to show 3 and 4.
    for (int i = 0; i < 7; ++i) {
        const QJsonObject a = call("hb/heart.json", {}, token);
        ASSERT_EQ(state(a), 1);
        counts << a["data"].toObject()["unreadMsgCount"].toString().toInt();
    }
    // Sample: 2 unread; every third beat one more.
    EXPECT_EQ(counts, (QList<int>{2, 2, 3, 3, 3, 4, 4}));
    // A token the server never issued is answered like an expired session.
    const QJsonObject bad = call("hb/heart.json", {}, "not-a-token");
    EXPECT_EQ(state(bad), -1);
    EXPECT_EQ(msg(bad), QString::fromUtf8("登录超时，请重新登录"));
}

TEST_F(ProtocolServerTest, SessionRequiredAndLogout) {
    for (const char* code :
         {"10005", "10006", "10010", "20009", "40007", "40010", "70003", "70001", "70002", "70005", "60001", "60004"}) {
        const QJsonObject a = cmd(code, {{"memberSysId", "1001"}}, "");
        // Each command is tried with an empty token and with a made-up one. Both must give -1, so
        // that a client can send the user back to the login.
        EXPECT_EQ(state(a), -1) << code;
        EXPECT_EQ(msg(a), QString::fromUtf8("登录超时，请重新登录"));
        EXPECT_EQ(state(cmd(code, {{"memberSysId", "1001"}}, "bogus")), -1) << code;
    }
    // The commands without session do not answer -1.
    for (const char* code : {"30001", "10007", "10002", "10008", "10011"})
        EXPECT_NE(state(cmd(code, {}, "")), -1) << code;

    const QString token = loginToken("13912345678", "123456");
    // Shows that the token works before the logout, so the -1 afterwards is the effect of the
    // logout.
    EXPECT_EQ(state(cmd("10005", {{"memberSysId", "1001"}}, token)), 1);
    EXPECT_EQ(state(call("auth/logout.json", {}, token)), 1);
    EXPECT_EQ(state(cmd("10005", {{"memberSysId", "1001"}}, token)), -1);
    // The logout ends the session for the heartbeat path as well as for the commands.
    EXPECT_EQ(state(call("hb/heart.json", {}, token)), -1);
}

TEST_F(ProtocolServerTest, ProfileHasTheThirtyTwoKeys) {
    const QString token = loginToken("13912345678", "123456");
    const QJsonObject a = cmd("10005", {{"memberSysId", "1001"}}, token);
    ASSERT_EQ(state(a), 1);
    const QJsonObject m = a["data"].toObject()["member"].toObject();
    // The size together with the contains() loop below pins the exact set of keys: none missing
    // and none extra.
    EXPECT_EQ(m.size(), 32);
    EXPECT_EQ(server::ProtocolServer::kMemberKeys.size(), 32);
    for (const QString& k : server::ProtocolServer::kMemberKeys) {
        ASSERT_TRUE(m.contains(k)) << k.toStdString();
        // Values are sent as strings throughout, numbers included, so a client can read them all
        // in the same way.
        EXPECT_TRUE(m[k].isString()) << k.toStdString();
    }
    EXPECT_EQ(m["nickName"].toString(), QString::fromUtf8("小澜"));
    EXPECT_EQ(m["memberSysId"].toString(), "1001");
    // The password is stored with the member, but must not appear in the profile.
    EXPECT_FALSE(m.contains("password"));
    // The session is valid here, so an id that does not exist gives a plain refusal, 0 and not -1.
    EXPECT_EQ(state(cmd("10005", {{"memberSysId", "999999"}}, token)), 0);
}

TEST_F(ProtocolServerTest, ChangeNames) {
    const QString token = loginToken("13912345678", "123456");
    const QJsonObject nick = cmd(
        "10006", {{"member", QJsonObject{{"nickName", QString::fromUtf8("澜澜")}, {"memberSysId", "1001"}}}}, token);
    EXPECT_EQ(state(nick), 1);
    // Reads the profile back, because state 1 alone would not show that the name was stored.
    EXPECT_EQ(
        cmd("10005", {{"memberSysId", "1001"}}, token)["data"].toObject()["member"].toObject()["nickName"].toString(),
        QString::fromUtf8("澜澜"));
    // Another member's id, a taken user name, nothing to change.
    EXPECT_EQ(state(cmd("10006", {{"member", QJsonObject{{"nickName", "x"}, {"memberSysId", "1002"}}}}, token)), 0);
    // The name "lantu02" is already in use. As user names also serve for login, two members must
    // not share one.
    EXPECT_EQ(state(cmd("10006", {{"member", QJsonObject{{"userName", "lantu02"}, {"memberSysId", "1001"}}}}, token)),
              0);
    // A request that names the member but no field to change is refused and not treated as a
    // success.
    EXPECT_EQ(state(cmd("10006", {{"member", QJsonObject{{"memberSysId", "1001"}}}}, token)), 0);
    EXPECT_EQ(state(login("13912345678", "123456")), 1);
    // The login answer carries its own copy of the nickname, which must follow the change too.
    const QJsonObject s = login("13912345678", "123456")["data"].toObject();
    EXPECT_EQ(s["nickName"].toString(), QString::fromUtf8("澜澜"));
}

TEST_F(ProtocolServerTest, UploadsAndHeadPhoto) {
    const QString token = loginToken("13712345678", "654321");
    // The content contains a line break followed by two dashes, much like the start of a multipart
    // boundary. A parser that splits on this would cut the file short, and the comparison of the
    // stored bytes below would fail.
    const QByteArray front = bin("\xff\xd8\xff\xe0\r\n--x\r\n") + QByteArray(500, '\1');
    Result r = wait(postMultipart(nam, base + "app/file/upload.json",
                                  {{"memberSysId", "1003"}, {"pkCode", token}, {"version", "1.0"}},
                                  {{"imgIdFront", front}, {"imgIdBack", front}, {"imgDriver", front}}));
    EXPECT_EQ(r.json["state"].toInt(), 1);
    EXPECT_EQ(r.json["msg"].toString(), QString::fromUtf8("上传成功"));
    const auto m = server.memberByMobile("13712345678");
    // The three parts hold the same bytes, so this checks that one arrived complete under its own
    // field name.
    EXPECT_EQ(m->files.value("imgIdBack"), front);
    const QJsonObject profile = cmd("10005", {{"memberSysId", "1003"}}, token)["data"].toObject()["member"].toObject();
    // The upload itself moves the identity check on; no further command is sent in between.
    EXPECT_EQ(profile["handleState"].toString(), "1");
    EXPECT_FALSE(profile["imgDriver"].toString().isEmpty());

    // Without a session: -1.
    r = wait(postMultipart(nam, base + "app/file/upload.json",
                           {{"memberSysId", "1003"}, {"pkCode", ""}, {"version", "1.0"}}, {{"imgIdFront", front}}));
    EXPECT_EQ(r.json["state"].toInt(), -1);

    // Download before any head photo: a generated JPEG.
    const QJsonObject dl{{"memberId", "1003"}, {"type", "photo"}};
    const QString dlData = QString::fromUtf8(QJsonDocument(dl).toJson());
    r = wait(postForm(nam, base + "app/file/download",
                      {{"memberSysId", "1003"}, {"pkCode", token}, {"version", "1.0"}, {"data", dlData}}));
    EXPECT_EQ(r.status, 200);
    EXPECT_EQ(r.contentType, "image/jpeg");
    // FF D8 are the two bytes a JPEG starts with. Decoding the image below then shows that the
    // rest is valid too.
    EXPECT_TRUE(r.body.startsWith("\xff\xd8"));
    const QImage generated = QImage::fromData(r.body, "JPG");
    EXPECT_FALSE(generated.isNull());
    EXPECT_EQ(generated.width(), 190);

    // Upload a head photo, then download it.
    QImage img(40, 30, QImage::Format_RGB32);
    img.fill(Qt::red);
    QByteArray jpeg;
    {
        // The buffer writes into jpeg and is destroyed at the end of this scope, so nothing still
        // has the array open when it is uploaded.
        QBuffer buf(&jpeg);
        buf.open(QIODevice::WriteOnly);
        img.save(&buf, "JPG");
    }
    r = wait(postMultipart(nam, base + "app/file/upload_photo.json",
                           {{"memberSysId", "1003"}, {"pkCode", token}, {"version", "1.0"}}, {{"imgPhoto", jpeg}}));
    EXPECT_EQ(r.json["state"].toInt(), 1);
    r = wait(postForm(nam, base + "app/file/download",
                      {{"memberSysId", "1003"}, {"pkCode", token}, {"version", "1.0"}, {"data", dlData}}));
    // Byte equality means that the server hands back the uploaded file itself. An image encoded
    // again would look alike but differ here.
    EXPECT_EQ(r.body, jpeg);
    // The head-photo upload does not touch the identity state of another member.
    EXPECT_EQ(server.memberByMobile("13912345678")->text("handleState"), "4");
}

TEST_F(ProtocolServerTest, RentalPinOfTheSessionsOwnMember) {
    // The last field holds the PIN when state is 1 and the expected message otherwise, and the
    // loop compares it accordingly. The refusals cover another member's id, an empty id and a
    // member who has no PIN set.
    const struct {
        const char* mobile;
        const char* password;
        const char* memberId;
        int state;
        const char* pinOrMsg;
    } cases[] = {
        {"13912345678", "123456", "M20160001", 1, "352817"},
        {"13612345678", "123456", "M20160004", 1, "918264"},
        {"13912345678", "123456", "M20160004", 0, "会员信息不符"},
        {"13912345678", "123456", "", 0, "会员信息不符"},
        {"13712345678", "654321", "M20160003", 0, "尚未设置租车密码"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.mobile) + " asks for " + c.memberId);
        const QString token = loginToken(c.mobile, c.password);
        // The session decides whose PIN may be read: "M20160004" gets its PIN in its own session
        // and is refused in the session of "M20160001".
        const QJsonObject a = cmd("20009", {{"memberId", c.memberId}}, token);
        EXPECT_EQ(state(a), c.state);
        if (c.state == 1)
            EXPECT_EQ(a["data"].toObject()["pin"].toString(), c.pinOrMsg);
        else
            EXPECT_EQ(msg(a), QString::fromUtf8(c.pinOrMsg));
    }
    EXPECT_EQ(state(cmd("20009", {{"memberId", "M20160001"}}, "")), -1);
    // Checked last, after this PIN has gone out in an answer above, so the log had its chance to
    // record it.
    EXPECT_FALSE(log.join("\n").contains("352817")) << "the PIN never reaches the log";
}

TEST_F(ProtocolServerTest, DownloadPageIsASmallHtmlPage) {
    // A plain GET without form fields or token: the page has to open in a browser for somebody who
    // has no session.
    QNetworkReply* reply = nam.get(QNetworkRequest(QUrl(base + "comment/AppDownload")));
    const Result r = wait(reply);
    EXPECT_EQ(r.status, 200);
    EXPECT_TRUE(r.contentType.startsWith("text/html")) << r.contentType.toStdString();
    const QString page = QString::fromUtf8(r.body);
    EXPECT_TRUE(page.contains("<html")) << r.body.toStdString();
    EXPECT_TRUE(page.contains(QString::fromUtf8("澜途达租赁")));
}

TEST_F(ProtocolServerTest, UnknownCommandBadDataUnknownPath) {
    const QString token = loginToken("13912345678", "123456");
    EXPECT_EQ(msg(cmd("99999", {}, token)), QString::fromUtf8("未知命令"));
    // The same answer without a token shows that the command number is looked at before the
    // session; otherwise this would be -1.
    EXPECT_EQ(msg(cmd("99999", {}, "")), QString::fromUtf8("未知命令"));
    // A request without any command number counts as an unknown command.
    EXPECT_EQ(msg(call("app/service.json", {}, token)), QString::fromUtf8("未知命令"));
    // Posted by hand, because cmd() and call() take a QJsonObject and could not send broken JSON.
    const Result bad =
        wait(postForm(nam, base + "app/service.json", {{"data", "{not json"}, {"pkCode", token}, {"version", "1.0"}}));
    EXPECT_EQ(bad.json["state"].toInt(), 0);
    const Result none = wait(postForm(nam, base + "no/such.json", {{"data", ""}, {"pkCode", ""}, {"version", "1.0"}}));
    // Even for a path that does not exist the body is JSON with a state, so a client can parse it
    // as usual.
    EXPECT_EQ(none.status, 404);
    EXPECT_EQ(none.json["state"].toInt(), 0);
}

TEST_F(ProtocolServerTest, LogMasksSecrets) {
    const QString token = loginToken("13712345678", "654321");
    // The old password is wrong for this member, so the change is refused. A refused request is
    // logged as well, and its passwords have to be masked just the same.
    cmd("10010", {{"newPassword", "secretNew"}, {"oldPassword", "secretOld"}}, token);
    call("hb/heart.json", {}, token);
    ASSERT_GE(log.size(), 3);
    const QString all = log.join("\n");
    EXPECT_TRUE(all.contains("auth/login.json"));
    EXPECT_TRUE(all.contains("cmd=10010"));
    EXPECT_TRUE(all.contains("hb/heart.json"));
    EXPECT_FALSE(all.contains("654321"));
    // The mobile number stays readable, so a log line can still be matched to a member.
    EXPECT_TRUE(all.contains("13712345678"));
    EXPECT_FALSE(all.contains("secretNew"));
    EXPECT_FALSE(all.contains("secretOld"));
    // The token opens the session for whoever holds it, so it is masked like a password.
    EXPECT_FALSE(all.contains(token));
    EXPECT_TRUE(all.contains("***"));
    // Login, password change and heartbeat make three lines. A multi-line entry or an extra one
    // would break this count.
    EXPECT_EQ(log.size(), 3); // one line per request
}

TEST_F(ProtocolServerTest, LoadSampleData) {
    QString error;
    // Both calls with bad data return false, and the first is also checked to fill in error. The
    // second input is well-formed JSON, so the content is checked as well as the syntax.
    EXPECT_FALSE(server.loadSampleData("not json", &error));
    EXPECT_FALSE(error.isEmpty());
    EXPECT_FALSE(server.loadSampleData(R"({"members":[{"member":{"mobile":"123","memberSysId":"1"}}]})", &error));
    EXPECT_TRUE(server.memberByMobile("13912345678")); // unchanged after bad data
    ASSERT_TRUE(server.loadSampleData(R"({"smsCode":"1234","members":[{"password":"pw","deviceCode":"",
      "member":{"mobile":"18600000000","memberSysId":"7","memberId":"M7","nickName":"七","integral":7}}]})",
                                      &error))
        << error.toStdString();
    // Loading replaces the members and does not merge them with the earlier ones.
    EXPECT_FALSE(server.memberByMobile("13912345678"));
    EXPECT_EQ(server.smsCode(), "1234");
    const QString token = loginToken("18600000000", "pw");
    const QJsonObject m = cmd("10005", {{"memberSysId", "7"}}, token)["data"].toObject()["member"].toObject();
    // The data names just five member fields, yet the profile has its full 32 keys, so the fields
    // not given are filled in.
    EXPECT_EQ(m.size(), 32);
    // Given as the number 7 in the data and answered as a string.
    EXPECT_EQ(m["integral"].toString(), "7");
    EXPECT_EQ(m["nickName"].toString(), QString::fromUtf8("七"));
    EXPECT_EQ(state(cmd("10007", {{"mobile", "18600000000"}, {"isRegister", "0"}})), 1);
    // The code of the built-in sample no longer counts; the loaded smsCode "1234" has taken its
    // place.
    EXPECT_EQ(state(cmd("10008", {{"mobile", "18600000000"}, {"code", "8888"}, {"deviceCode", kDevice}})), 0);
    EXPECT_EQ(state(cmd("10008", {{"mobile", "18600000000"}, {"code", "1234"}, {"deviceCode", kDevice}})), 1);
}

namespace {
// Keeps the order of the answer, which the message tests rely on. An answer without a list, such
// as a refusal, gives an empty result and no failure, so callers have to check the size
// themselves.
QStringList idsOf(const QJsonObject& answer) {
    QStringList ids;
    for (const QJsonValue& v : answer["data"].toObject()["list"].toArray())
        ids << v.toObject()["id"].toString();
    return ids;
}
} // namespace

TEST_F(ProtocolServerTest, MessagesOfTheSampleMembers) {
    struct Case {
        const char* mobile;
        const char* password;
        int messages, unread;
    } cases[] = {{"13912345678", "123456", 5, 2}, {"13612345678", "123456", 5, 5}, {"13712345678", "654321", 0, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mobile);
        const QString token = loginToken(c.mobile, c.password);
        // The memberId sent is nobody's. The list still belongs to the member of the token, so the
        // parameter cannot be used to read other people's messages.
        const QJsonObject a = cmd("70001", {{"memberId", "x"}}, token);
        ASSERT_EQ(state(a), 1);
        const QJsonArray list = a["data"].toObject()["list"].toArray();
        EXPECT_EQ(list.size(), c.messages);
        int unread = 0;
        // The times are compared as text, and this start value sorts after the sample's times, so
        // the first row passes. Equal times are allowed.
        QString newer = "9999";
        for (const QJsonValue& v : list) {
            const QJsonObject m = v.toObject();
            QStringList keys = m.keys();
            keys.sort();
            EXPECT_EQ(keys, (QStringList{"content", "createTime", "id", "isRead", "title", "type"}));
            // "1" stands for unread, the reverse of what the key suggests.
            unread += m["isRead"].toString() == "1";
            EXPECT_LE(m["createTime"].toString(), newer) << "newest first";
            newer = m["createTime"].toString();
        }
        EXPECT_EQ(unread, c.unread);
        // This is the first beat of the session. A later one could add a message and the count
        // would no longer match the list.
        EXPECT_EQ(call("hb/heart.json", {}, token)["data"].toObject()["unreadMsgCount"].toString().toInt(), c.unread);
    }
}

TEST_F(ProtocolServerTest, DeletingIsAllOrNothingAndReadMarksStick) {
    // Two members are logged in at once; the second supplies a message id that exists but is not
    // the first member's to touch.
    const QString token = loginToken("13912345678", "123456");
    const QString other = loginToken("13612345678", "123456");
    const QStringList all = idsOf(cmd("70001", {}, token));
    ASSERT_EQ(all.size(), 5);
    const QString others = idsOf(cmd("70001", {}, other)).first();
    struct Case {
        QString ids;
        int state;
        const char* msg;
        int left;
    } cases[] = {{all[0] + "," + others, 0, "消息不存在", 5},
                 {"nope", 0, "消息不存在", 5},
                 {"", 0, "消息不存在", 5},
                 {all[3] + "," + all[1], 1, "删除成功", 3}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.ids.toStdString());
        const QJsonObject a = cmd("70002", {{"messageId", c.ids}}, token);
        EXPECT_EQ(state(a), c.state);
        EXPECT_EQ(msg(a), QString::fromUtf8(c.msg));
        // Counted after each case, since the cases share one mailbox and an early deletion would
        // spoil the later ones.
        EXPECT_EQ(idsOf(cmd("70001", {}, token)).size(), c.left);
    }
    EXPECT_EQ(idsOf(cmd("70001", {}, token)), (QStringList{all[0], all[2], all[4]}));
    EXPECT_EQ(idsOf(cmd("70001", {}, other)).size(), 5) << "another member's messages stay";

    // Marking as read is bound to the owner in the same way as deleting.
    EXPECT_EQ(state(cmd("70005", {{"messageId", others}}, token)), 0);
    EXPECT_EQ(state(cmd("70005", {{"messageId", all[0]}}, token)), 1);
    const QJsonArray list = cmd("70001", {}, token)["data"].toObject()["list"].toArray();
    EXPECT_EQ(list[0].toObject()["isRead"].toString(), "0");
}

TEST_F(ProtocolServerTest, TheHeartbeatCountFollowsReadsDeletesAndNewMessages) {
    const QString token = loginToken("13912345678", "123456");
    // Each call of count() is itself a heartbeat and moves the server towards the next added
    // message. Adding or removing a call shifts the numbers expected below.
    auto count = [&] {
        return call("hb/heart.json", {}, token)["data"].toObject()["unreadMsgCount"].toString().toInt();
    };
    const QJsonArray list = cmd("70001", {}, token)["data"].toObject()["list"].toArray();
    QStringList unread;
    for (const QJsonValue& v : list)
        if (v.toObject()["isRead"].toString() == "1")
            unread << v.toObject()["id"].toString();
    // The indexes 0 and 1 are used below, so a shorter list has to stop the test here.
    ASSERT_EQ(unread.size(), 2);
    EXPECT_EQ(count(), 2); // beat 1
    cmd("70005", {{"messageId", unread[0]}}, token);
    EXPECT_EQ(count(), 1);                                    // beat 2
    // One unread message is left after the read mark, and the added one makes two.
    EXPECT_EQ(count(), 2) << "the third beat adds a message"; // beat 3
    // The new message comes first in the list and is unread, like one sent by a real sender.
    const QJsonObject newest = cmd("70001", {}, token)["data"].toObject()["list"].toArray().first().toObject();
    EXPECT_EQ(newest["isRead"].toString(), "1");
    EXPECT_EQ(idsOf(cmd("70001", {}, token)).size(), 6);
    // Deletes the two unread messages, the added one and the one left from the sample. Four read
    // ones remain, and they do not count.
    cmd("70002", {{"messageId", newest["id"].toString() + "," + unread[1]}}, token);
    EXPECT_EQ(count(), 0); // beat 4
}

TEST_F(ProtocolServerTest, ReservationsAndRentalsOfTheSampleMember) {
    const QString token = loginToken("13912345678", "123456");
    const QJsonArray reservations =
        cmd("60001", {{"memberId", "M20160001"}}, token)["data"].toObject()["list"].toArray();
    ASSERT_EQ(reservations.size(), 2);
    QStringList types;
    for (const QJsonValue& v : reservations) {
        const QJsonObject r = v.toObject();
        types << r["type"].toString();
        // fromString gives an invalid date when the text does not match the format, so the
        // isValid() check below also checks how the server writes its times.
        const QDateTime start = QDateTime::fromString(r["startTime"].toString(), "yyyy-MM-dd HH:mm:ss");
        const QDateTime end = QDateTime::fromString(r["endTime"].toString(), "yyyy-MM-dd HH:mm:ss");
        // The server's own time is used for the comparison, not this machine's clock, as a client
        // counting down the hold would do.
        const QDateTime now = QDateTime::fromString(r["currentTime"].toString(), "yyyy-MM-dd HH:mm:ss");
        ASSERT_TRUE(start.isValid() && end.isValid() && now.isValid());
        EXPECT_GT(end, now) << "a hold that still runs";
    }
    // Checks the order as well as the contents: the car comes before the pile.
    EXPECT_EQ(types, (QStringList{"0", "1"})) << "one car, one pile";
    const QJsonArray rentals = cmd("60004", {{"memberId", "M20160001"}}, token)["data"].toObject()["list"].toArray();
    ASSERT_EQ(rentals.size(), 2);
    for (const QJsonValue& v : rentals) {
        EXPECT_FALSE(v.toObject()["rentNum"].toString().isEmpty());
        EXPECT_EQ(v.toObject()["vin"].toString().size(), 17);
    }
    const QString other = loginToken("13712345678", "654321");
    // A member with nothing reserved gets an empty list. No memberId is sent, so the session alone
    // says whose reservations are meant.
    EXPECT_TRUE(cmd("60001", {}, other)["data"].toObject()["list"].toArray().isEmpty());
    EXPECT_TRUE(cmd("60004", {}, other)["data"].toObject()["list"].toArray().isEmpty());
}

TEST_F(ProtocolServerTest, DataWithOnlyAnUnreadCountStillListsThatManyMessages) {
    // The data gives a count but no messages. The server has to make up three, or the heartbeat
    // would announce messages that the list does not show.
    ASSERT_TRUE(server.loadSampleData(R"({"members":[{"password":"pw","unreadMsgCount":3,
      "member":{"mobile":"18600000000","memberSysId":"7"}}]})"));
    const QString token = loginToken("18600000000", "pw");
    EXPECT_EQ(idsOf(cmd("70001", {}, token)).size(), 3);
    // Still 3, because this is the first beat and adds nothing.
    EXPECT_EQ(call("hb/heart.json", {}, token)["data"].toObject()["unreadMsgCount"].toString(), "3");
}

TEST_F(ProtocolServerTest, CommentsComeInPages) {
    const QString token = loginToken("13912345678", "123456");
    const struct {
        const char* vin;
        const char* page;
        int rows;
    } cases[] = {
        {"LKVRS16E000001000", "1", 10}, {"LKVRS16E000001000", "3", 3}, {"LKVRS16E000001000", "4", 0},
        {"LKVRS16E000001001", "1", 2},  {"unknown", "1", 0},
    };
    for (const auto& k : cases) {
        const QJsonObject a =
            cmd("70003", {{"vin", k.vin}, {"paging", "1"}, {"pageIndex", k.page}, {"pageSize", "10"}}, token);
        // A page past the end and an unknown vin are both answered with state 1, so a client can
        // go on asking until a page is empty without handling an error.
        ASSERT_EQ(state(a), 1) << k.vin;
        EXPECT_EQ(a["data"].toObject()["list"].toArray().size(), k.rows) << k.vin << " page " << k.page;
        // The average is sent even when the page has no rows, as for "unknown".
        EXPECT_FALSE(a["data"].toObject()["avgReViewValue"].toString().isEmpty());
    }
}
