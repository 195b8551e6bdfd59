#pragma once
#include "app/core/KVRBaseViewController.h"

namespace kvr {

// The map home, root of the first tab.
class KVRMainViewController : public KVRBaseViewController {
    Q_OBJECT
public:
    explicit KVRMainViewController(QWidget* parent = nullptr);

protected:
    void viewDidLoad() override;
};

} // namespace kvr
