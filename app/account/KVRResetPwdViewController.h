/*
 * Declares the screen that takes a phone number and SMS code from its caller and submits them with
 * a newly typed password.
 */
#pragma once
#include "app/core/KVRBaseViewController.h"

namespace kvr {

class Button;
class KVRFieldPanel;
class TextField;

// Sets a new password for a number whose SMS code was just accepted.
class KVRResetPwdViewController : public KVRBaseViewController {
    Q_OBJECT
public:
    explicit KVRResetPwdViewController(QWidget* parent = nullptr);

    // Read when the request is sent, so this and the code must be set before submitAction.
    void setPhoneNO(const QString& phone) { m_phoneNO = phone; }
    QString phoneNO() const { return m_phoneNO; }
    void setCodeStr(const QString& code) { m_codeStr = code; }
    QString codeStr() const { return m_codeStr; }
    TextField* pwdTF() const { return m_pwdTF; }
    TextField* pwdTF2() const { return m_pwdTF2; }

    void submitAction();

protected:
    void viewDidLoad() override;
    void layoutSubviews() override;

private:
    void _loadData();

    QString m_phoneNO;
    QString m_codeStr;
    KVRFieldPanel* m_panel = nullptr;
    // Both fields are null until viewDidLoad builds the form; submitAction uses them unchecked.
    TextField* m_pwdTF = nullptr;
    TextField* m_pwdTF2 = nullptr;
    Button* m_submitBut = nullptr;
};

} // namespace kvr
