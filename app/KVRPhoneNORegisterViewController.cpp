/*
 * Registers a new member by phone number, SMS code and password, then opens the user information
 * screen. checkCodeAtion validates the number and _loadCheckCode asks for the code; submitAction
 * checks the form and _loadData sends it. The two halves meet in m_onGetCode, which a successful
 * code request sets and submitAction demands. Both server callbacks hold the screen weakly,
 * because it may close before the answer comes.
 */
#include "app/KVRPhoneNORegisterViewController.h"

#include "app/DataService.h"
#include "app/KVRAccountSupport.h"
#include "app/KVRUserInfoViewController.h"
#include "platform/AlertView.h"
#include "platform/Device.h"
#include "platform/NavigationController.h"
#include "platform/Widgets.h"

#include <QLabel>

namespace kvr {

// One counter for the class, starting at the full number of steps. A new screen therefore does not
// get a counter of its own.
int KVRPhoneNORegisterViewController::s_count = SmsCodeCountdown::Steps;

namespace {
constexpr int kPanelTop = 18;
}

KVRPhoneNORegisterViewController::KVRPhoneNORegisterViewController(QWidget* parent) : KVRBaseViewController(parent) {
    setObjectName(QStringLiteral("KVRPhoneNORegisterViewController"));
}

// The qualified name reaches the shared function in the namespace; an unqualified call would
// resolve to this member and never return.
bool KVRPhoneNORegisterViewController::isMobileNumber(const QString& text) {
    return kvr::isMobileNumber(text);
}

void KVRPhoneNORegisterViewController::viewDidLoad() {
    KVRBaseViewController::viewDidLoad();
    setTitle(QStringLiteral("注册"));

    m_panel = new KVRFieldPanel(this);
    m_userNameTF = m_panel->addRow(QStringLiteral("Sign_icon3"), QStringLiteral("userNameTF"), QStringLiteral("手机号"));
    m_userNameTF->setKeyboardType(KeyboardType::NumberPad);
    m_codeTF = m_panel->addRow(QStringLiteral("Sign_icon1"), QStringLiteral("codeTF"), QStringLiteral("验证码"));
    m_codeTF->setKeyboardType(KeyboardType::NumberPad);
    m_codeBut = m_panel->addCodeButton(13, &m_codeLabel);
    connect(m_codeBut, &Button::clicked, this, [this] { checkCodeAtion(); });
    m_pwdTF = m_panel->addRow(QStringLiteral("Sign_icon1"), QStringLiteral("pwdTF"), QStringLiteral("密码"));
    m_pwdTF->setSecureTextEntry(true);

    m_longinBut = makeActionButton(this, QStringLiteral("longinBut"), QStringLiteral("下一步"), Colors::green());
    connect(m_longinBut, &Button::clicked, this, [this] { submitAction(); });

    // The countdown needs the code button and its label, so it follows addCodeButton. The layout
    // comes last, when the panel and the submit button it places both exist.
    m_timer = new SmsCodeCountdown(&s_count, m_codeBut, m_codeLabel, this);
    layoutSubviews();
}

// Leaves early while the panel has not been made. The button sits 30 below the panel: with a panel
// height of 120 its top is 18 + 120 + 30 = 168.
void KVRPhoneNORegisterViewController::layoutSubviews() {
    if (!m_panel)
        return;
    const int w = width();
    m_panel->setGeometry(0, kPanelTop, w, m_panel->panelHeight());
    m_longinBut->setGeometry(10, kPanelTop + m_panel->panelHeight() + 30, w - 20, 38);
}

// Leaving the screen in either direction, back or on to the next step, resets the countdown.
void KVRPhoneNORegisterViewController::viewWillDisappear(bool animated) {
    KVRBaseViewController::viewWillDisappear(animated);
    m_timer->reset();
}

void KVRPhoneNORegisterViewController::timerFireMethod() {
    m_timer->timerFireMethod();
}

// Sends nothing for a malformed number. The code field is emptied before a new request, so an
// earlier code does not stay in the form.
void KVRPhoneNORegisterViewController::checkCodeAtion() {
    if (!isMobileNumber(m_userNameTF->text())) {
        AlertView::showMessage(QStringLiteral("电话号码格式不正确！"));
        return;
    }
    m_codeTF->clear();
    _loadCheckCode();
}

// Passes true as the second argument, where the device and password screens pass false.
void KVRPhoneNORegisterViewController::_loadCheckCode() {
    QPointer<KVRPhoneNORegisterViewController> self = this;
    sendCheckCode(m_userNameTF->text(), true, [self](bool ok, const Answer& answer) {
        if (self && isCodeSent(ok, answer)) {
            self->m_timer->start();
            // Set only after a code was really sent, and not cleared again in this class: it still
            // holds when the countdown has ended, so the member can submit then.
            self->m_onGetCode = true;
        }
        toastAnswerMessage(ok, answer);
    });
}

// Reports the first rule that fails, in the order of the chain. With a phone number, the password
// "abc" and no code requested, the message asks for the code first, since the password length is
// tested last. Six characters pass.
void KVRPhoneNORegisterViewController::submitAction() {
    const QString phone = m_userNameTF->text();
    const QString password = m_pwdTF->text();
    QString problem;
    if (phone.isEmpty())
        problem = QStringLiteral("手机号不能为空！");
    else if (password.isEmpty())
        problem = QStringLiteral("密码不能为空！");
    else if (!m_onGetCode)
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

// Sends command 10002. Number and password are copied first and captured by value, so the next
// screen gets what was registered even if the fields change while the request runs.
void KVRPhoneNORegisterViewController::_loadData() {
    const QString phone = m_userNameTF->text();
    const QString password = m_pwdTF->text();
    const Params params{{QStringLiteral("cmd"), QStringLiteral("10002")},
                        {QStringLiteral("mobile"), phone},
                        {QStringLiteral("code"), m_codeTF->text()},
                        {QStringLiteral("password"), password},
                        {QStringLiteral("deviceCode"), Device::deviceCode()}};
    QPointer<KVRPhoneNORegisterViewController> self = this;
    DataService::requestData(DataService::urlFor(DataService::ServicePath), params,
                             [self, phone, password](bool ok, const Answer& answer) {
                                 if (!ok) {
                                     // On failure the server's own message is shown and the form
                                     // stays filled for another try.
                                     DataService::alertMessage(answer.value(QStringLiteral("msg")));
                                     return;
                                 }
                                 DataService::alertMessage(QStringLiteral("注册成功"));
                                 // The success message has already been shown at this point; only
                                 // the next screen depends on this one still being in a navigation
                                 // stack.
                                 if (!self || !self->navigationController())
                                     return;
                                 auto* next = new KVRUserInfoViewController;
                                 next->setUserName(phone);
                                 next->setPassword(password);
                                 // Pushing makes this screen disappear, which ends the countdown.
                                 self->navigationController()->pushViewController(next, true);
                             });
}

} // namespace kvr
