#pragma once
#include "app/core/KVRBaseViewController.h"

namespace kvr {

// About the application.
class KVRAboutViewController : public KVRMyBaseViewController {
    Q_OBJECT
public:
    explicit KVRAboutViewController(QWidget* parent = nullptr);

};

} // namespace kvr
