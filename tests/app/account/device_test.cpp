// Device binding: the session rules while the screen is open, the number the
// code and the binding go to, and the way back to the login screen.
#include <gtest/gtest.h>

#include <QLabel>

#include "AccountScreens.h"
#include "app/core/AppDelegate.h"
#include "app/core/DataService.h"
#include "app/account/KVRDeviceViewController.h"
#include "platform/Device.h"

using namespace kvr;
using namespace kvr::test;
using Reply = kvr::test::Answer;

namespace {

// Drives the device-binding screen against the fake service and follows the user session through
// it. The tests tell three session states apart: absent, present but empty, and filled by a login.
// Opening the screen leaves an empty session, a code or binding request takes it away, and the
// answer decides what comes back. Answers are set up before the tap that needs them; one marked
// held() waits for release() under the same name, which lets a test look at the session while the
// request is under way.
class DeviceTest : public AccountScreenTest {
protected:
    // The number is set before the screen goes on the stack, so it is already there when the
    // screen loads and decides whether the name field can be edited.
    KVRDeviceViewController* open(const QString& phoneNO) {
        auto* s = new KVRDeviceViewController;
        s->setPhoneNO(phoneNO);
        return pushOnLoginStack(s);
    }
    // An absent session gives false here, since has_value() is tested before the session is read.
    // Absent and empty are different states, and the tests rely on that.
    bool sessionIsEmpty() const { return app->userSession().has_value() && app->userSession()->isEmpty(); }
    bool noSession() const { return !app->userSession().has_value(); }
};

TEST_F(DeviceTest, SessionFollowsTheRequestsAndSuccessReturnsToLogin) {
    // A filled session to begin with, so the empty one seen after opening must be the screen's
    // doing.
    signIn();
    fake.answerCmd("10007", codeSent().held("code"));
    fake.answerCmd("10008", Reply::ok(QJsonObject(), "验证成功").held("bind"));
    auto* s = open("13912345678");
    EXPECT_EQ(s->title(), "绑定新设备");
    EXPECT_TRUE(sessionIsEmpty()) << "an empty session once the screen has loaded";
    EXPECT_EQ(s->userNameTF()->placeholderText(), "13912345678");
    EXPECT_TRUE(s->userNameTF()->isReadOnly());

    click(s->codeBut());
    ASSERT_TRUE(waitForCommand("10007"));
    EXPECT_TRUE(noSession());
    const RecordedRequest code = fake.commands("10007").first();
    EXPECT_EQ(keysOf(code.json), (QStringList{"cmd", "isRegister", "mobile"}));
    EXPECT_EQ(code.json["mobile"].toString(), "13912345678");
    EXPECT_EQ(code.json["isRegister"].toString(), "0");
    // No token travels with the request although signIn() came first, because the filled session
    // was already replaced.
    EXPECT_EQ(code.pkCode, "");
    fake.release("code");
    ASSERT_TRUE(toasted("验证码已发送"));
    EXPECT_TRUE(sessionIsEmpty());
    // The countdown starts from 60, so one second on the label reads 59.
    advance(1000);
    EXPECT_EQ(s->codeLabel()->text(), "59秒后重新获取");

    setText(s->codeTF(), "8888");
    click(button("确定"));
    ASSERT_TRUE(waitForCommand("10008"));
    EXPECT_TRUE(noSession());
    const RecordedRequest bind = fake.commands("10008").first();
    EXPECT_EQ(keysOf(bind.json), (QStringList{"cmd", "code", "deviceCode", "mobile"}));
    EXPECT_EQ(bind.json["mobile"].toString(), "13912345678");
    EXPECT_EQ(bind.json["code"].toString(), "8888");
    EXPECT_EQ(bind.json["deviceCode"].toString(), Device::deviceCode());
    fake.release("bind");
    ASSERT_TRUE(toasted("验证成功"));
    EXPECT_TRUE(waitUntil([&] { return nav->viewControllers().size() == 1; }));
    EXPECT_TRUE(qobject_cast<KVRLoginViewController*>(nav->topViewController()));
    EXPECT_TRUE(noSession());
    // Read from the class and not from the screen, which has left the stack. It had come down to
    // 59, so 60 shows that success reset it.
    EXPECT_EQ(KVRDeviceViewController::countdownCounter(), 60);
}

TEST_F(DeviceTest, AnInvalidPhoneNOIsReplacedByTheTypedNumberOnceItPasses) {
    fake.answerCmd("10007", codeSent());
    auto* s = open("");
    EXPECT_EQ(s->userNameTF()->placeholderText(), "手机号");
    EXPECT_FALSE(s->userNameTF()->isReadOnly());
    click(s->codeBut());
    EXPECT_EQ(takeAlert(), "电话号码格式不正确！");
    EXPECT_TRUE(s->codeBut()->isEnabled());
    // Leaves time for a wrongly sent request to arrive; without it the empty list would prove
    // little.
    processEvents(30);
    EXPECT_TRUE(fake.commands("10007").isEmpty());

    setText(s->userNameTF(), "13712345678");
    click(s->codeBut());
    ASSERT_TRUE(waitForCommand("10007"));
    EXPECT_EQ(fake.commands("10007").first().json["mobile"].toString(), "13712345678");
    // The typed number was copied into phoneNO on the way to the request, which is what the
    // binding sends later.
    EXPECT_EQ(s->phoneNO(), "13712345678");
}

TEST_F(DeviceTest, BindingUsesPhoneNOOnlyAndNeedsACode) {
    fake.answerCmd("10008", Reply::fail("验证码错误"));
    // "abc" is no phone number, so the field can be edited, yet phoneNO keeps "abc" because no
    // code is requested in this test. That tells the two possible sources of the number apart.
    auto* s = open("abc");
    setText(s->userNameTF(), "13712345678");
    click(button("确定"));
    EXPECT_EQ(takeAlert(), "请输入验证码！");
    processEvents(30);
    EXPECT_TRUE(fake.commands("10008").isEmpty());

    setText(s->codeTF(), "1234");
    click(button("确定"));
    ASSERT_TRUE(waitForCommand("10008"));
    EXPECT_EQ(fake.commands("10008").first().json["mobile"].toString(), "abc") << "the typed number is not sent";
    EXPECT_TRUE(toasted("验证码错误"));
    EXPECT_EQ(nav->topViewController(), s) << "a failed binding keeps the screen";
    // Unlike a failed code request, a failed binding does not bring the empty session back.
    EXPECT_TRUE(noSession());
}

TEST_F(DeviceTest, BackButtonDropsTheSessionAndASwipeLeavesItEmpty) {
    auto* s = open("13912345678");
    ASSERT_TRUE(sessionIsEmpty());
    click(s->backButton());
    EXPECT_TRUE(waitUntil([&] { return nav->viewControllers().size() == 1; }));
    EXPECT_TRUE(noSession());

    open("13912345678");
    ASSERT_TRUE(sessionIsEmpty());
    // The swipe leaves the screen without going through the back button, so the session is not
    // dropped with it.
    EXPECT_TRUE(nav->handleEdgeSwipe());
    processEvents(10);
    EXPECT_TRUE(sessionIsEmpty());
}

TEST_F(DeviceTest, ACodeAnswerNeverOverwritesASessionMadeMeanwhile) {
    enum Meanwhile { Nothing, Login, ScreenGone };
    const struct {
        const char* name;
        Meanwhile meanwhile;
    } cases[] = {
        {"nothing happened: back to the empty session", Nothing},
        {"a login made a session: it stays", Login},
        {"the screen is gone: no session comes back", ScreenGone},
    };
    // Requests pile up in the fake service over the cases, so each pass waits for a running total:
    // 1, 2, then 3.
    int sent = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        fake.answerCmd("10007", Reply::fail("发送失败").held("code"));
        auto* s = open("13912345678");
        click(s->codeBut());
        ASSERT_TRUE(waitForCommand("10007", ++sent));
        // The session must be absent before the case's event happens, or the checks after the
        // answer could pass without the answer doing anything.
        ASSERT_TRUE(noSession());
        if (c.meanwhile == Login) {
            signIn();
        } else if (c.meanwhile == ScreenGone) {
            nav->popViewController(false);
            processEvents(10);
        }
        fake.release("code");
        // This toast appears in all three cases, so it marks the moment the answer has been
        // handled and the session may be judged.
        ASSERT_TRUE(toasted("发送失败"));
        clearToasts();
        processEvents(10);
        switch (c.meanwhile) {
        case Nothing:
            EXPECT_TRUE(sessionIsEmpty());
            break;
        case Login:
            ASSERT_TRUE(app->userSession().has_value());
            EXPECT_EQ(app->userSession()->value("pkCode").toString(), "TOKEN-1");
            break;
        case ScreenGone:
            EXPECT_TRUE(noSession());
            break;
        }
        // The login case leaves a filled session behind; clearing it keeps one case from leaking
        // into the next.
        app->session()->clear();
    }
}

TEST_F(DeviceTest, FailedCodeRequestLeavesTheButtonReadyAndTheEmptySession) {
    fake.answerCmd("10007", Reply::fail("该手机号未注册"));
    auto* s = open("13912345678");
    click(s->codeBut());
    EXPECT_TRUE(toasted("该手机号未注册"));
    EXPECT_TRUE(sessionIsEmpty());
    // A countdown started by mistake would show 59 seconds by now and keep the button from being
    // ready.
    advance(1000);
    EXPECT_TRUE(s->codeBut()->isEnabled());
    EXPECT_EQ(s->codeLabel()->text(), "点击获取验证码");
}

TEST_F(DeviceTest, ADeviceBoundLoginOpensThisScreenOverAFreshLoginScreen) {
    fake.answer("auth/login.json", Reply::fail("请绑定新设备", QJsonObject{{"code", "3"}}));
    bool called = false;
    DataService::loginWithName("13912345678", "secret1", [&](bool) { called = true; });
    ASSERT_TRUE(waitUntil([&] {
        // The login answer replaces the window's root, so root is looked up afresh on each poll
        // and may be null or of another type until then.
        auto* root = qobject_cast<NavigationController*>(window()->rootViewController());
        return root && qobject_cast<KVRDeviceViewController*>(root->topViewController());
    }));
    auto* root = qobject_cast<NavigationController*>(window()->rootViewController());
    auto* s = qobject_cast<KVRDeviceViewController*>(root->topViewController());
    // The login screen lies below and the binding screen on top, which gives the back button
    // somewhere to go.
    EXPECT_EQ(root->viewControllers().size(), 2);
    EXPECT_TRUE(qobject_cast<KVRLoginViewController*>(root->rootViewController()));
    EXPECT_EQ(s->phoneNO(), "13912345678");
    EXPECT_TRUE(sessionIsEmpty());
    EXPECT_FALSE(called);
    // The alert comes with the screen; either button only dismisses it.
    ASSERT_TRUE(topAlert());
    EXPECT_EQ(topAlert()->title(), "提示");
    EXPECT_EQ(topAlert()->message(), "请绑定新设备");
    EXPECT_EQ(topAlert()->buttonTitles(), (QStringList{"取消", "确定"}));
    ASSERT_TRUE(pressAlertButton("确定"));
    processEvents(10);
    EXPECT_FALSE(topAlert());
    EXPECT_EQ(root->topViewController(), s);
    ASSERT_TRUE(s->backButton());
    click(s->backButton());
    EXPECT_TRUE(waitUntil([&] { return root->viewControllers().size() == 1; }));
    EXPECT_TRUE(noSession());
}

} // namespace
