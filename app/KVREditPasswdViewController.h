/*
 * Declares a screen on KVRMyBaseViewController that adds only a constructor.
 */
#pragma once
#include "app/KVRBaseViewController.h"

namespace kvr {

class KVREditPasswdViewController : public KVRMyBaseViewController {
    Q_OBJECT
public:
    explicit KVREditPasswdViewController(QWidget* parent = nullptr);
};

} // namespace kvr
