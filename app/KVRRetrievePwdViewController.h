#pragma once
#include "app/KVRBaseViewController.h"

namespace kvr {

class KVRRetrievePwdViewController : public KVRBaseViewController {
    Q_OBJECT
public:
    explicit KVRRetrievePwdViewController(QWidget* parent = nullptr);
};

} // namespace kvr
