/*
 * Registers a member by phone number, password and SMS code. checkCodeAtion checks the number and
 * asks for a code; submitAction checks the whole form and passes on to _loadData, which sends it
 * and, on success, pushes the next screen with the same phone and password.
 */
#include "app/account/KVRPhoneNORegisterViewController.h"

#include "app/core/DataService.h"
#include "app/account/AccountCommands.h"
#include "app/account/KVRAccountSupport.h"
#include "app/account/KVRUserInfoViewController.h"
#include "platform/AlertView.h"
#include "platform/NavigationController.h"
#include "platform/Widgets.h"

#include <QLabel>

namespace kvr {

// Static, so the count outlives a single screen and a reopened one carries on with the same value.
// The base class is given its address.
int KVRPhoneNORegisterViewController::s_count = SmsCodeCountdown::Steps;

KVRPhoneNORegisterViewController::KVRPhoneNORegisterViewController(QWidget* parent)
    : KVRSmsCodeViewController(&s_count, parent) {
    setObjectName(QStringLiteral("KVRPhoneNORegisterViewController"));
}

void KVRPhoneNORegisterViewController::viewDidLoad() {
    KVRSmsCodeViewController::viewDidLoad();
    setTitle(QStringLiteral("注册"));

    // Comes first because the code button connected below belongs to these rows.
    addCodeRows(QStringLiteral("手机号"), 13);
    connect(m_codeBut, &Button::clicked, this, [this] { checkCodeAtion(); });
    m_pwdTF = addRow(QStringLiteral("Sign_icon1"), QStringLiteral("pwdTF"), QStringLiteral("密码"));
    m_pwdTF->setSecureTextEntry(true);
    Button* next = addActionButton(QStringLiteral("longinBut"), QStringLiteral("下一步"));
    connect(next, &Button::clicked, this, [this] { submitAction(); });
}

void KVRPhoneNORegisterViewController::checkCodeAtion() {
    if (!isMobileNumber(m_userNameTF->text())) {
        AlertView::showMessage(QStringLiteral("电话号码格式不正确！"));
        return;
    }
    // A code typed for an earlier request is dropped before a new one is asked for.
    m_codeTF->clear();
    _loadCheckCode();
}

void KVRPhoneNORegisterViewController::_loadCheckCode() {
    requestCode(m_userNameTF->text(), true);
}

void KVRPhoneNORegisterViewController::submitAction() {
    const QString phone = m_userNameTF->text();
    const QString password = m_pwdTF->text();
    // The first failed check wins, so one message shows at a time. With a phone number, the
    // password abc and no code requested, the member is told to get a code; the length is checked
    // last, where 5 characters fail and 6 pass.
    QString problem;
    if (phone.isEmpty())
        problem = QStringLiteral("手机号不能为空！");
    else if (password.isEmpty())
        problem = QStringLiteral("密码不能为空！");
    else if (!onGetCode())
        problem = QStringLiteral("请先获取验证码！");
    else if (m_codeTF->text().isEmpty())
        problem = QStringLiteral("请输入短信验证码！");
    else if (password.length() < 6)
        problem = QStringLiteral("密码最少需要6位！");
    if (!problem.isEmpty()) {
        DataService::alertMessage(problem);
        return;
    }
    _loadData();
}

void KVRPhoneNORegisterViewController::_loadData() {
    // Copied so that the next screen gets exactly what was registered, even if the fields are
    // edited while the request runs.
    const QString phone = m_userNameTF->text();
    const QString password = m_pwdTF->text();
    DataService::requestData(
        AccountCommands::registerMember(phone, m_codeTF->text(), password), this,
        [phone, password](KVRPhoneNORegisterViewController* self, bool ok, const Answer&) {
            if (!ok || !self->navigationController())
                return;
            auto* next = new KVRUserInfoViewController;
            next->setUserName(phone);
            next->setPassword(password);
            // Pushing makes this screen disappear, which ends the countdown.
            self->navigationController()->pushViewController(next, true);
        },
        toastOutcome(QStringLiteral("注册成功")));
}

} // namespace kvr
