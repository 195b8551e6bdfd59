#include "map/KVRMainViewController.h"

namespace kvr {

KVRMainViewController::KVRMainViewController(QWidget* parent) : KVRBaseViewController(parent) {
    setObjectName(QStringLiteral("KVRMainViewController"));
}

void KVRMainViewController::viewDidLoad() {
    KVRBaseViewController::viewDidLoad();
    setTitle(QStringLiteral("找车"));
}

} // namespace kvr
