/*
 * Builds the phone and code rows, lays out the form and runs the SMS request with its countdown
 * for the screens derived from it. A subclass calls addCodeRows first, then addRow for further
 * fields, and addActionButton last. The countdown works on a counter owned by the subclass, and a
 * successful answer both starts it and marks the code as sent.
 */
#include "app/account/KVRSmsCodeViewController.h"

#include "app/account/AccountCommands.h"
#include "app/account/KVRAccountSupport.h"
#include "platform/Widgets.h"

#include <QLabel>

namespace kvr {

namespace {
constexpr int kPanelTop = 18;
}

KVRSmsCodeViewController::KVRSmsCodeViewController(int* countdownCounter, QWidget* parent)
    : KVRBaseViewController(parent), m_counter(countdownCounter) {}

bool KVRSmsCodeViewController::isMobileNumber(const QString& text) {
    // The kvr:: prefix is needed: without it the name would find this member and call itself
    // without end.
    return kvr::isMobileNumber(text);
}

void KVRSmsCodeViewController::addCodeRows(const QString& phonePlaceholder, qreal codeLabelFontSize) {
    m_panel = new KVRFieldPanel(this);
    m_userNameTF = m_panel->addRow(QStringLiteral("Sign_icon3"), QStringLiteral("userNameTF"), phonePlaceholder);
    m_userNameTF->setKeyboardType(KeyboardType::NumberPad);
    m_codeTF = m_panel->addRow(QStringLiteral("Sign_icon1"), QStringLiteral("codeTF"), QStringLiteral("验证码"));
    m_codeTF->setKeyboardType(KeyboardType::NumberPad);
    // Returns the button and fills m_codeLabel through the pointer; the countdown needs both.
    m_codeBut = m_panel->addCodeButton(codeLabelFontSize, &m_codeLabel);
}

TextField* KVRSmsCodeViewController::addRow(const QString& iconName, const QString& fieldName,
                                            const QString& placeholder) {
    return m_panel->addRow(iconName, fieldName, placeholder);
}

Button* KVRSmsCodeViewController::addActionButton(const QString& objectName, const QString& title) {
    m_actionBut = makeActionButton(this, objectName, title, Colors::green());
    // Takes the code button and label as they are now, so addCodeRows must have run before.
    m_timer = new SmsCodeCountdown(m_counter, m_codeBut, m_codeLabel, this);
    layoutSubviews();
    return m_actionBut;
}

void KVRSmsCodeViewController::layoutSubviews() {
    // Layouts that arrive before the form is complete are skipped; addActionButton triggers the
    // first full one.
    if (!m_panel || !m_actionBut)
        return;
    const int w = width();
    m_panel->setGeometry(0, kPanelTop, w, m_panel->panelHeight());
    m_actionBut->setGeometry(10, kPanelTop + m_panel->panelHeight() + 30, w - 20, 38);
}

void KVRSmsCodeViewController::viewWillDisappear(bool animated) {
    KVRBaseViewController::viewWillDisappear(animated);
    // Leaving the screen resets the countdown, which is null if the form was never finished.
    if (m_timer)
        m_timer->reset();
}

void KVRSmsCodeViewController::timerFireMethod() {
    if (m_timer)
        m_timer->timerFireMethod();
}

void KVRSmsCodeViewController::requestCode(const QString& mobile, bool isRegister) {
    DataService::requestData(
        AccountCommands::sendCheckCode(mobile, isRegister), this,
        [](KVRSmsCodeViewController* self, bool ok, const Answer& answer) {
            // The answer is judged along with ok, so a completed request alone does not start the
            // countdown. The flag is not cleared again here: a later failed resend leaves
            // onGetCode true.
            if (AccountCommands::codeSent(ok, answer)) {
                self->m_timer->start();
                self->m_onGetCode = true;
            }
            self->codeAnswered();
        },
        toastAnswerMessage);
}

} // namespace kvr
