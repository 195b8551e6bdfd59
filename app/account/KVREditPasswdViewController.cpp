/*
 * Takes the old password and the new one twice, checks them locally and then asks the server for
 * the change. viewDidLoad creates the widgets and layoutSubviews places them; submitAction goes on
 * to _loadResetPassword only after its checks. When the server agrees, the stored login data is
 * updated before the member is logged out; on a refusal the message is shown and the stored data
 * stays as it was.
 */
#include "app/account/KVREditPasswdViewController.h"

#include "app/core/DataService.h"
#include "app/core/Session.h"
#include "app/account/AccountCommands.h"
#include "platform/AlertView.h"
#include "platform/KeychainItem.h"
#include "platform/UserDefaults.h"
#include "platform/Widgets.h"

namespace kvr {

namespace {
constexpr int kRowTop = 76;
constexpr int kRowH = 38;
constexpr int kRowGap = 12;
} // namespace

KVREditPasswdViewController::KVREditPasswdViewController(QWidget* parent) : KVRMyBaseViewController(parent) {
    setObjectName(QStringLiteral("KVREditPasswdViewController"));
}

void KVREditPasswdViewController::viewDidLoad() {
    KVRMyBaseViewController::viewDidLoad();
    const char* names[3] = {"pwdTF", "newPwdTF", "newPwdTF2"};
    const QString placeholders[3] = {QStringLiteral("旧密码"), QStringLiteral("新密码"), QStringLiteral("确认密码")};
    TextField* fields[3];
    for (int i = 0; i < 3; ++i) {
        // Each row holds exactly one TextField, which layoutSubviews looks up by type.
        m_rows[i] = makeView(this, QRect(), Qt::white);
        fields[i] = new TextField(m_rows[i]);
        fields[i]->setObjectName(QLatin1String(names[i]));
        fields[i]->setPlaceholder(placeholders[i]);
        fields[i]->setFont(systemFont(16));
        setTextColor(fields[i], Colors::primaryText());
        fields[i]->setClearButtonMode(ClearButtonMode::Always);
        fields[i]->setSecureTextEntry(true);
    }
    m_pwdTF = fields[0];
    m_newPwdTF = fields[1];
    m_newPwdTF2 = fields[2];

    m_submitBut = new Button(naviView());
    m_submitBut->setObjectName(QStringLiteral("submitBut"));
    m_submitBut->setTitle(QStringLiteral("提交"));
    m_submitBut->setTitleFont(systemFont(16));
    connect(m_submitBut, &Button::clicked, this, [this] { submitAction(); });
    layoutSubviews();
}

void KVREditPasswdViewController::layoutSubviews() {
    // The button is created last in viewDidLoad, so once it exists the rows do too; an earlier
    // layout call has nothing to place.
    if (!m_submitBut)
        return;
    const int w = width();
    for (int i = 0; i < 3; ++i) {
        // Rows start at 76, 126 and 176, below the button, which ends at 64.
        m_rows[i]->setGeometry(0, kRowTop + i * (kRowH + kRowGap), w, kRowH);
        m_rows[i]->findChild<TextField*>()->setGeometry(15, 0, w - 30, kRowH);
    }
    m_submitBut->setGeometry(w - 60, 20, 60, 44);
    m_submitBut->raise();
}

void KVREditPasswdViewController::submitAction() {
    const QString oldPassword = m_pwdTF->text();
    const QString newPassword = m_newPwdTF->text();
    const QString confirmation = m_newPwdTF2->text();
    // The length rule is about the password being set, not the one being replaced.
    if (oldPassword.isEmpty() || confirmation.isEmpty()) {
        AlertView::showMessage(QStringLiteral("密码不能为空！"));
        return;
    }
    // Five characters are refused and six pass. An empty new password goes on to the comparison
    // below, where it cannot equal the confirmation, already known not to be empty.
    if (!newPassword.isEmpty() && newPassword.length() < 6) {
        DataService::alertMessage(QStringLiteral("密码最少需要6位！"));
        return;
    }
    if (confirmation != newPassword) {
        AlertView::showMessage(QStringLiteral("两次输入新密码不相同！"));
        return;
    }
    _loadResetPassword();
}

void KVREditPasswdViewController::_loadResetPassword() {
    const QString newPassword = m_newPwdTF->text();
    // The callback keeps its own copy of the password and does not touch the screen, so it does
    // not need the screen to finish.
    DataService::requestData(AccountCommands::changePassword(m_pwdTF->text(), newPassword),
                             [newPassword](bool ok, const Answer& answer) {
                                 if (!ok) {
                                     DataService::alertMessage(answer.value(QStringLiteral("msg")));
                                     return;
                                 }
                                 DataService::alertMessage(QStringLiteral("修改成功"));
                                 // Dropped only after the server has accepted the change.
                                 UserDefaults::remove(QLatin1String(UserDefaults::AutoLogin));
                                 // Queued before the logout, so the login screen it shows reads the outcome.
                                 KeychainItem::updatePassword(Session::shared()->loginName(), newPassword);
                                 DataService::logout();
                             });
}

} // namespace kvr
