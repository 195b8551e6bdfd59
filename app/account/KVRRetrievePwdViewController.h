#pragma once
#include "app/account/KVRSmsCodeViewController.h"

namespace kvr {

// A member who forgot the password proves the phone number by SMS code.
class KVRRetrievePwdViewController : public KVRSmsCodeViewController {
    Q_OBJECT
public:
    explicit KVRRetrievePwdViewController(QWidget* parent = nullptr);

    static int countdownCounter() { return s_count; }

    void checkCodeAtion();
    void nextAction();

protected:
    void viewDidLoad() override;

private:
    void _loadCheckCode();
    void checkCode();

    static int s_count;
};

} // namespace kvr
