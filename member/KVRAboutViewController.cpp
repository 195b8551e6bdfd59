#include "member/KVRAboutViewController.h"

namespace kvr {

KVRAboutViewController::KVRAboutViewController(QWidget* parent) : KVRMyBaseViewController(parent) {
    setObjectName(QStringLiteral("KVRAboutViewController"));
}

} // namespace kvr
