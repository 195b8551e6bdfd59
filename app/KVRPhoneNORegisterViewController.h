/*
 * Declares the first registration screen: accessors for its widgets and state, the handlers behind
 * its two buttons, and the private requests they lead to. viewDidLoad creates the widgets, so the
 * pointers are null before it.
 */
#pragma once
#include "app/KVRBaseViewController.h"

class QLabel;

namespace kvr {

class Button;
class KVRFieldPanel;
class SmsCodeCountdown;
class TextField;

// Registration, step one: phone number, SMS code and password.
class KVRPhoneNORegisterViewController : public KVRBaseViewController {
    Q_OBJECT
public:
    explicit KVRPhoneNORegisterViewController(QWidget* parent = nullptr);

    TextField* userNameTF() const { return m_userNameTF; }
    TextField* codeTF() const { return m_codeTF; }
    TextField* pwdTF() const { return m_pwdTF; }
    Button* codeBut() const { return m_codeBut; }
    QLabel* codeLabel() const { return m_codeLabel; }
    // True once a code was sent from this screen; submitAction refuses to register before that.
    bool onGetCode() const { return m_onGetCode; }
    // The class's countdown counter: one for every screen of this kind.
    static int countdownCounter() { return s_count; }

    void checkCodeAtion();
    // Checks the form and shows the first problem; only a form without one reaches _loadData.
    void submitAction();
    void timerFireMethod();
    static bool isMobileNumber(const QString& text);

protected:
    void viewDidLoad() override;
    void viewWillDisappear(bool animated) override;
    void layoutSubviews() override;

private:
    void _loadCheckCode();
    void _loadData();

    // The countdown receives the address of this counter, so its value is kept outside any single
    // screen.
    static int s_count;
    // Also the sign for layoutSubviews that the view has been built.
    KVRFieldPanel* m_panel = nullptr;
    TextField* m_userNameTF = nullptr;
    TextField* m_codeTF = nullptr;
    TextField* m_pwdTF = nullptr;
    Button* m_codeBut = nullptr;
    QLabel* m_codeLabel = nullptr;
    Button* m_longinBut = nullptr;
    SmsCodeCountdown* m_timer = nullptr;
    bool m_onGetCode = false;
};

} // namespace kvr
