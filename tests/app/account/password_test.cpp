// Password retrieval, reset and change: the check order of each screen, the
// commands on the wire, the remembered login afterwards and the logout.
#include <gtest/gtest.h>

#include <QTimer>

#include "AccountScreens.h"
#include "platform/ActivityOverlay.h"
#include "app/core/AppDelegate.h"
#include "app/account/KVREditPasswdViewController.h"
#include "app/account/KVRResetPwdViewController.h"
#include "app/account/KVRRetrievePwdViewController.h"
#include "platform/DMCAlertCenter.h"
#include "platform/Device.h"
#include "platform/UserDefaults.h"

using namespace kvr;
using namespace kvr::test;
using Reply = kvr::test::Answer;

namespace {

// Covers three password screens: retrieval checks a code and pushes the reset, the reset sets a
// new password for a number, and the change works inside a session and ends it. Each screen has a
// table test for the order of its checks and others for the full path from the tap to the command,
// the answer and the stack. The remembered login is shared state that reset and change may update,
// so it is stored before the screen is used and read back at the end. Request counts are taken
// before a tap when a test repeats a command.
class PasswordTest : public AccountScreenTest {
protected:
    KVRRetrievePwdViewController* openRetrieval() { return pushOnLoginStack(new KVRRetrievePwdViewController); }
    // Number and code are set before the push, in place of the retrieval screen that normally
    // hands them over.
    KVRResetPwdViewController* openReset(const QString& phone = "13912345678", const QString& code = "8888") {
        auto* s = new KVRResetPwdViewController;
        s->setPhoneNO(phone);
        s->setCodeStr(code);
        return pushOnLoginStack(s);
    }
    KVREditPasswdViewController* openChange() {
        auto* s = new KVREditPasswdViewController;
        s->setTitleLabStr("修改密码");
        // A plain base screen is the root here and not the login, so nothing else on the stack
        // reads the remembered login.
        nav = new NavigationController(new KVRBaseViewController);
        window()->setRootViewController(nav);
        nav->pushViewController(s, false);
        processEvents(10);
        return s;
    }
    // What a tap showed: an alert's message, else the toasts.
    QString shown() {
        processEvents(20);
        if (topAlert())
            return "alert:" + takeAlert();
        return "toast:" + toasts().join("|");
    }
};

TEST_F(PasswordTest, RetrievalChecksRunInOrderAsAlerts) {
    fake.answerCmd("10007", codeSent());
    // A refusal keeps the one accepted case from moving on to the reset screen.
    fake.answerCmd("10008", Reply::fail("验证码错误"));
    const struct {
        // "0000" and "ab12" are refused while "12ab" is sent, so the check is not for digits
        // alone; it fits a rule that looks for a leading number other than zero.
        const char* phone;
        bool askCode;
        const char* code;
        const char* shown; // nullptr: 10008 is sent
    } cases[] = {
        {"1391234567", false, "8888", "alert:电话号码格式不正确！"},
        {"13912345678", false, "8888", "alert:请先获取验证码"},
        {"13912345678", true, "", "alert:请输入手机验证码"},
        {"13912345678", true, "0000", "alert:请输入手机验证码"},
        {"13912345678", true, "ab12", "alert:请输入手机验证码"},
        // The format is checked again at "下一步".
        {"1391234567", true, "8888", "alert:电话号码格式不正确！"},
        {"13912345678", true, "12ab", nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.shown ? c.shown : "sent");
        auto* s = openRetrieval();
        // The code is always asked for with a valid number, and the case's own number replaces it
        // afterwards. That is how a bad number can reach the second format check.
        if (c.askCode) {
            setText(s->userNameTF(), "13912345678");
            click(s->codeBut());
            ASSERT_TRUE(waitUntil([&] { return s->onGetCode(); }));
        }
        setText(s->userNameTF(), c.phone);
        setText(s->codeTF(), c.code);
        clearToasts();
        const int sent = int(fake.commands("10008").size());
        click(button("下一步"));
        if (c.shown) {
            EXPECT_EQ(shown(), c.shown);
            EXPECT_EQ(fake.commands("10008").size(), sent);
        } else {
            ASSERT_TRUE(waitForCommand("10008", sent + 1));
            // Although the check accepts "12ab" by its beginning, the whole text goes out and not
            // a number made from it.
            EXPECT_EQ(fake.commands("10008").last().json["code"].toString(), c.code) << "sent as typed";
        }
    }
}

TEST_F(PasswordTest, RetrievalSendsItsKeysAndPushesTheResetWithTheAcceptedCode) {
    fake.answerCmd("10007", codeSent());
    // The queued refusal answers the first tap, and the standing success answers those after it.
    fake.queueCmd("10008", Reply::fail("验证码错误"));
    fake.answerCmd("10008", Reply::ok(QJsonObject(), "验证成功"));
    auto* s = openRetrieval();
    EXPECT_EQ(s->title(), "找回密码");
    setText(s->userNameTF(), "13912345678");
    click(s->codeBut());
    ASSERT_TRUE(waitUntil([&] { return s->onGetCode(); }));
    const RecordedRequest code = fake.commands("10007").first();
    EXPECT_EQ(keysOf(code.json), (QStringList{"cmd", "isRegister", "mobile"}));
    EXPECT_EQ(code.json["isRegister"].toString(), "0");
    advance(1000);
    EXPECT_EQ(s->codeLabel()->text(), "59秒后重新获取");

    setText(s->codeTF(), "4321");
    click(button("下一步"));
    EXPECT_TRUE(toasted("验证码错误"));
    EXPECT_EQ(nav->topViewController(), s);

    clearToasts();
    // No new code is asked for: after a refusal the screen can submit again straight away.
    click(button("下一步"));
    ASSERT_TRUE(waitUntil([&] { return qobject_cast<KVRResetPwdViewController*>(nav->topViewController()); }));
    // The refused attempt was recorded as well, so last() picks the accepted one.
    const RecordedRequest check = fake.commands("10008").last();
    EXPECT_EQ(keysOf(check.json), (QStringList{"cmd", "code", "deviceCode", "mobile"}));
    EXPECT_EQ(check.json["mobile"].toString(), "13912345678");
    EXPECT_EQ(check.json["code"].toString(), "4321");
    EXPECT_EQ(check.json["deviceCode"].toString(), Device::deviceCode());
    auto* reset = qobject_cast<KVRResetPwdViewController*>(nav->topViewController());
    EXPECT_EQ(reset->phoneNO(), "13912345678");
    EXPECT_EQ(reset->codeStr(), "4321");
    EXPECT_EQ(reset->title(), "设置新密码");
    // A toast could follow the push, so its absence is only checked after a pause.
    processEvents(50);
    EXPECT_TRUE(toasts().isEmpty()) << "no toast on the way to the reset";
    // The retrieval screen is still alive below the reset, so its label can be read.
    EXPECT_EQ(s->codeLabel()->text(), "点击获取验证码") << "the countdown ends when the reset is pushed";
    EXPECT_EQ(KVRRetrievePwdViewController::countdownCounter(), 60);
}

TEST_F(PasswordTest, ResetChecksRunInOrder) {
    // No case should get this far. If a check let one through, "stop" would turn up as a toast and
    // spoil the comparison.
    fake.answerCmd("10011", Reply::fail("stop"));
    // An empty first field is reported before a mismatch, as ("", "123456") shows. An empty second
    // field has no message of its own: ("123456", "") counts as a mismatch. "12345" twice agrees
    // with itself, so only the length is left to complain about.
    const struct {
        const char* pwd;
        const char* again;
        const char* shown;
    } cases[] = {
        {"", "", "alert:密码不能为空！"},
        {"", "123456", "alert:密码不能为空！"},
        {"12345", "12345", "toast:密码最少需要6位"},
        {"123456", "123457", "alert:两次输入的密码不相同"},
        {"123456", "", "alert:两次输入的密码不相同"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.shown);
        auto* s = openReset();
        setText(s->pwdTF(), c.pwd);
        setText(s->pwdTF2(), c.again);
        clearToasts();
        click(button("提交"));
        EXPECT_EQ(shown(), c.shown);
    }
    // One look at the end covers every case, as none of them may send the command.
    processEvents(30);
    EXPECT_TRUE(fake.commands("10011").isEmpty());
}

TEST_F(PasswordTest, ResetSendsItsKeysAndTheRememberedLoginKeepsTheNewPassword) {
    rememberLogin("13912345678", "oldpass");
    fake.queueCmd("10011", Reply::fail("验证码已过期"));
    fake.answerCmd("10011", Reply::ok(QJsonObject(), "密码重置成功"));
    auto* s = openReset("13912345678", "8888");
    // The login screen sits below the reset and fills in its fields from there, so the test can
    // watch them change.
    auto* login = qobject_cast<KVRLoginViewController*>(nav->rootViewController());
    ASSERT_TRUE(waitUntil([&] { return login->pwdTF()->text() == "oldpass"; }));

    // "+" and "&" have a meaning in form-encoded text, so this password would arrive changed if it
    // were sent that way without escaping.
    setText(s->pwdTF(), "n3w+pass&");
    setText(s->pwdTF2(), "n3w+pass&");
    click(button("提交"));
    EXPECT_TRUE(toasted("验证码已过期"));
    EXPECT_EQ(nav->topViewController(), s);
    // The stored password may only change once the service has accepted the new one.
    EXPECT_EQ(rememberedLogin().password, "oldpass");

    click(button("提交"));
    ASSERT_TRUE(waitForCommand("10011", 2));
    const RecordedRequest r = fake.commands("10011").last();
    EXPECT_EQ(keysOf(r.json), (QStringList{"cmd", "code", "mobile", "password"}));
    EXPECT_EQ(r.json["mobile"].toString(), "13912345678");
    EXPECT_EQ(r.json["password"].toString(), "n3w+pass&");
    EXPECT_EQ(r.json["code"].toString(), "8888");
    // The screen shows its own text here and not the message sent with the success.
    EXPECT_TRUE(toasted("修改成功，请重新登录"));
    EXPECT_TRUE(waitUntil([&] { return nav->viewControllers().size() == 1; }));
    // The login screen takes up the new password without being opened again.
    EXPECT_TRUE(waitUntil([&] { return login->pwdTF()->text() == "n3w+pass&"; }));
    const RememberedLogin kept = rememberedLogin();
    EXPECT_EQ(kept.account, "13912345678");
    EXPECT_EQ(kept.password, "n3w+pass&");
}

TEST_F(PasswordTest, ResetLeavesTheRememberedLoginOfAnotherNumberAlone) {
    rememberLogin("13700000000", "theirs1");
    fake.answerCmd("10011", Reply::ok());
    auto* s = openReset("13912345678", "8888");
    setText(s->pwdTF(), "123456");
    setText(s->pwdTF2(), "123456");
    click(button("提交"));
    ASSERT_TRUE(waitUntil([&] { return nav->viewControllers().size() == 1; }));
    // Gives a mistaken update time to reach the store before it is read.
    processEvents(100);
    EXPECT_EQ(rememberedLogin().password, "theirs1");
}

TEST_F(PasswordTest, ChangeChecksRunInOrderAndTheLengthRuleIsAboutTheNewPassword) {
    signIn();
    fake.answerCmd("10010", Reply::fail("stop"));
    // Here an empty old or repeated password is reported first. An empty new one counts as a
    // mismatch and not as too short, so the length message is seen only where both new passwords
    // agree, as with "1234" twice.
    const struct {
        const char* oldPwd;
        const char* newPwd;
        const char* again;
        const char* shown; // nullptr: 10010 is sent
    } cases[] = {
        {"", "123456", "123456", "alert:密码不能为空！"},
        {"oldpass", "123456", "", "alert:密码不能为空！"},
        {"oldpass", "1234", "1234", "toast:密码最少需要6位！"},
        {"oldpass", "", "123456", "alert:两次输入新密码不相同！"},
        {"oldpass", "123456", "654321", "alert:两次输入新密码不相同！"},
        // A short old password is the server's to judge.
        {"abc", "123456", "123456", nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.shown ? c.shown : "sent");
        auto* s = openChange();
        setText(s->pwdTF(), c.oldPwd);
        setText(s->newPwdTF(), c.newPwd);
        setText(s->newPwdTF2(), c.again);
        clearToasts();
        // Counted afresh for each case, so the check is about this tap and does not depend on
        // where the accepted case stands in the table.
        const int sent = int(fake.commands("10010").size());
        click(byName<Button>("submitBut", s));
        if (c.shown) {
            EXPECT_EQ(shown(), c.shown);
            EXPECT_EQ(fake.commands("10010").size(), sent);
        } else {
            EXPECT_TRUE(waitForCommand("10010", sent + 1));
        }
    }
}

TEST_F(PasswordTest, ChangeLogsOutAtOnceRemovesAutoLoginAndUpdatesTheRememberedLogin) {
    // The second argument is the name the session was opened with, which must match the remembered
    // account for the update to happen.
    signIn(sampleSession(), "13912345678");
    UserDefaults::setValue(QLatin1String(UserDefaults::AutoLogin), true);
    rememberLogin("13912345678", "oldpass1");
    fake.answerCmd("10010", Reply::ok(QJsonObject(), "修改成功"));
    fake.answer("auth/logout.json", Reply::ok());
    auto* s = openChange();
    EXPECT_EQ(s->shownTitle(), "修改密码");
    setText(s->pwdTF(), "oldpass1");
    setText(s->newPwdTF(), "newpass1");
    setText(s->newPwdTF2(), "newpass1");
    QPointer<KVRLoginViewController> next;
    // The logout happens in the answer's own turn, not after the keychain:
    // the login screen it shows is made right then and reads the update.
    QObject::connect(DMCAlertCenter::defaultCenter(), &DMCAlertCenter::posted, s, [&](const QString& t) {
        // Other toasts are let pass; only the one for the accepted change starts the check.
        if (t != "修改成功")
            return;
        // The toast is posted while the answer is still being handled. A zero timer runs when the
        // event loop is next reached, after the rest of that handling and without further delay.
        QTimer::singleShot(0, [&] {
            EXPECT_EQ(nav->viewControllers().size(), 1) << "back to the login stack's root";
            // Stands in for the login screen a logout shows. Its read must find the new password
            // although the update was only just started.
            next = new KVRLoginViewController;
            window()->setRootViewController(new NavigationController(next));
        });
    });
    click(byName<Button>("submitBut", s));
    ASSERT_TRUE(waitForCommand("10010"));
    const RecordedRequest r = fake.commands("10010").first();
    EXPECT_EQ(keysOf(r.json), (QStringList{"cmd", "newPassword", "oldPassword"}));
    EXPECT_EQ(r.json["oldPassword"].toString(), "oldpass1");
    EXPECT_EQ(r.json["newPassword"].toString(), "newpass1");
    EXPECT_EQ(r.pkCode, "TOKEN-1");

    ASSERT_TRUE(waitForPath("auth/logout.json"));
    // The logout still carries the token, so the session was there when the request was made.
    EXPECT_EQ(fake.requestsTo("auth/logout.json").first().pkCode, "TOKEN-1");
    EXPECT_EQ(toasts().value(0), "修改成功");
    EXPECT_FALSE(UserDefaults::contains(QLatin1String(UserDefaults::AutoLogin)));
    // next stays null until the timer has run, so it is tested before its field is read.
    ASSERT_TRUE(waitUntil([&] { return next && next->pwdTF()->text() == "newpass1"; }))
        << "the login screen shown by the logout reads the new password";
    EXPECT_EQ(next->userNameTF()->text(), "13912345678");
    const RememberedLogin kept = rememberedLogin();
    EXPECT_EQ(kept.account, "13912345678");
    EXPECT_EQ(kept.password, "newpass1");
}

TEST_F(PasswordTest, ChangeUpdatesOnlyTheRememberedLoginOfTheNameThisSessionWasOpenedWith) {
    // "theirs1" is what the store holds before each change, so seeing it afterwards means the
    // entry was left alone. Only the first case, where the remembered name and the session's login
    // name agree, ends with the new password.
    const struct {
        const char* name;
        const char* remembered; // nullptr: nothing remembered
        const char* loginName;
        const char* passwordAfter;
    } cases[] = {
        {"same name", "13912345678", "13912345678", "newpass1"},
        {"another member", "13700000000", "13912345678", "theirs1"},
        // The session's own keys say "lantu01", but the session was not opened with it.
        {"a name from the session's keys", "lantu01", "13912345678", "theirs1"},
        {"session opened without a login here", "13912345678", "", "theirs1"},
        {"nothing remembered", nullptr, "13912345678", nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The previous case's logout may still be answering behind its spinner.
        ASSERT_TRUE(waitUntil([] { return !ActivityOverlay::isVisible(); }));
        signIn(sampleSession(), c.loginName);
        // Removes the entry of the previous case; the last case stores nothing and would otherwise
        // find it.
        forgetLogin();
        if (c.remembered)
            rememberLogin(c.remembered, "theirs1");
        fake.answerCmd("10010", Reply::ok());
        fake.answer("auth/logout.json", Reply::ok());
        // Every case logs out once, so the wait below needs the number from before this one.
        const int logouts = int(fake.requestsTo("auth/logout.json").size());
        auto* s = openChange();
        setText(s->pwdTF(), "theirs1");
        setText(s->newPwdTF(), "newpass1");
        setText(s->newPwdTF2(), "newpass1");
        click(byName<Button>("submitBut", s));
        ASSERT_TRUE(waitForPath("auth/logout.json", logouts + 1));
        const RememberedLogin kept = rememberedLogin();
        if (!c.remembered) {
            EXPECT_TRUE(kept.isEmpty());
            // There is no account or password to compare here; both table values are null.
            continue;
        }
        EXPECT_EQ(kept.account, c.remembered) << "never deleted";
        EXPECT_EQ(kept.password, c.passwordAfter);
    }
}

TEST_F(PasswordTest, ChangeFailureStaysAndKeepsEverything) {
    signIn(sampleSession(), "13912345678");
    // Set beforehand so that its survival can be seen; a successful change removes it.
    UserDefaults::setValue(QLatin1String(UserDefaults::AutoLogin), true);
    rememberLogin("13912345678", "oldpass1");
    fake.answerCmd("10010", Reply::fail("旧密码不正确"));
    auto* s = openChange();
    setText(s->pwdTF(), "wrong1");
    setText(s->newPwdTF(), "newpass1");
    setText(s->newPwdTF2(), "newpass1");
    click(byName<Button>("submitBut", s));
    EXPECT_TRUE(toasted("旧密码不正确"));
    EXPECT_EQ(nav->topViewController(), s);
    EXPECT_TRUE(UserDefaults::contains(QLatin1String(UserDefaults::AutoLogin)));
    // A refusal must not log the member out, and the login entry stays as it was because the old
    // password is still valid.
    EXPECT_TRUE(fake.requestsTo("auth/logout.json").isEmpty());
    EXPECT_EQ(rememberedLogin().password, "oldpass1");
}

} // namespace
