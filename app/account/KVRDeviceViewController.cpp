/*
 * Binds a member's account to this device: checkCodeAtion asks for an SMS code, nextAction sends
 * the code back, and success returns to the root screen. The shared session is the state to watch.
 * viewDidLoad puts an empty binding session in place, both requests clear it first, codeAnswered
 * restores it when no other session has appeared, and backAction clears it on the way out. The
 * base class gets the address of s_count, so the count is kept per class, not per screen object.
 */
#include "app/account/KVRDeviceViewController.h"

#include "app/core/DataService.h"
#include "app/core/Session.h"
#include "app/account/AccountCommands.h"
#include "app/account/KVRAccountSupport.h"
#include "platform/AlertView.h"
#include "platform/NavigationController.h"
#include "platform/Widgets.h"

#include <QLabel>

namespace kvr {

int KVRDeviceViewController::s_count = SmsCodeCountdown::Steps;

KVRDeviceViewController::KVRDeviceViewController(QWidget* parent) : KVRSmsCodeViewController(&s_count, parent) {
    setObjectName(QStringLiteral("KVRDeviceViewController"));
}

void KVRDeviceViewController::viewDidLoad() {
    KVRSmsCodeViewController::viewDidLoad();
    setTitle(QStringLiteral("绑定新设备"));
    // No member is logged in here; the empty session tells the rest of the
    // application that this screen is open.
    Session::shared()->beginDeviceBinding();

    const bool known = isMobileNumber(m_phoneNO);
    // A valid number handed in beforehand appears as the placeholder of a locked field, so
    // m_phoneNO, not the field's text, is the number used. It must be set before the view loads.
    addCodeRows(known ? m_phoneNO : QStringLiteral("手机号"), 14);
    m_userNameTF->setUserInteractionEnabled(!known);
    connect(m_codeBut, &Button::clicked, this, [this] { checkCodeAtion(); });
    Button* next = addActionButton(QStringLiteral("nextBut"), QStringLiteral("确定"));
    connect(next, &Button::clicked, this, [this] { nextAction(); });
}

AlertView* KVRDeviceViewController::showBindingAlert(const QString& msg, std::function<void()> onConfirm) {
    auto* alert = new AlertView(QStringLiteral("提示"), msg, {QStringLiteral("取消"), QStringLiteral("确定")},
                                [onConfirm = std::move(onConfirm)](int index) {
                                    // Index 1 is the second title, 确定. An empty std::function must
                                    // not be called, as that would throw.
                                    if (index == 1 && onConfirm)
                                        onConfirm();
                                });
    alert->show();
    return alert;
}

void KVRDeviceViewController::checkCodeAtion() {
    if (!isMobileNumber(m_phoneNO)) {
        if (isMobileNumber(m_userNameTF->text())) {
            m_phoneNO = m_userNameTF->text();
        } else {
            AlertView::showMessage(QStringLiteral("电话号码格式不正确！"));
            // The user may correct the number and try again at once.
            m_codeBut->setEnabled(true);
            return;
        }
    }
    m_codeTF->clear();
    Session::shared()->clear();
    _loadCheckCode();
}

void KVRDeviceViewController::_loadCheckCode() {
    requestCode(m_phoneNO, false);
}

void KVRDeviceViewController::codeAnswered() {
    // Back to the empty session only while this screen is still open, and
    // never over a real session that a login made in the meantime.
    Session* session = Session::shared();
    if (!session->data())
        session->beginDeviceBinding();
}

void KVRDeviceViewController::nextAction() {
    if (m_codeTF->text().isEmpty()) {
        AlertView::showMessage(QStringLiteral("请输入验证码！"));
        return;
    }
    _resetDevice();
}

void KVRDeviceViewController::_resetDevice() {
    Session::shared()->clear();
    DataService::requestData(
        AccountCommands::checkCode(m_phoneNO, m_codeTF->text()), this,
        [](KVRDeviceViewController* self, bool ok, const Answer&) {
            // toastAnswerMessage below shows the message; the screen stays open for another try.
            if (!ok)
                return;
            self->m_codeBut->setEnabled(false);
            if (NavigationController* nav = self->navigationController())
                nav->popToRootViewController(true);
        },
        toastAnswerMessage);
}

void KVRDeviceViewController::backAction() {
    // Ends the empty session, so that the rest of the application no longer takes this screen for
    // open.
    Session::shared()->clear();
    KVRBaseViewController::backAction();
}

} // namespace kvr
