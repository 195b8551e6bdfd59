/*
 * Binds a member's account to this device: a phone number is settled, an SMS code is requested,
 * and the code is sent with the device code to the server. Control runs from checkCodeAtion to
 * _loadCheckCode for the SMS, then from nextAction to _resetDevice for the binding. The delegate's
 * userSession is shared state here: an empty map marks the open screen, and it is cleared before
 * each request and on the way back. Answers may arrive after the screen has gone, so the callbacks
 * hold it through a QPointer.
 */
#include "app/KVRDeviceViewController.h"

#include "app/AppDelegate.h"
#include "app/DataService.h"
#include "app/KVRAccountSupport.h"
#include "platform/AlertView.h"
#include "platform/Device.h"
#include "platform/NavigationController.h"
#include "platform/Widgets.h"

#include <QLabel>

namespace kvr {

// A static counter, so it belongs to the class and not to one screen. It starts at the full number
// of steps, and SmsCodeCountdown works on it through a pointer.
int KVRDeviceViewController::s_count = SmsCodeCountdown::Steps;

namespace {
constexpr int kPanelTop = 18;
}

KVRDeviceViewController::KVRDeviceViewController(QWidget* parent) : KVRBaseViewController(parent) {
    setObjectName(QStringLiteral("KVRDeviceViewController"));
}

// The kvr:: prefix is needed: without it the name would find this member again and recurse without
// end.
bool KVRDeviceViewController::isMobileNumber(const QString& text) {
    return kvr::isMobileNumber(text);
}

void KVRDeviceViewController::viewDidLoad() {
    KVRBaseViewController::viewDidLoad();
    setTitle(QStringLiteral("绑定新设备"));
    // No member is logged in here; the empty session tells the rest of the
    // application that this screen is open.
    AppDelegate::shared()->userSession = QVariantMap();

    m_panel = new KVRFieldPanel(this);
    // A valid preset number is shown and its field locked, because checkCodeAtion will then use
    // m_phoneNO and not the field. Otherwise the member types the number.
    const bool known = isMobileNumber(m_phoneNO);
    m_userNameTF = m_panel->addRow(QStringLiteral("Sign_icon3"), QStringLiteral("userNameTF"),
                                   known ? m_phoneNO : QStringLiteral("手机号"));
    m_userNameTF->setKeyboardType(KeyboardType::NumberPad);
    m_userNameTF->setUserInteractionEnabled(!known);
    m_codeTF = m_panel->addRow(QStringLiteral("Sign_icon1"), QStringLiteral("codeTF"), QStringLiteral("验证码"));
    m_codeTF->setKeyboardType(KeyboardType::NumberPad);
    m_codeBut = m_panel->addCodeButton(14, &m_codeLabel);
    connect(m_codeBut, &Button::clicked, this, [this] { checkCodeAtion(); });

    m_nextBut = makeActionButton(this, QStringLiteral("nextBut"), QStringLiteral("确定"), Colors::green());
    connect(m_nextBut, &Button::clicked, this, [this] { nextAction(); });

    // Made after addCodeButton, which supplies both the button and the label that the countdown is
    // given.
    m_timer = new SmsCodeCountdown(&s_count, m_codeBut, m_codeLabel, this);
    layoutSubviews();
}

// Does nothing until viewDidLoad has made the panel. The button keeps 10 pixels free on each side,
// so a width of 320 gives it 300.
void KVRDeviceViewController::layoutSubviews() {
    if (!m_panel)
        return;
    const int w = width();
    m_panel->setGeometry(0, kPanelTop, w, m_panel->panelHeight());
    m_nextBut->setGeometry(10, kPanelTop + m_panel->panelHeight() + 30, w - 20, 38);
}

void KVRDeviceViewController::viewWillDisappear(bool animated) {
    KVRBaseViewController::viewWillDisappear(animated);
    m_timer->reset();
}

void KVRDeviceViewController::timerFireMethod() {
    m_timer->timerFireMethod();
}

// Settles the number before asking for a code. A valid m_phoneNO is used as it stands; otherwise
// the field must hold a valid one, or nothing is sent.
void KVRDeviceViewController::checkCodeAtion() {
    if (!isMobileNumber(m_phoneNO)) {
        if (isMobileNumber(m_userNameTF->text())) {
            m_phoneNO = m_userNameTF->text();
        } else {
            AlertView::showMessage(QStringLiteral("电话号码格式不正确！"));
            m_codeBut->setEnabled(true);
            return;
        }
    }
    m_codeTF->clear();
    // The empty session is dropped for the length of the request; the callback in _loadCheckCode
    // puts it back.
    AppDelegate::shared()->userSession.reset();
    _loadCheckCode();
}

// The countdown starts only if the screen still exists and the code was really sent. The toast
// needs no screen, so it is outside that test.
void KVRDeviceViewController::_loadCheckCode() {
    QPointer<KVRDeviceViewController> self = this;
    sendCheckCode(m_phoneNO, false, [self](bool ok, const Answer& answer) {
        if (self && isCodeSent(ok, answer))
            self->m_timer->start();
        toastAnswerMessage(ok, answer);
        // Back to the empty session only while this screen is still open, and
        // never over a real session that a login made in the meantime.
        AppDelegate* app = AppDelegate::shared();
        if (self && !app->userSession)
            app->userSession = QVariantMap();
    });
}

void KVRDeviceViewController::nextAction() {
    if (m_codeTF->text().isEmpty()) {
        AlertView::showMessage(QStringLiteral("请输入验证码！"));
        return;
    }
    _resetDevice();
}

// Sends command 10008 with number, code and device code, the same four fields that
// KVRRetrievePwdViewController::checkCode sends.
void KVRDeviceViewController::_resetDevice() {
    AppDelegate::shared()->userSession.reset();
    const Params params{{QStringLiteral("cmd"), QStringLiteral("10008")},
                        {QStringLiteral("mobile"), m_phoneNO},
                        {QStringLiteral("code"), m_codeTF->text()},
                        {QStringLiteral("deviceCode"), Device::deviceCode()}};
    QPointer<KVRDeviceViewController> self = this;
    DataService::requestData(DataService::urlFor(DataService::ServicePath), params, [self](bool ok, const Answer& answer) {
        // Success returns to the bottom of the stack, which is the login screen when the delegate
        // opened this one. On failure the screen stays and the toast carries the answer.
        if (ok && self) {
            self->m_codeBut->setEnabled(false);
            if (NavigationController* nav = self->navigationController())
                nav->popToRootViewController(true);
        }
        toastAnswerMessage(ok, answer);
    });
}

// Clears the session before leaving, so the empty map that marks this screen as open does not
// outlive it.
void KVRDeviceViewController::backAction() {
    AppDelegate::shared()->userSession.reset();
    KVRBaseViewController::backAction();
}

} // namespace kvr
