// Registration: the phone-number check, the submit checks, the SMS-code
// countdown, the commands on the wire and step two's login.
#include <gtest/gtest.h>

#include <QLabel>

#include "AccountScreens.h"
#include "app/core/AppDelegate.h"
#include "app/account/KVRAccountSupport.h"
#include "app/account/KVRPhoneNORegisterViewController.h"
#include "app/KVRTabBarController.h"
#include "app/account/KVRUpLoadViewController.h"
#include "app/account/KVRUserInfoViewController.h"
#include "platform/Device.h"

using namespace kvr;
using namespace kvr::test;
using Reply = kvr::test::Answer;

namespace {

// Drives the registration screen through its own fields and buttons, while the fake server answers
// by command: 10007 asks for an SMS code, 10002 registers. A test scripts its answers first, then
// opens the screen. getCode needs an accepted number in the phone field and a scripted answer that
// says the code was sent, because the button sends nothing for a bad number.
class RegisterTest : public AccountScreenTest {
protected:
    KVRPhoneNORegisterViewController* open() { return pushOnLoginStack(new KVRPhoneNORegisterViewController); }
    // Overwrites all three fields, so it must come after getCode, which leaves the code field
    // empty.
    void fill(KVRPhoneNORegisterViewController* s, const QString& phone, const QString& code, const QString& pwd) {
        setText(s->userNameTF(), phone);
        setText(s->codeTF(), code);
        setText(s->pwdTF(), pwd);
    }
    // Asks for a code the server says it sent.
    void getCode(KVRPhoneNORegisterViewController* s) {
        // The count is taken before the tap so that the helper also works for a second or later
        // code. The recorded command only shows that the request went out; the wait for onGetCode
        // makes sure the answer has been handled too. A failed ASSERT here leaves the helper, not
        // the test that called it.
        const int before = int(fake.commands("10007").size());
        click(s->codeBut());
        ASSERT_TRUE(waitForCommand("10007", before + 1));
        ASSERT_TRUE(waitUntil([&] { return s->onGetCode(); }));
    }
};

// The range is decided by the first three digits: 170 and 177 pass while 179 fails, and 134 passes
// while 145 and 147 fail. The rows with a line break or a space guard against a pattern that
// matches only part of the text, and the last row ends in a full-width 8, which must not count as
// a digit.
TEST(MobileNumberTest, WholeTextMustBeANumberOfTheAcceptedRanges) {
    const struct {
        const char* text;
        bool valid;
    } cases[] = {
        {"13912345678", true},
        {"17012345678", true},
        {"17712345678", true},
        {"18812345678", true},
        {"13412345678", true},
        {"15312345678", true},
        {"14512345678", false},
        {"14712345678", false},
        {"16612345678", false},
        {"19912345678", false},
        {"17912345678", false},
        {"+8613912345678", false},
        {"1391234567", false},
        {"139123456789", false},
        {"139 1234 5678", false},
        {"13912345678\n", false},
        {"\n13912345678", false},
        {" 13912345678", false},
        {"", false},
        {"1391234567８", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(isMobileNumber(QString::fromUtf8(c.text)), c.valid) << c.text;
}

// The number is one digit short. The alert comes from the screen itself, and the pause before the
// count gives a request sent by mistake time to arrive.
TEST_F(RegisterTest, CodeButtonRefusesABadNumberWithAnAlert) {
    auto* s = open();
    setText(s->userNameTF(), "1391234567");
    click(s->codeBut());
    EXPECT_EQ(takeAlert(), "电话号码格式不正确！");
    processEvents(50);
    EXPECT_EQ(fake.count(), 0);
}

// Each row breaks one rule or several, and the single toast shows which check came first. With the
// password "12" and no code typed, the missing code is reported and not the short password, so the
// length check comes after it.
TEST_F(RegisterTest, SubmitChecksRunInOrderAndOnlyTheFirstFailureShows) {
    fake.answerCmd("10007", codeSent());
    // Refusing the registration keeps the row that does get sent on this screen; an accepted one
    // would open step two.
    fake.answerCmd("10002", Reply::fail("stop"));
    const struct {
        const char* phone;
        const char* pwd;
        bool askCode;
        const char* code;
        const char* toast;
    } cases[] = {
        {"", "", false, "", "手机号不能为空！"},
        {"", "12345", true, "", "手机号不能为空！"},
        {"13912345678", "", true, "", "密码不能为空！"},
        {"13912345678", "123456", false, "8888", "请先获取验证码！"},
        {"13912345678", "12", true, "", "请输入短信验证码！"},
        {"13912345678", "12345", true, "8888", "密码最少需要6位！"},
        // The format is not checked again at submit.
        {"139", "123456", true, "8888", nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.toast ? c.toast : "sent");
        auto* s = open();
        if (c.askCode) {
            // A code can only be asked for with a valid number, so one is typed first and then
            // replaced by the row's own. The request for a code still counts after the number
            // changes, which is how the row with "139" gets through.
            setText(s->userNameTF(), "13912345678");
            getCode(s);
        }
        fill(s, c.phone, c.code, c.pwd);
        clearToasts();
        // The fake server keeps its record across the rows, so each row compares with the count
        // before its own tap.
        const int sent = int(fake.commands("10002").size());
        click(button("下一步"));
        if (c.toast) {
            processEvents(50);
            EXPECT_EQ(toasts(), QStringList{c.toast});
            EXPECT_EQ(fake.commands("10002").size(), sent);
        } else {
            EXPECT_TRUE(waitForCommand("10002", sent + 1));
            EXPECT_EQ(fake.commands("10002").last().json["mobile"].toString(), c.phone);
        }
    }
}

TEST_F(RegisterTest, CodeAndRegistrationCarryExactlyTheirKeysAsTyped) {
    fake.answerCmd("10007", codeSent());
    fake.answerCmd("10002", Reply::ok(QJsonObject{{"memberSysId", "1001"}}, "注册成功啦"));
    // Step two logs in as soon as it appears. Its refusal brings a toast of its own, which is why
    // only the first toast is compared at the end.
    fake.answer("auth/login.json", Reply::fail("稍后"));
    auto* s = open();
    setText(s->userNameTF(), "13812345678");
    setText(s->codeTF(), "9999");
    getCode(s);
    const RecordedRequest code = fake.commands("10007").first();
    // Comparing the whole key list makes an extra key fail as well as a missing one.
    EXPECT_EQ(keysOf(code.json), (QStringList{"cmd", "isRegister", "mobile"}));
    EXPECT_EQ(code.json["mobile"].toString(), "13812345678");
    EXPECT_EQ(code.json["isRegister"].toString(), "1");
    EXPECT_EQ(s->codeTF()->text(), "") << "asking for a code empties the code field";

    // A changed number after the code was sent is the one registered.
    const QString pwd = "a+b&c=d %20x";
    // The password holds characters that form encoding treats specially. If it were decoded once
    // too often, the plus sign or the %20 would turn into a space and the comparison below would
    // fail.
    fill(s, "13912345678", "8888", pwd);
    clearToasts();
    click(button("下一步"));
    ASSERT_TRUE(waitForCommand("10002"));
    const RecordedRequest reg = fake.commands("10002").first();
    EXPECT_EQ(keysOf(reg.json), (QStringList{"cmd", "code", "deviceCode", "mobile", "password"}));
    EXPECT_EQ(reg.json["mobile"].toString(), "13912345678");
    EXPECT_EQ(reg.json["code"].toString(), "8888");
    EXPECT_EQ(reg.json["password"].toString(), pwd);
    EXPECT_EQ(reg.json["deviceCode"].toString(), Device::deviceCode());

    ASSERT_TRUE(waitUntil([&] { return qobject_cast<KVRUserInfoViewController*>(nav->topViewController()); }));
    auto* two = qobject_cast<KVRUserInfoViewController*>(nav->topViewController());
    EXPECT_EQ(two->userName(), "13912345678");
    EXPECT_EQ(two->password(), pwd);
    EXPECT_EQ(two->title(), "身份信息");
    EXPECT_EQ(toasts().value(0), "注册成功");
    EXPECT_FALSE(toasts().contains("注册成功啦")) << "the answer's own message is not shown";
}

// Each queued answer serves one tap, in order: code sent with an empty message, code refused
// inside a successful answer, a failed answer, and an HTTP error. Only the last may give the
// general network text.
TEST_F(RegisterTest, CodeAnswersShowTheServersMessageButNeverNetworkErrorOnSuccess) {
    auto* s = open();
    setText(s->userNameTF(), "13912345678");

    fake.queueCmd("10007", Reply::ok(QJsonObject{{"code", "1"}}, ""));
    click(s->codeBut());
    ASSERT_TRUE(waitUntil([&] { return s->onGetCode(); }));
    processEvents(50);
    EXPECT_TRUE(toasts().isEmpty()) << qPrintable(toasts().join(","));
    // The code just sent has started the countdown, which keeps the button off. Covering the
    // screen and coming back ends it, so the next tap is accepted.
    nav->pushViewController(new KVRBaseViewController, false);
    nav->popViewController(false);
    processEvents(10);

    // The answer as a whole succeeds here; the "0" in its data says that no code was sent, so no
    // countdown may start.
    fake.queueCmd("10007", Reply::ok(QJsonObject{{"code", "0"}}, "今日次数已用完"));
    click(s->codeBut());
    EXPECT_TRUE(toasted("今日次数已用完"));
    EXPECT_TRUE(s->codeBut()->isEnabled()) << "no code sent: the button stays ready";

    fake.queueCmd("10007", Reply::fail("该手机号已注册"));
    click(s->codeBut());
    EXPECT_TRUE(toasted("该手机号已注册"));

    fake.queueCmd("10007", Reply::status(500));
    click(s->codeBut());
    EXPECT_TRUE(toasted("网络错误"));
    // The full list also proves that the first, successful answer added no toast.
    EXPECT_EQ(toasts(), (QStringList{"今日次数已用完", "该手机号已注册", "网络错误"}));
}

// The counter starts at 60 and drops by one a second: 59 after 1 second, 0 after 60. The button is
// still off at 0, and only the step at 61 seconds restores the label, the button and the counter.
TEST_F(RegisterTest, CountdownRunsSixtyStepsOnGreyAndEndsWhenTheScreenIsLeft) {
    fake.answerCmd("10007", codeSent());
    auto* s = open();
    setText(s->userNameTF(), "13912345678");
    getCode(s);
    EXPECT_EQ(s->codeLabel()->text(), "点击获取验证码") << "the first step comes a second later";
    EXPECT_FALSE(s->codeBut()->isEnabled());

    advance(1000);
    EXPECT_EQ(s->codeLabel()->text(), "59秒后重新获取");
    EXPECT_FALSE(s->codeBut()->isEnabled());
    EXPECT_EQ(s->codeBut()->shownBackground(), QColor(232, 232, 232));
    // The colour the button reports and the pixel it paints are checked separately, since a style
    // could be set and still not be drawn.
    EXPECT_EQ(pixelAt(s->codeBut(), QPoint(5, 5)), QColor(232, 232, 232));
    advance(59000);
    EXPECT_EQ(s->codeLabel()->text(), "0秒后重新获取");
    EXPECT_FALSE(s->codeBut()->isEnabled());
    advance(1000);
    EXPECT_EQ(s->codeLabel()->text(), "点击获取验证码");
    EXPECT_TRUE(s->codeBut()->isEnabled());
    EXPECT_EQ(s->codeBut()->shownBackground(), QColor(Qt::white));
    EXPECT_EQ(KVRPhoneNORegisterViewController::countdownCounter(), 60);

    // Leaving midway resets the class's counter; the next count starts at 59.
    click(s->codeBut());
    ASSERT_TRUE(waitForCommand("10007", 2));
    // The command is recorded before its answer is handled. Time may move only once the button is
    // off, or the five seconds would pass before the countdown had begun.
    ASSERT_TRUE(waitUntil([&] { return !s->codeBut()->isEnabled(); }));
    advance(5000);
    EXPECT_EQ(s->codeLabel()->text(), "55秒后重新获取");
    nav->popViewController(false);
    processEvents(10);
    EXPECT_EQ(KVRPhoneNORegisterViewController::countdownCounter(), 60);
    auto* again = open();
    setText(again->userNameTF(), "13912345678");
    getCode(again);
    advance(1000);
    EXPECT_EQ(again->codeLabel()->text(), "59秒后重新获取");
}

// Covers step two, which logs in with the name and password handed over from registration. Both
// must be set before the push, because appearing on the stack starts the login. Reaching the tab
// bar as the window's root is the sign that the member has entered the app.
class UserInfoTest : public AccountScreenTest {
protected:
    KVRUserInfoViewController* open(const QString& name = "13912345678", const QString& pwd = "secret1") {
        auto* s = new KVRUserInfoViewController;
        s->setUserName(name);
        s->setPassword(pwd);
        return pushOnLoginStack(s);
    }
    bool shellIsRoot() { return qobject_cast<KVRTabBarController*>(window()->rootViewController()) != nullptr; }
};

TEST_F(UserInfoTest, ButtonsWaitForTheLoginStartedOnAppearance) {
    // A held answer stays back until release is called with its name, which keeps the login
    // running for as long as the test needs.
    fake.answer("auth/login.json", Reply::ok(sampleSession()).held("login"));
    fake.answerCmd("10006", Reply::ok());
    auto* s = open();
    ASSERT_TRUE(waitForPath("auth/login.json"));
    const RecordedRequest login = fake.requestsTo("auth/login.json").first();
    EXPECT_EQ(login.json["loginID"].toString(), "13912345678");
    EXPECT_EQ(login.json["password"].toString(), "secret1");

    // While the login runs the buttons are off and the activity overlay takes every tap.
    processEvents(50);
    EXPECT_FALSE(button("直接登录")->isEnabled());
    EXPECT_FALSE(button("上传证件信息")->isEnabled());
    for (QWidget* w : {static_cast<QWidget*>(s->userNameTF()), static_cast<QWidget*>(button("直接登录")),
                       static_cast<QWidget*>(button("上传证件信息"))}) {
        // The hit is checked for null first, since the next line reads its name.
        ASSERT_TRUE(widgetHitAt(w));
        EXPECT_EQ(widgetHitAt(w)->objectName(), "ActivityOverlay");
    }
    EXPECT_TRUE(fake.commands("10006").isEmpty());
    EXPECT_EQ(nav->topViewController(), s);

    fake.release("login");
    ASSERT_TRUE(waitUntil([&] { return button("直接登录")->isEnabled(); }));
    setText(s->userNameTF(), "newname");
    click(button("直接登录"));
    ASSERT_TRUE(waitForCommand("10006"));
    const RecordedRequest rename = fake.commands("10006").first();
    EXPECT_EQ(keysOf(rename.json), (QStringList{"cmd", "member"}));
    const QJsonObject member = rename.json["member"].toObject();
    // The rename sends the typed name with the member id from the session. The id and the token
    // checked below are not set in this test; they come with the login's answer.
    EXPECT_EQ(keysOf(member), (QStringList{"memberSysId", "userName"}));
    EXPECT_EQ(member["userName"].toString(), "newname");
    EXPECT_EQ(member["memberSysId"].toString(), "S200");
    EXPECT_EQ(rename.pkCode, "TOKEN-1");
    EXPECT_TRUE(waitUntil([&] { return shellIsRoot(); }));
}

TEST_F(UserInfoTest, EmptyNameEntersTheShellWithoutARequest) {
    fake.answer("auth/login.json", Reply::ok(sampleSession()));
    open();
    // An enabled button alone does not prove a login, as it is enabled again after a failed one
    // too. So the session is awaited as well.
    ASSERT_TRUE(waitUntil([&] { return app->userSession().has_value() && button("直接登录")->isEnabled(); }));
    click(button("直接登录"));
    EXPECT_TRUE(waitUntil([&] { return shellIsRoot(); }));
    EXPECT_TRUE(fake.commands("10006").isEmpty());
}

TEST_F(UserInfoTest, RenameFailureKeepsTheMemberHere) {
    fake.answer("auth/login.json", Reply::ok(sampleSession()));
    fake.answerCmd("10006", Reply::fail("该账号已存在"));
    auto* s = open();
    ASSERT_TRUE(waitUntil([&] { return button("直接登录")->isEnabled(); }));
    setText(s->userNameTF(), "taken");
    click(button("直接登录"));
    EXPECT_TRUE(toasted("该账号已存在"));
    // Gives a wrong switch to the shell time to happen before the check that it did not.
    processEvents(50);
    EXPECT_FALSE(shellIsRoot());
    EXPECT_EQ(nav->topViewController(), s);
}

TEST_F(UserInfoTest, FailedLoginShowsItsMessageAndTheNextTapLogsInFirst) {
    // The queued refusal serves the login on appearance; the standing answer then serves the next
    // one, held so that the moment before it arrives can be checked.
    fake.queue("auth/login.json", Reply::fail("服务器忙"));
    fake.answer("auth/login.json", Reply::ok(sampleSession()).held("second"));
    auto* s = open();
    EXPECT_TRUE(toasted("服务器忙"));
    ASSERT_TRUE(waitUntil([&] { return button("直接登录")->isEnabled(); }));

    click(button("直接登录"));
    // With no session, the tap itself sends a second login, and the shell opens only once that has
    // succeeded.
    ASSERT_TRUE(waitForPath("auth/login.json", 2));
    processEvents(50);
    EXPECT_FALSE(shellIsRoot()) << "never the shell without a session";
    fake.release("second");
    EXPECT_TRUE(waitUntil([&] { return shellIsRoot(); }));
    EXPECT_TRUE(app->userSession().has_value());
    Q_UNUSED(s)
}

TEST_F(UserInfoTest, UploadOpensTheIdentityPhotosAndComingBackLogsInAgain) {
    fake.answer("auth/login.json", Reply::ok(sampleSession()));
    open();
    ASSERT_TRUE(waitUntil([&] { return button("上传证件信息")->isEnabled(); }));
    click(button("上传证件信息"));
    ASSERT_TRUE(waitUntil([&] { return qobject_cast<KVRUpLoadViewController*>(nav->topViewController()); }));
    // The pop makes step two appear again, and appearing starts a login even though a session
    // exists already.
    nav->popViewController(false);
    EXPECT_TRUE(waitForPath("auth/login.json", 2));
}

} // namespace
