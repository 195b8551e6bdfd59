// Answers that arrive after their screen is gone: nothing is drawn on a dead
// screen and nothing crashes, while toasts and session bookkeeping still happen.
#include <gtest/gtest.h>

#include <QLabel>

#include "AccountScreens.h"
#include "app/account/KVRDeviceViewController.h"
#include "app/account/KVRPhoneNORegisterViewController.h"
#include "app/account/KVRResetPwdViewController.h"
#include "app/account/KVRRetrievePwdViewController.h"
#include "platform/AlertView.h"

using namespace kvr;
using namespace kvr::test;

namespace {

// Sends a request from an account screen, removes the screen while the answer is held back, then
// releases the answer and checks what still happens. The order matters: the request must have
// arrived before the screen goes, and the screen must really be deleted before the release, or the
// late case would not be tested. What should survive is a toast, or an alert and the dropped
// session after an expiry.
class LifetimeTest : public AccountScreenTest {};

TEST_F(LifetimeTest, CodeAnswerAfterTheScreenWasDeletedOnlyToasts) {
    fake.answerCmd("10007", codeSent().held("code"));
    auto* screen = pushOnLoginStack(new KVRPhoneNORegisterViewController);
    // A QPointer turns null when its object is destroyed, so it can prove the deletion where a raw
    // pointer would dangle.
    QPointer<KVRPhoneNORegisterViewController> watch = screen;
    type(byName<QLineEdit>("userNameTF", screen), "13912345678");
    click(byName<QWidget>("codeBut", screen));
    ASSERT_TRUE(waitForCommand("10007"));
    nav->popViewController(false);
    processEvents(20);
    ASSERT_TRUE(watch.isNull()) << "the popped screen is deleted";
    fake.release("code");
    EXPECT_TRUE(toasted("验证码已发送"));
}

// Each form's answer after its screen was popped: the toast still shows, the
// screen's own step (push, pop to the login) does not happen.
TEST_F(LifetimeTest, FormAnswersAfterTheScreenWasPoppedStillToast) {
    fake.answerCmd("10007", codeSent());
    // Fills in the number, asks for a code and waits until onGetCode() is true. Retrieval refuses
    // to submit before that.
    const auto askCode = [this](KVRSmsCodeViewController* s) {
        setText(s->userNameTF(), "13912345678");
        click(s->codeBut());
        ASSERT_TRUE(waitUntil([&] { return s->onGetCode(); }));
    };
    const struct {
        const char* name;
        const char* cmd;
        kvr::test::Answer answer;
        // Opens the screen, submits its form and hands the screen back, so the loop below can
        // treat the four forms alike.
        std::function<ViewController*()> openAndSubmit;
        const char* toast;
    } cases[] = {
        {"register", "10002", kvr::test::Answer::ok(QJsonObject()),
         [&] {
             auto* s = pushOnLoginStack(new KVRPhoneNORegisterViewController);
             askCode(s);
             setText(s->codeTF(), "8888");
             setText(s->pwdTF(), "123456");
             click(button("下一步"));
             return s;
         },
         "注册成功"},
        {"retrieval", "10008", kvr::test::Answer::fail("验证码错误"),
         [&] {
             // Retrieval is given a failure because its success shows no toast, which would leave
             // nothing to wait for.
             auto* s = pushOnLoginStack(new KVRRetrievePwdViewController);
             askCode(s);
             setText(s->codeTF(), "4321");
             click(button("下一步"));
             return s;
         },
         "验证码错误"},
        {"reset", "10011", kvr::test::Answer::ok(QJsonObject()),
         [&] {
             auto* s = new KVRResetPwdViewController;
             s->setPhoneNO("13912345678");
             s->setCodeStr("8888");
             pushOnLoginStack(s);
             setText(s->pwdTF(), "n3w-pass");
             setText(s->pwdTF2(), "n3w-pass");
             click(button("提交"));
             return s;
         },
         "修改成功，请重新登录"},
        {"deviceBinding", "10008", kvr::test::Answer::ok(QJsonObject(), "绑定成功"),
         [&] {
             // Binding sends the same 10008 command as retrieval, but needs no code request first
             // because its number is set from outside.
             auto* s = new KVRDeviceViewController;
             s->setPhoneNO("13912345678");
             pushOnLoginStack(s);
             setText(s->codeTF(), "1234");
             click(button("确定"));
             return s;
         },
         "绑定成功"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The table is const, so the hold is put on a copy. The case name doubles as the name to
        // release.
        kvr::test::Answer held = c.answer;
        fake.answerCmd(c.cmd, held.held(c.name));
        // Counted before submitting, since 10008 occurs in two cases: for the second one sent is 1
        // and the wait is for a total of 2.
        const int sent = int(fake.commands(c.cmd).size());
        QPointer<ViewController> screen = c.openAndSubmit();
        ASSERT_TRUE(waitForCommand(c.cmd, sent + 1));
        nav->popViewController(false);
        processEvents(20);
        ASSERT_TRUE(screen.isNull()) << "the popped screen is deleted";
        // Toasts from asking for the code may still be there; after this, a match can only come
        // from the released answer.
        clearToasts();
        fake.release(c.name);
        EXPECT_TRUE(toasted(QString::fromUtf8(c.toast)));
        // Time for a wrong push or pop to show up before the stack is counted.
        processEvents(50);
        EXPECT_EQ(nav->viewControllers().size(), 1) << "nothing pushed after the screen has gone";
    }
}

TEST_F(LifetimeTest, ExpiryAfterTheScreenWasDeletedStillDropsTheSession) {
    signIn();
    fake.answerCmd("10007", kvr::test::Answer::expired("<b>登录超时</b>").held("code"));
    auto* screen = pushOnLoginStack(new KVRPhoneNORegisterViewController);
    type(byName<QLineEdit>("userNameTF", screen), "13912345678");
    click(byName<QWidget>("codeBut", screen));
    ASSERT_TRUE(waitForCommand("10007"));
    // Takes away the whole stack and not just the top screen, so the alert has to appear without
    // any screen below it.
    window()->setRootViewController(nullptr);
    processEvents(20);
    fake.release("code");
    ASSERT_TRUE(waitUntil([] { return topAlert() != nullptr; }));
    EXPECT_FALSE(app->userSession().has_value());
    EXPECT_EQ(app->alertCount, 1);
    // Server texts are shown as they are, never as markup.
    auto* label = topAlert()->findChild<QLabel*>("AlertMessage");
    ASSERT_NE(label, nullptr);
    // Read as rich text, the tags would turn into bold type and vanish from what is shown.
    EXPECT_EQ(label->textFormat(), Qt::PlainText);
    EXPECT_EQ(label->text(), "<b>登录超时</b>");
}

} // namespace
