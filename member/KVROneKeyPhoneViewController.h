#pragma once
#include "app/core/KVRBaseViewController.h"

namespace kvr {

// The service phones, root of the second tab.
class KVROneKeyPhoneViewController : public KVRBaseViewController {
    Q_OBJECT
public:
    explicit KVROneKeyPhoneViewController(QWidget* parent = nullptr);

protected:
    void viewDidLoad() override;
};

} // namespace kvr
