/*
 * Lets a member prove a phone number by SMS code, then hands number and code to the password reset
 * screen. checkCodeAtion and _loadCheckCode obtain the code; nextAction and checkCode have the
 * server confirm it. m_onGetCode links the two steps, as nextAction goes no further until a code
 * has been sent. The server's answers come back through callbacks that tolerate a closed screen.
 */
#include "app/KVRRetrievePwdViewController.h"

#include "app/DataService.h"
#include "app/KVRAccountSupport.h"
#include "app/KVRResetPwdViewController.h"
#include "platform/AlertView.h"
#include "platform/Device.h"
#include "platform/NavigationController.h"
#include "platform/Widgets.h"

#include <QLabel>

namespace kvr {

// Static, so the countdown's position is shared within this class; the registration and device
// screens have counters of their own.
int KVRRetrievePwdViewController::s_count = SmsCodeCountdown::Steps;

namespace {
constexpr int kPanelTop = 18;
}

KVRRetrievePwdViewController::KVRRetrievePwdViewController(QWidget* parent) : KVRBaseViewController(parent) {
    setObjectName(QStringLiteral("KVRRetrievePwdViewController"));
}

// Without the kvr:: prefix this would call itself, as the member hides the namespace's function of
// the same name.
bool KVRRetrievePwdViewController::isMobileNumber(const QString& text) {
    return kvr::isMobileNumber(text);
}

void KVRRetrievePwdViewController::viewDidLoad() {
    KVRBaseViewController::viewDidLoad();
    setTitle(QStringLiteral("找回密码"));

    m_panel = new KVRFieldPanel(this);
    m_userNameTF = m_panel->addRow(QStringLiteral("Sign_icon3"), QStringLiteral("userNameTF"), QStringLiteral("手机号"));
    m_userNameTF->setKeyboardType(KeyboardType::NumberPad);
    m_codeTF = m_panel->addRow(QStringLiteral("Sign_icon1"), QStringLiteral("codeTF"), QStringLiteral("验证码"));
    m_codeTF->setKeyboardType(KeyboardType::NumberPad);
    m_codeBut = m_panel->addCodeButton(13, &m_codeLabel);
    connect(m_codeBut, &Button::clicked, this, [this] { checkCodeAtion(); });

    m_nextBut = makeActionButton(this, QStringLiteral("nextBut"), QStringLiteral("下一步"), Colors::green());
    connect(m_nextBut, &Button::clicked, this, [this] { nextAction(); });

    // Comes after addCodeButton has filled m_codeLabel; made earlier, the countdown would be given
    // null widgets.
    m_timer = new SmsCodeCountdown(&s_count, m_codeBut, m_codeLabel, this);
    layoutSubviews();
}

// A call before viewDidLoad finds no panel and returns. After that the button follows the panel's
// height, so another row moves it down.
void KVRRetrievePwdViewController::layoutSubviews() {
    if (!m_panel)
        return;
    const int w = width();
    m_panel->setGeometry(0, kPanelTop, w, m_panel->panelHeight());
    m_nextBut->setGeometry(10, kPanelTop + m_panel->panelHeight() + 30, w - 20, 38);
}

// Resets the countdown when the reset screen is pushed as well as on the way back.
void KVRRetrievePwdViewController::viewWillDisappear(bool animated) {
    KVRBaseViewController::viewWillDisappear(animated);
    m_timer->reset();
}

void KVRRetrievePwdViewController::timerFireMethod() {
    m_timer->timerFireMethod();
}

// The number must be valid before a request goes out. Any code typed earlier is removed, as a new
// one is about to be sent.
void KVRRetrievePwdViewController::checkCodeAtion() {
    if (!isMobileNumber(m_userNameTF->text())) {
        AlertView::showMessage(QStringLiteral("电话号码格式不正确！"));
        return;
    }
    m_codeTF->clear();
    _loadCheckCode();
}

// Countdown and flag change only if the screen is alive and the code was sent. The answer's
// message is shown regardless.
void KVRRetrievePwdViewController::_loadCheckCode() {
    QPointer<KVRRetrievePwdViewController> self = this;
    sendCheckCode(m_userNameTF->text(), false, [self](bool ok, const Answer& answer) {
        if (self && isCodeSent(ok, answer)) {
            self->m_timer->start();
            self->m_onGetCode = true;
        }
        toastAnswerMessage(ok, answer);
    });
}

// Tests number, code request and code in that order and shows only the first problem. The code is
// judged by its integer value, so an entry that yields 0 counts as missing.
void KVRRetrievePwdViewController::nextAction() {
    QString problem;
    if (!isMobileNumber(m_userNameTF->text()))
        problem = QStringLiteral("电话号码格式不正确！");
    else if (!m_onGetCode)
        problem = QStringLiteral("请先获取验证码");
    else if (DataService::integerValue(m_codeTF->text()) == 0)
        problem = QStringLiteral("请输入手机验证码");
    if (!problem.isEmpty()) {
        AlertView::showMessage(problem);
        return;
    }
    checkCode();
}

// Sends command 10008 with the device code, as the device-binding screen does. Number and code are
// captured by value, so the reset screen receives the very pair the server accepted, whatever the
// fields hold by then.
void KVRRetrievePwdViewController::checkCode() {
    const QString phone = m_userNameTF->text();
    const QString code = m_codeTF->text();
    const Params params{{QStringLiteral("cmd"), QStringLiteral("10008")},
                        {QStringLiteral("mobile"), phone},
                        {QStringLiteral("code"), code},
                        {QStringLiteral("deviceCode"), Device::deviceCode()}};
    QPointer<KVRRetrievePwdViewController> self = this;
    DataService::requestData(DataService::urlFor(DataService::ServicePath), params,
                             [self, phone, code](bool ok, const Answer& answer) {
                                 if (!ok) {
                                     // A refused code keeps the member here with the server's
                                     // message; m_onGetCode stays set, so the code can be
                                     // corrected without a new SMS.
                                     DataService::alertMessage(answer.value(QStringLiteral("msg")));
                                     return;
                                 }
                                 if (!self || !self->navigationController())
                                     return;
                                 auto* reset = new KVRResetPwdViewController;
                                 // Both values are set before the push, so the reset screen has
                                 // them when it is shown.
                                 reset->setPhoneNO(phone);
                                 reset->setCodeStr(code);
                                 self->navigationController()->pushViewController(reset, true);
                             });
}

} // namespace kvr
