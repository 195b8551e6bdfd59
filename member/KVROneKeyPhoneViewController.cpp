#include "member/KVROneKeyPhoneViewController.h"

namespace kvr {

KVROneKeyPhoneViewController::KVROneKeyPhoneViewController(QWidget* parent) : KVRBaseViewController(parent) {
    setObjectName(QStringLiteral("KVROneKeyPhoneViewController"));
}

void KVROneKeyPhoneViewController::viewDidLoad() {
    KVRBaseViewController::viewDidLoad();
    setTitle(QStringLiteral("服务"));
}

} // namespace kvr
