/*
 * Declares the screen that binds an account to this device, with accessors for its widgets and the
 * two actions behind its buttons. The caller hands in the phone number, while the widgets come
 * into being in viewDidLoad.
 */
#pragma once
#include "app/KVRBaseViewController.h"

class QLabel;

namespace kvr {

class Button;
class KVRFieldPanel;
class SmsCodeCountdown;
class TextField;

// Moves the member's account to this device by SMS code. It works without a
// member session and keeps the delegate's session in step itself.
class KVRDeviceViewController : public KVRBaseViewController {
    Q_OBJECT
public:
    explicit KVRDeviceViewController(QWidget* parent = nullptr);
    // Call it before the view loads: viewDidLoad reads the number once to fill and lock the phone
    // field.
    void setPhoneNO(const QString& phone) { m_phoneNO = phone; }
    QString phoneNO() const { return m_phoneNO; }

    TextField* userNameTF() const { return m_userNameTF; }
    TextField* codeTF() const { return m_codeTF; }
    Button* codeBut() const { return m_codeBut; }
    QLabel* codeLabel() const { return m_codeLabel; }
    static int countdownCounter() { return s_count; }

    void checkCodeAtion();
    void nextAction();
    void backAction() override;
    void timerFireMethod();
    static bool isMobileNumber(const QString& text);

protected:
    void viewDidLoad() override;
    void viewWillDisappear(bool animated) override;
    void layoutSubviews() override;

private:
    void _loadCheckCode();
    void _resetDevice();

    // Shared by all instances of the class; the countdown changes it through a pointer.
    static int s_count;
    QString m_phoneNO;
    // Null until viewDidLoad, which is why layoutSubviews tests it first. The other widget
    // pointers are set in the same call.
    KVRFieldPanel* m_panel = nullptr;
    TextField* m_userNameTF = nullptr;
    TextField* m_codeTF = nullptr;
    Button* m_codeBut = nullptr;
    QLabel* m_codeLabel = nullptr;
    Button* m_nextBut = nullptr;
    SmsCodeCountdown* m_timer = nullptr;
};

} // namespace kvr
