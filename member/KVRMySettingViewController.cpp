#include "member/KVRMySettingViewController.h"

namespace kvr {

KVRMySettingViewController::KVRMySettingViewController(QWidget* parent) : KVRMyBaseViewController(parent) {
    setObjectName(QStringLiteral("KVRMySettingViewController"));
    setTitleLabStr(QStringLiteral("我的"));
    setTitle(QStringLiteral("我的"));
}

} // namespace kvr
