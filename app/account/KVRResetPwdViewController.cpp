/*
 * Shows two password fields and a submit button, checks the entry on the device, then sends phone
 * number, SMS code and new password in one request. The number and the code are not asked for
 * here: they come in through the setters and have to be there before the submit. Once the server
 * accepts, the keychain entry for that number is updated, its completion refreshes the login
 * screen at the root of the navigation stack, and the stack pops back to that root.
 */
#include "app/account/KVRResetPwdViewController.h"

#include "app/core/DataService.h"
#include "app/account/AccountCommands.h"
#include "app/account/KVRAccountSupport.h"
#include "app/account/KVRLoginViewController.h"
#include "platform/AlertView.h"
#include "platform/KeychainItem.h"
#include "platform/NavigationController.h"
#include "platform/Widgets.h"

namespace kvr {

namespace {
constexpr int kPanelTop = 18;
}

KVRResetPwdViewController::KVRResetPwdViewController(QWidget* parent) : KVRBaseViewController(parent) {
    setObjectName(QStringLiteral("KVRResetPwdViewController"));
}

void KVRResetPwdViewController::viewDidLoad() {
    KVRBaseViewController::viewDidLoad();
    setTitle(QStringLiteral("设置新密码"));

    m_panel = new KVRFieldPanel(this);
    m_pwdTF = m_panel->addRow(QStringLiteral("Sign_icon1"), QStringLiteral("pwdTF"), QStringLiteral("新密码"));
    m_pwdTF->setSecureTextEntry(true);
    m_pwdTF2 = m_panel->addRow(QStringLiteral("Sign_icon1"), QStringLiteral("pwdTF2"), QStringLiteral("确认密码"));
    m_pwdTF2->setSecureTextEntry(true);

    m_submitBut = makeActionButton(this, QStringLiteral("submitBut"), QStringLiteral("提交"), Colors::green());
    connect(m_submitBut, &Button::clicked, this, [this] { submitAction(); });
    layoutSubviews();
}

void KVRResetPwdViewController::layoutSubviews() {
    if (!m_panel)
        return;
    const int w = width();
    m_panel->setGeometry(0, kPanelTop, w, m_panel->panelHeight());
    // The button leaves 10 on either side, so a width of 320 gives it 300, and it starts 30 below
    // the panel.
    m_submitBut->setGeometry(10, kPanelTop + m_panel->panelHeight() + 30, w - 20, 38);
}

void KVRResetPwdViewController::submitAction() {
    const QString password = m_pwdTF->text();
    if (password.isEmpty()) {
        AlertView::showMessage(QStringLiteral("密码不能为空！"));
        return;
    }
    if (password.length() < 6) {
        DataService::alertMessage(QStringLiteral("密码最少需要6位"));
        return;
    }
    // Compared last, so "12345" typed twice is refused for its length and never reaches this test.
    if (m_pwdTF2->text() != password) {
        AlertView::showMessage(QStringLiteral("两次输入的密码不相同"));
        return;
    }
    _loadData();
}

void KVRResetPwdViewController::_loadData() {
    // Both texts are copied before the request: editing the field while it runs cannot change what
    // is stored afterwards.
    const QString phone = m_phoneNO;
    const QString password = m_pwdTF->text();
    DataService::requestData(
        AccountCommands::resetPassword(phone, password, m_codeStr), this,
        [phone, password](KVRResetPwdViewController* self, bool ok, const Answer&) {
            if (!ok)
                return;
            NavigationController* nav = self->navigationController();
            QPointer<KVRLoginViewController> login =
                nav ? qobject_cast<KVRLoginViewController*>(nav->rootViewController()) : nullptr;
            // The remembered login of this number must not keep the old password,
            // nor the login screen that was filled from it.
            KeychainItem::updatePassword(phone, password, [phone, password, login](bool changed) {
                // The login field is filled only if it still shows this number; beside another
                // number the password would be wrong. The QPointer is null if that screen has gone
                // or the root is a different kind of screen.
                if (changed && login && login->userNameTF()->text() == phone)
                    login->pwdTF()->setText(password);
            });
            if (nav)
                nav->popToRootViewController(true);
        },
        toastOutcome(QStringLiteral("修改成功，请重新登录")));
}

} // namespace kvr
