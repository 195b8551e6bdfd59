#pragma once
#include "app/account/KVRSmsCodeViewController.h"

namespace kvr {

// Moves the member's account to this device by SMS code. It works without a
// member session and keeps the delegate's session in step itself.
class KVRDeviceViewController : public KVRSmsCodeViewController {
    Q_OBJECT
public:
    explicit KVRDeviceViewController(QWidget* parent = nullptr);
    void setPhoneNO(const QString& phone) { m_phoneNO = phone; }
    QString phoneNO() const { return m_phoneNO; }

    static int countdownCounter() { return s_count; }

    void checkCodeAtion();
    void nextAction();
    void backAction() override;

protected:
    void viewDidLoad() override;

private:
    void _loadCheckCode();
    void _resetDevice();

    static int s_count;
    QString m_phoneNO;
};

} // namespace kvr
