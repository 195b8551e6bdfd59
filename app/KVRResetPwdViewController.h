/*
 * Declares a KVRBaseViewController screen; KVRRetrievePwdViewController pushes it after the code
 * check.
 */
#pragma once
#include "app/KVRBaseViewController.h"

namespace kvr {

class KVRResetPwdViewController : public KVRBaseViewController {
    Q_OBJECT
public:
    explicit KVRResetPwdViewController(QWidget* parent = nullptr);
};

} // namespace kvr
