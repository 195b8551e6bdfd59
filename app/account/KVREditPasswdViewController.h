/*
 * Offers the password form's three input fields and submitAction, the entry point that checks them
 * before _loadResetPassword sends the request.
 */
#pragma once
#include "app/core/KVRBaseViewController.h"

namespace kvr {

class Button;
class TextField;

// A logged-in member changes the password and is logged out afterwards.
class KVREditPasswdViewController : public KVRMyBaseViewController {
    Q_OBJECT
public:
    explicit KVREditPasswdViewController(QWidget* parent = nullptr);

    TextField* pwdTF() const { return m_pwdTF; }
    TextField* newPwdTF() const { return m_newPwdTF; }
    TextField* newPwdTF2() const { return m_newPwdTF2; }

    void submitAction();

protected:
    void viewDidLoad() override;
    void layoutSubviews() override;

private:
    void _loadResetPassword();

    // These pointers are null until viewDidLoad; Qt parents own the widgets, so nothing here
    // deletes them.
    TextField* m_pwdTF = nullptr;
    TextField* m_newPwdTF = nullptr;
    TextField* m_newPwdTF2 = nullptr;
    QWidget* m_rows[3] = {};
    Button* m_submitBut = nullptr;
};

} // namespace kvr
