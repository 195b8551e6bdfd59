// Answers that arrive after their screen is gone: nothing is drawn on a dead
// screen and nothing crashes, while toasts and session bookkeeping still happen.
#include <gtest/gtest.h>

#include <QLabel>

#include "AccountScreens.h"
#include "app/account/KVRPhoneNORegisterViewController.h"
#include "platform/AlertView.h"

using namespace kvr;
using namespace kvr::test;

namespace {

class LifetimeTest : public AccountScreenTest {};

TEST_F(LifetimeTest, CodeAnswerAfterTheScreenWasDeletedOnlyToasts) {
    fake.answerCmd("10007", codeSent().held("code"));
    auto* screen = pushOnLoginStack(new KVRPhoneNORegisterViewController);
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

TEST_F(LifetimeTest, ExpiryAfterTheScreenWasDeletedStillDropsTheSession) {
    signIn();
    fake.answerCmd("10007", kvr::test::Answer::expired("<b>登录超时</b>").held("code"));
    auto* screen = pushOnLoginStack(new KVRPhoneNORegisterViewController);
    type(byName<QLineEdit>("userNameTF", screen), "13912345678");
    click(byName<QWidget>("codeBut", screen));
    ASSERT_TRUE(waitForCommand("10007"));
    window()->setRootViewController(nullptr);
    processEvents(20);
    fake.release("code");
    ASSERT_TRUE(waitUntil([] { return topAlert() != nullptr; }));
    EXPECT_FALSE(app->userSession().has_value());
    EXPECT_EQ(app->alertCount, 1);
    // Server texts are shown as they are, never as markup.
    auto* label = topAlert()->findChild<QLabel*>("AlertMessage");
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->textFormat(), Qt::PlainText);
    EXPECT_EQ(label->text(), "<b>登录超时</b>");
}

}  // namespace
