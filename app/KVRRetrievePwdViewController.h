/*
 * Declares the screen that checks a phone number by SMS before a password reset. Its public part
 * gives access to the widgets and the button handlers; the two server requests are private,
 * because the handlers validate the input first.
 */
#pragma once
#include "app/KVRBaseViewController.h"

class QLabel;

namespace kvr {

class Button;
class KVRFieldPanel;
class SmsCodeCountdown;
class TextField;

// A member who forgot the password proves the phone number by SMS code.
class KVRRetrievePwdViewController : public KVRBaseViewController {
    Q_OBJECT
public:
    explicit KVRRetrievePwdViewController(QWidget* parent = nullptr);

    TextField* userNameTF() const { return m_userNameTF; }
    TextField* codeTF() const { return m_codeTF; }
    Button* codeBut() const { return m_codeBut; }
    QLabel* codeLabel() const { return m_codeLabel; }
    // Turns true after the first code sent from this screen and stays so; nextAction depends on
    // it.
    bool onGetCode() const { return m_onGetCode; }
    static int countdownCounter() { return s_count; }

    void checkCodeAtion();
    void nextAction();
    void timerFireMethod();
    static bool isMobileNumber(const QString& text);

protected:
    void viewDidLoad() override;
    void viewWillDisappear(bool animated) override;
    void layoutSubviews() override;

private:
    void _loadCheckCode();
    // Expects input that nextAction has checked; it sends the fields without testing them again.
    void checkCode();

    // Outlives the single screen, as the countdown counts in this static.
    static int s_count;
    // Null until viewDidLoad, like the widgets below; layoutSubviews relies on that.
    KVRFieldPanel* m_panel = nullptr;
    TextField* m_userNameTF = nullptr;
    TextField* m_codeTF = nullptr;
    Button* m_codeBut = nullptr;
    QLabel* m_codeLabel = nullptr;
    Button* m_nextBut = nullptr;
    SmsCodeCountdown* m_timer = nullptr;
    bool m_onGetCode = false;
};

} // namespace kvr
