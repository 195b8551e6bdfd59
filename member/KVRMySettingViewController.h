#pragma once
#include "app/core/KVRBaseViewController.h"

namespace kvr {

// The Me tab, root of the fourth tab.
class KVRMySettingViewController : public KVRMyBaseViewController {
    Q_OBJECT
public:
    explicit KVRMySettingViewController(QWidget* parent = nullptr);
};

} // namespace kvr
