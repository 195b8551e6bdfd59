#pragma once
#include "app/KVRBaseViewController.h"

namespace kvr {

class KVRPhoneNORegisterViewController : public KVRBaseViewController {
    Q_OBJECT
public:
    explicit KVRPhoneNORegisterViewController(QWidget* parent = nullptr);
};

} // namespace kvr
