#pragma once
#include "app/core/KVRBaseViewController.h"

class QAbstractButton;

namespace kvr {

class Button;

// The Me tab, root of the fourth tab.
class KVRMySettingViewController : public KVRMyBaseViewController {
    Q_OBJECT
public:
    explicit KVRMySettingViewController(QWidget* parent = nullptr);
    // The member's avatar; the profile puts a new head photo on it.
    QAbstractButton* topBut() const;

private:
    Button* m_topBut = nullptr;
};

} // namespace kvr
