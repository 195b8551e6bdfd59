#include "app/account/KVRMyInfoViewController.h"

namespace kvr {

KVRMyInfoViewController::KVRMyInfoViewController(QWidget* parent) : KVRMyBaseViewController(parent) {
    setObjectName(QStringLiteral("KVRMyInfoViewController"));
}

} // namespace kvr
