/*
 * Provides a screen type derived from KVRBaseViewController, with a constructor as its only
 * declaration.
 */
#pragma once
#include "app/KVRBaseViewController.h"

namespace kvr {

class KVRUserInfoViewController : public KVRBaseViewController {
    Q_OBJECT
public:
    explicit KVRUserInfoViewController(QWidget* parent = nullptr);
};

} // namespace kvr
