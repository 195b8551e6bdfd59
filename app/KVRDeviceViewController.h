#pragma once
#include "app/KVRBaseViewController.h"

namespace kvr {

// Moves the member's account to this device by SMS code.
class KVRDeviceViewController : public KVRBaseViewController {
    Q_OBJECT
public:
    explicit KVRDeviceViewController(QWidget* parent = nullptr);
    void setPhoneNO(const QString& phone) { m_phoneNO = phone; }
    QString phoneNO() const { return m_phoneNO; }

private:
    QString m_phoneNO;
};

} // namespace kvr
