#pragma once
#include "app/account/KVRSmsCodeViewController.h"

namespace kvr {

// Registration, step one: phone number, SMS code and password.
class KVRPhoneNORegisterViewController : public KVRSmsCodeViewController {
    Q_OBJECT
public:
    explicit KVRPhoneNORegisterViewController(QWidget* parent = nullptr);

    TextField* pwdTF() const { return m_pwdTF; }
    // The class's countdown counter: one for every screen of this kind.
    static int countdownCounter() { return s_count; }

    void checkCodeAtion();
    void submitAction();

protected:
    void viewDidLoad() override;

private:
    void _loadCheckCode();
    void _loadData();

    static int s_count;
    TextField* m_pwdTF = nullptr;
};

} // namespace kvr
