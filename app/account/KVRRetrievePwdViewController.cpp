/*
 * Asks for a phone number, has an SMS code sent to it, and checks the typed code with the server
 * before the new-password screen opens. The base class builds the rows, runs the countdown and
 * remembers that a code was sent; this class adds the checks and the step onwards. An accepted
 * number and code travel together to the next screen, which needs both.
 */
#include "app/account/KVRRetrievePwdViewController.h"

#include "app/core/DataService.h"
#include "app/account/AccountCommands.h"
#include "app/account/KVRAccountSupport.h"
#include "app/account/KVRResetPwdViewController.h"
#include "platform/AlertView.h"
#include "platform/NavigationController.h"
#include "platform/Widgets.h"

#include <QLabel>

namespace kvr {

// Shared by every instance of this screen, since the base gets its address and not a copy; it
// starts at the full number of steps.
int KVRRetrievePwdViewController::s_count = SmsCodeCountdown::Steps;

KVRRetrievePwdViewController::KVRRetrievePwdViewController(QWidget* parent)
    : KVRSmsCodeViewController(&s_count, parent) {
    setObjectName(QStringLiteral("KVRRetrievePwdViewController"));
}

void KVRRetrievePwdViewController::viewDidLoad() {
    KVRSmsCodeViewController::viewDidLoad();
    setTitle(QStringLiteral("找回密码"));

    addCodeRows(QStringLiteral("手机号"), 13);
    connect(m_codeBut, &Button::clicked, this, [this] { checkCodeAtion(); });
    Button* next = addActionButton(QStringLiteral("nextBut"), QStringLiteral("下一步"));
    connect(next, &Button::clicked, this, [this] { nextAction(); });
}

void KVRRetrievePwdViewController::checkCodeAtion() {
    if (!isMobileNumber(m_userNameTF->text())) {
        AlertView::showMessage(QStringLiteral("电话号码格式不正确！"));
        return;
    }
    // A code typed earlier is dropped before a new one is requested.
    m_codeTF->clear();
    _loadCheckCode();
}

void KVRRetrievePwdViewController::_loadCheckCode() {
    requestCode(m_userNameTF->text(), false);
}

void KVRRetrievePwdViewController::nextAction() {
    QString problem;
    // The first failed check decides the message: number, then whether a code was sent, then the
    // code itself. A code that reads as 0 counts as not entered.
    if (!isMobileNumber(m_userNameTF->text()))
        problem = QStringLiteral("电话号码格式不正确！");
    else if (!onGetCode())
        problem = QStringLiteral("请先获取验证码");
    else if (DataService::integerValue(m_codeTF->text()) == 0)
        problem = QStringLiteral("请输入手机验证码");
    if (!problem.isEmpty()) {
        AlertView::showMessage(problem);
        return;
    }
    checkCode();
}

void KVRRetrievePwdViewController::checkCode() {
    // Copied so that the next screen gets exactly the pair the server checked, even if the fields
    // are edited meanwhile.
    const QString phone = m_userNameTF->text();
    const QString code = m_codeTF->text();
    DataService::requestData(
        AccountCommands::checkCode(phone, code), this,
        [phone, code](KVRRetrievePwdViewController* self, bool ok, const Answer&) {
            if (!ok || !self->navigationController())
                return;
            auto* reset = new KVRResetPwdViewController;
            reset->setPhoneNO(phone);
            reset->setCodeStr(code);
            self->navigationController()->pushViewController(reset, true);
        },
        toastOutcome());
}

} // namespace kvr
