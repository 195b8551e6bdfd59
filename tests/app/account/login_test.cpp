// The login screen against the fake service: its layout, the remembered
// login and its tick box, the empty check, success, failure and the
// device-binding alert.
#include <gtest/gtest.h>

#include <functional>

#include "ServiceTest.h"
#include "app/core/DataService.h"
#include "app/account/KVRDeviceViewController.h"
#include "app/account/KVRLoginViewController.h"
#include "app/account/KVRPhoneNORegisterViewController.h"
#include "app/account/KVRRetrievePwdViewController.h"
#include "app/KVRTabBarController.h"
#include "platform/NavigationBar.h"
#include "platform/NavigationController.h"
#include "platform/Widgets.h"

using namespace kvr;
using namespace kvr::test;
using Reply = kvr::test::Answer;

namespace {

// Runs the login screen as root of the window against the fake service and a store for the
// remembered login. open() returns only after the screen's own read of that store is done, so a
// test starts with settled fields; loginWith() then types and submits. From there the tests follow
// the answer into the session, the store, the toasts or alerts, and the window's root, which
// becomes the tab bar shell after a successful login.
class LoginTest : public ServiceTest {
protected:
    // A login stack as the window's root, once the remembered login has been read.
    KVRLoginViewController* open() {
        login = new KVRLoginViewController;
        nav = new NavigationController(login);
        window()->setRootViewController(nav);
        // The remembered login arrives asynchronously; a read queued after it tells when it is done.
        rememberedLogin();
        processEvents(20);
        return login;
    }
    // Buttons are looked up below the current login screen, so open() must have run first.
    Button* button(const QString& name) { return byName<Button>(name, login); }
    void loginWith(const QString& name, const QString& pw) {
        setText(login->userNameTF(), name);
        setText(login->pwdTF(), pw);
        click(button("loginBut"));
    }
    // A null root gives false as well, because qobject_cast passes null through.
    bool shellIsRoot() { return qobject_cast<KVRTabBarController*>(window()->rootViewController()) != nullptr; }

    // Both pointers turn null when the window lets go of its root, which one test uses to prove
    // that the screen is gone.
    QPointer<KVRLoginViewController> login;
    QPointer<NavigationController> nav;
};

TEST_F(LoginTest, LaidOutAsThePhoneScreen) {
    open();
    EXPECT_EQ(nav->navigationBar()->title(), "登录");
    auto* reg = qobject_cast<Button*>(login->navigationItem().rightItem.data());
    ASSERT_TRUE(reg);
    // The three trailing blanks belong to the title and must match.
    EXPECT_EQ(reg->title(), "注册   ");
    EXPECT_FALSE(login->backButton()) << "first screen of its stack";

    // Two rows of 45 make the height of 90, so the panel ends at y = 108.
    EXPECT_EQ(byName<QWidget>("loginPanel", login)->geometry(), QRect(0, 18, 375, 90));
    EXPECT_EQ(login->userNameTF()->geometry(), QRect(49, 0, 375 - 40 - 18, 45));
    EXPECT_EQ(login->pwdTF()->geometry(), QRect(49, 45, 375 - 40 - 18, 45));
    EXPECT_EQ(login->userNameTF()->placeholderText(), "用户名");
    EXPECT_EQ(login->pwdTF()->placeholderText(), "密码");
    EXPECT_EQ(login->pwdTF()->echoMode(), QLineEdit::Password);
    EXPECT_EQ(byName<ImageView>("Sign_icon2", login)->imageName(), "Sign_icon2");
    EXPECT_EQ(byName<ImageView>("Sign_icon1", login)->imageName(), "Sign_icon1");

    Button* loginBut = button("loginBut");
    EXPECT_EQ(loginBut->title(), "登录");
    // The button starts 30 below the panel (108 + 30 = 138) and leaves 10 free on both sides: 375
    // - 2 * 10 = 355.
    EXPECT_EQ(loginBut->geometry(), QRect(10, 138, 355, 38));
    EXPECT_EQ(loginBut->shownBackground(), Colors::green());
    // The button ends at 138 + 38 = 176, and the tick box follows 15 below it at 191.
    EXPECT_EQ(login->remembBut()->geometry(), QRect(27, 191, 18, 18));
    EXPECT_EQ(login->remembBut()->imageName(), "Sign_checkbox_nor");
    EXPECT_TRUE(byText("记住密码", login));
    EXPECT_EQ(button("forgetBut")->title(), "忘记密码？");
    // Starts at x = 277 and is 80 wide, so it ends 18 before the right edge, on the same line as
    // the tick box.
    EXPECT_EQ(button("forgetBut")->geometry(), QRect(375 - 18 - 80, 191, 80, 18));
    // The panel is white with a grey separator under the name row.
    EXPECT_EQ(pixelAt(login, QPoint(200, 18 + 44)), Colors::separator());
    EXPECT_EQ(pixelAt(login, QPoint(10, 18 + 20)), QColor(Qt::white));
}

TEST_F(LoginTest, ARememberedLoginFillsTheFieldsAndTicksTheBox) {
    rememberLogin("13912345678", "123456");
    open();
    ASSERT_TRUE(waitUntil([&] { return login->userNameTF()->text() == "13912345678"; }));
    EXPECT_EQ(login->pwdTF()->text(), "123456");
    EXPECT_TRUE(login->checkShow());
    EXPECT_EQ(login->remembBut()->imageName(), "Sign_checkbox_down");
    // The app-wide flag follows the box even though no one has tapped it.
    EXPECT_TRUE(app->isRecordPassword);
}

TEST_F(LoginTest, ARememberedLoginReadAfterTheMemberStartedChangesNothing) {
    const struct {
        const char* name;
        std::function<void(KVRLoginViewController*)> act;
        const char* nameField;
        const char* pwdField;
    } cases[] = {
        {"typed a name", [](KVRLoginViewController* l) { type(l->userNameTF(), "138"); }, "138", ""},
        {"typed a password", [](KVRLoginViewController* l) { type(l->pwdTF(), "pw"); }, "", "pw"},
        {"ticked and unticked",
         [](KVRLoginViewController* l) {
             // Two taps leave the box as it was, so its state alone cannot show that the member
             // has touched the form. The late read must still be ignored.
             click(l->remembBut());
             click(l->remembBut());
         },
         "", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        rememberLogin("13912345678", "123456");
        // open() is avoided here because it waits for the read to finish, and the action has to
        // come before that.
        login = new KVRLoginViewController;
        window()->setRootViewController(new NavigationController(login));
        // The read is still on its way to the secret store.
        c.act(login);
        rememberedLogin(); // queued after the screen's read: that read has come back
        processEvents(20);
        EXPECT_EQ(login->userNameTF()->text(), c.nameField);
        EXPECT_EQ(login->pwdTF()->text(), c.pwdField);
        EXPECT_FALSE(login->checkShow());
        EXPECT_EQ(login->remembBut()->imageName(), "Sign_checkbox_nor");
        // Had the late read been applied, the fields, the box and this flag would all have
        // changed, so each of them is checked.
        EXPECT_FALSE(app->isRecordPassword);
    }
}

TEST_F(LoginTest, UntickingDeletesTheRememberedLoginAtOnceAndTickingSavesNothing) {
    rememberLogin("13912345678", "123456");
    open();
    ASSERT_TRUE(waitUntil([&] { return login->checkShow(); }));
    // The box was ticked by the remembered login, so this first tap unticks it.
    click(login->remembBut());
    EXPECT_FALSE(login->checkShow());
    EXPECT_EQ(login->remembBut()->imageName(), "Sign_checkbox_nor");
    EXPECT_FALSE(app->isRecordPassword);
    EXPECT_TRUE(rememberedLogin().isEmpty());

    click(login->remembBut());
    EXPECT_TRUE(app->isRecordPassword);
    EXPECT_EQ(login->remembBut()->imageName(), "Sign_checkbox_down");
    EXPECT_TRUE(rememberedLogin().isEmpty()) << "nothing is saved before a successful login";
    // Neither tap has anything to ask the service; the store and the flag are local matters.
    EXPECT_EQ(fake.count(), 0);

    // The next start shows empty fields.
    open();
    EXPECT_TRUE(login->userNameTF()->text().isEmpty());
    EXPECT_FALSE(login->checkShow());
}

TEST_F(LoginTest, EmptyNameOrPasswordIsRefusedButBlanksAreSent) {
    open();
    // Name only, password only and neither are all refused with the same single toast.
    const QList<QPair<QString, QString>> empty = {{"", "123456"}, {"13912345678", ""}, {"", ""}};
    for (const auto& [name, pw] : empty) {
        clearToasts();
        loginWith(name, pw);
        EXPECT_EQ(toasts(), QStringList{"用户名或密码不能为空！"}) << name.toStdString() << "/" << pw.toStdString();
    }
    // A request sent in spite of the toast gets time to arrive before the count is taken as zero.
    processEvents(100);
    EXPECT_EQ(fake.count(), 0);

    fake.answer("auth/login.json", Reply::fail("用户不存在"));
    // Three blanks are not an empty name: they are neither trimmed nor refused, and judging them
    // is left to the service.
    loginWith("   ", "x");
    ASSERT_TRUE(waitForPath("auth/login.json"));
    EXPECT_EQ(fake.requestsTo("auth/login.json").first().json.value("loginID").toString(), "   ");
}

// Runs the same successful login twice, with the box ticked and unticked, so both runs share each
// check up to what is kept in the store.
class LoginSuccess : public LoginTest, public testing::WithParamInterface<bool> {};

TEST_P(LoginSuccess, SetsTheSessionBeforeTheShellAndRemembersOnlyWhenTicked) {
    const bool ticked = GetParam();
    // Differs from the login typed below, so the ticked run can tell an overwritten entry from one
    // that was merely left alone.
    rememberLogin("old", "old-pw");
    open();
    ASSERT_TRUE(waitUntil([&] { return login->checkShow(); }));
    // The remembered login has ticked the box, so only the unticked run needs a tap, and that tap
    // already empties the store.
    if (!ticked) {
        click(login->remembBut());
        ASSERT_TRUE(rememberedLogin().isEmpty());
    }
    // Any value but zero would do; it makes the reset by the login visible.
    app->alertCount = 3;
    fake.answer("auth/login.json", Reply::ok(sampleSession()));
    // The photo itself is of no interest here, only that it is asked for and with which token.
    fake.answer("app/file/download", Reply::status(404));
    // This starting value tells a handler that never ran from one that ran and found no token.
    QString tokenWhenShellBuilt = "none";
    // Reads the token at the moment the shell becomes root. Checking after the wait would not show
    // whether the session came before or after the shell. The login screen is the context object,
    // so the connection ends with it.
    QObject::connect(window(), &Window::rootChanged, login, [&](ViewController* root) {
        if (qobject_cast<KVRTabBarController*>(root))
            tokenWhenShellBuilt = DataService::getPkCode().value(0);
    });
    loginWith("13912345678", "123456");
    ASSERT_TRUE(waitUntil([&] { return shellIsRoot(); }));
    EXPECT_EQ(tokenWhenShellBuilt, "TOKEN-1");
    EXPECT_EQ(app->alertCount, 0);
    ASSERT_TRUE(app->userSession().has_value());
    EXPECT_EQ(app->userSession()->value("memberSysId").toString(), "S200");

    const RecordedRequest r = fake.requestsTo("auth/login.json").first();
    EXPECT_EQ(r.json.value("loginID").toString(), "13912345678");
    EXPECT_EQ(r.json.value("password").toString(), "123456");
    EXPECT_EQ(r.json.value("deviceCode").toString().size(), 36);
    // The head photo is fetched again with the new session.
    ASSERT_TRUE(waitForPath("app/file/download"));
    EXPECT_EQ(fake.requestsTo("app/file/download").first().pkCode, "TOKEN-1");

    const RememberedLogin kept = rememberedLogin();
    if (ticked) {
        EXPECT_EQ(kept.account, "13912345678");
        EXPECT_EQ(kept.password, "123456");
    } else {
        EXPECT_TRUE(kept.isEmpty());
    }
}

INSTANTIATE_TEST_SUITE_P(Tick, LoginSuccess, testing::Bool(),
                         [](const testing::TestParamInfo<bool>& i) { return i.param ? "Ticked" : "Unticked"; });

TEST_F(LoginTest, AnAnswerAfterTheScreenWasDeletedStillKeepsTheSessionAndTheTickedLogin) {
    rememberLogin("old", "old-pw");
    open();
    ASSERT_TRUE(waitUntil([&] { return login->checkShow(); }));
    // Held back so that the screen can be deleted between the request and its answer.
    fake.answer("auth/login.json", Reply::ok(sampleSession()).held("login"));
    fake.answer("app/file/download", Reply::status(404));
    loginWith("13912345678", "123456");
    ASSERT_TRUE(waitForPath("auth/login.json"));
    // Dropping the root destroys the login stack; the isNull() check confirms it before the answer
    // is let go.
    window()->setRootViewController(nullptr);
    processEvents(20);
    ASSERT_TRUE(login.isNull());
    fake.release("login");
    ASSERT_TRUE(waitUntil([&] { return app->userSession().has_value(); }));
    EXPECT_EQ(DataService::getPkCode().value(0), "TOKEN-1");
    // The entry was "old" before, so the late answer has replaced it although the tick box no
    // longer exists.
    EXPECT_EQ(rememberedLogin().account, "13912345678");
    EXPECT_TRUE(waitForPath("app/file/download"));
}

TEST_F(LoginTest, ASuccessWithoutASessionToastsTheNetworkErrorAndOpensNothing) {
    open();
    // The reply counts as a success but carries only a member id. Its own message is not shown,
    // and the list must hold just the network error.
    fake.answer("auth/login.json", Reply::ok(QJsonObject{{"memberId", "M1"}}, "登录成功"));
    loginWith("13912345678", "123456");
    ASSERT_TRUE(waitUntil([] { return !toasts().isEmpty(); }));
    EXPECT_EQ(toasts(), QStringList{"网络错误"});
    processEvents(50);
    EXPECT_FALSE(shellIsRoot());
    EXPECT_FALSE(app->userSession().has_value());
}

TEST_F(LoginTest, FailuresToastTheMessageAndKeepTheFields) {
    open();
    // Queued answers are used up one per request: the first login gets the refusal, the second the
    // status 500, which has no message of its own and falls back to the network error.
    fake.queue("auth/login.json", Reply::fail("密码错误"));
    fake.queue("auth/login.json", Reply::status(500));
    loginWith("13912345678", "bad");
    ASSERT_TRUE(waitUntil([] { return toasts().contains("密码错误"); }));
    loginWith("13912345678", "bad");
    ASSERT_TRUE(waitUntil([] { return toasts().contains("网络错误"); }));
    EXPECT_EQ(login->userNameTF()->text(), "13912345678");
    EXPECT_EQ(login->pwdTF()->text(), "bad");
    // Same root and same field texts mean the member can correct the password and try again.
    EXPECT_EQ(window()->rootViewController(), nav.data());
    EXPECT_FALSE(app->userSession().has_value());
}

TEST_F(LoginTest, AnotherDeviceAsksBeforeOpeningDeviceBinding) {
    open();
    // A failure with code "3" leads to an alert where other failures toast. The answer stays in
    // place, so the second login below gets it too.
    fake.answer("auth/login.json", Reply::fail("该账号已在其他设备绑定", QJsonObject{{"code", "3"}}));
    loginWith("13912345678", "123456");
    ASSERT_TRUE(waitUntil([] { return topAlert() != nullptr; }));
    EXPECT_EQ(topAlert()->title(), "提示");
    EXPECT_EQ(topAlert()->message(), "该账号已在其他设备绑定");
    EXPECT_EQ(topAlert()->buttonTitles(), (QStringList{"取消", "确定"}));
    EXPECT_TRUE(toasts().isEmpty());

    ASSERT_TRUE(pressAlertButton("取消"));
    // Leaves time for a screen opened by mistake before the top of the stack is checked.
    processEvents(50);
    EXPECT_EQ(nav->topViewController(), login.data());
    EXPECT_EQ(login->userNameTF()->text(), "13912345678");
    EXPECT_EQ(login->pwdTF()->text(), "123456");

    // The fields kept their text after the cancel, so a tap on the button is enough to log in
    // again.
    click(button("loginBut"));
    ASSERT_TRUE(waitUntil([] { return topAlert() != nullptr; }));
    ASSERT_TRUE(pressAlertButton("确定"));
    ASSERT_TRUE(waitUntil([&] { return qobject_cast<KVRDeviceViewController*>(nav->topViewController()); }));
    EXPECT_EQ(qobject_cast<KVRDeviceViewController*>(nav->topViewController())->phoneNO(), "13912345678");
}

TEST_F(LoginTest, RegisterAndForgottenPasswordOpenTheirScreens) {
    open();
    click(qobject_cast<QWidget*>(login->navigationItem().rightItem.data()));
    ASSERT_TRUE(waitUntil([&] { return qobject_cast<KVRPhoneNORegisterViewController*>(nav->topViewController()); }));
    // Returns to the login screen first, since the forgotten-password button belongs to it.
    nav->popViewController(false);
    click(button("forgetBut"));
    ASSERT_TRUE(waitUntil([&] { return qobject_cast<KVRRetrievePwdViewController*>(nav->topViewController()); }));
}

} // namespace
