#include "member/KVRSettingViewController.h"

namespace kvr {

KVRSettingViewController::KVRSettingViewController(QWidget* parent) : KVRMyBaseViewController(parent) {
    setObjectName(QStringLiteral("KVRSettingViewController"));
}

} // namespace kvr
