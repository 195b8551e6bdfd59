#pragma once
#include "app/core/KVRBaseViewController.h"
#include "app/core/KVRUserModel.h"
#include <memory>

namespace kvr {

// The member's profile, opened from the Me tab's avatar.
class KVRMyInfoViewController : public KVRMyBaseViewController {
    Q_OBJECT
public:
    explicit KVRMyInfoViewController(QWidget* parent = nullptr);
    void setMyInfo(const std::shared_ptr<KVRUserModel>& myInfo) { m_myInfo = myInfo; }

private:
    std::shared_ptr<KVRUserModel> m_myInfo;
};

} // namespace kvr
