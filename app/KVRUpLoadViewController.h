/*
 * Provides a screen type on top of KVRBaseViewController that declares only its constructor.
 */
#pragma once
#include "app/KVRBaseViewController.h"

namespace kvr {

class KVRUpLoadViewController : public KVRBaseViewController {
    Q_OBJECT
public:
    explicit KVRUpLoadViewController(QWidget* parent = nullptr);
};

} // namespace kvr
