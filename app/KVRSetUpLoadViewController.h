/*
 * Provides a screen type on top of KVRMyBaseViewController that declares only its constructor.
 */
#pragma once
#include "app/KVRBaseViewController.h"

namespace kvr {

class KVRSetUpLoadViewController : public KVRMyBaseViewController {
    Q_OBJECT
public:
    explicit KVRSetUpLoadViewController(QWidget* parent = nullptr);
};

} // namespace kvr
