#pragma once
#include "app/core/KVRBaseViewController.h"
#include "app/core/DataService.h"

class QLabel;

namespace kvr {

class Button;
class KVRFieldPanel;
class SmsCodeCountdown;
class TextField;

// What the screens that send an SMS code share: the phone and code rows with
// the code button, the 60-step resend countdown (its counter belongs to the
// screen class, which hands it in), the action button under the panel, and
// the code request itself.
class KVRSmsCodeViewController : public KVRBaseViewController {
    Q_OBJECT
public:
    TextField* userNameTF() const { return m_userNameTF; }
    TextField* codeTF() const { return m_codeTF; }
    Button* codeBut() const { return m_codeBut; }
    QLabel* codeLabel() const { return m_codeLabel; }
    bool onGetCode() const { return m_onGetCode; }

    void timerFireMethod();
    static bool isMobileNumber(const QString& text);

protected:
    KVRSmsCodeViewController(int* countdownCounter, QWidget* parent);

    // The phone row and the code row with its button; more rows may follow.
    void addCodeRows(const QString& phonePlaceholder, qreal codeLabelFontSize);
    TextField* addRow(const QString& iconName, const QString& fieldName, const QString& placeholder);
    // The action button under the panel; ends building the form.
    Button* addActionButton(const QString& objectName, const QString& title);

    // Asks for an SMS code; a sent code starts the countdown. The answer's
    // message is toasted even after the screen has gone.
    void requestCode(const QString& mobile, bool isRegister);
    // Runs after each answer to requestCode while the screen is open.
    virtual void codeAnswered() {}

    void viewWillDisappear(bool animated) override;
    void layoutSubviews() override;

    TextField* m_userNameTF = nullptr;
    TextField* m_codeTF = nullptr;
    Button* m_codeBut = nullptr;
    QLabel* m_codeLabel = nullptr;

private:
    int* m_counter;
    KVRFieldPanel* m_panel = nullptr;
    Button* m_actionBut = nullptr;
    SmsCodeCountdown* m_timer = nullptr;
    bool m_onGetCode = false;
};

} // namespace kvr
