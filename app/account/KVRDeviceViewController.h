#pragma once
#include "app/account/KVRSmsCodeViewController.h"

#include <functional>

namespace kvr {

class AlertView;

// Moves the member's account to this device by SMS code. It works without a
// member session and keeps the delegate's session in step itself.
class KVRDeviceViewController : public KVRSmsCodeViewController {
    Q_OBJECT
public:
    explicit KVRDeviceViewController(QWidget* parent = nullptr);
    void setPhoneNO(const QString& phone) { m_phoneNO = phone; }
    QString phoneNO() const { return m_phoneNO; }

    static int countdownCounter() { return s_count; }

    // The alert after a login refused on this device: the server's message
    // with "取消" and "确定"; only "确定" runs onConfirm.
    static AlertView* showBindingAlert(const QString& msg, std::function<void()> onConfirm = {});

    void checkCodeAtion();
    void nextAction();
    void backAction() override;

protected:
    void viewDidLoad() override;
    void codeAnswered() override;

private:
    void _loadCheckCode();
    void _resetDevice();

    static int s_count;
    QString m_phoneNO;
};

} // namespace kvr
