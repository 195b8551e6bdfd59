// Temporary stand-ins until the account screens land; delete then.
#include "app/KVRPhoneNORegisterViewController.h"
#include "app/KVRUserInfoViewController.h"
#include "app/KVRUpLoadViewController.h"
#include "app/KVRRetrievePwdViewController.h"
#include "app/KVRResetPwdViewController.h"
#include "app/KVRDeviceViewController.h"
#include "app/KVRSetUpLoadViewController.h"
#include "app/KVREditPasswdViewController.h"
namespace kvr {
// Each constructor here only passes its parent widget to the base class and builds nothing else.
// They are defined out of line, so code that creates these controllers links against this file. A
// constructor may have only one such definition in the program, so a class that gets its own must
// lose its line here.
KVRPhoneNORegisterViewController::KVRPhoneNORegisterViewController(QWidget* p) : KVRBaseViewController(p) {}
KVRUserInfoViewController::KVRUserInfoViewController(QWidget* p) : KVRBaseViewController(p) {}
KVRUpLoadViewController::KVRUpLoadViewController(QWidget* p) : KVRBaseViewController(p) {}
KVRRetrievePwdViewController::KVRRetrievePwdViewController(QWidget* p) : KVRBaseViewController(p) {}
KVRResetPwdViewController::KVRResetPwdViewController(QWidget* p) : KVRBaseViewController(p) {}
KVRDeviceViewController::KVRDeviceViewController(QWidget* p) : KVRBaseViewController(p) {}
// This and the next class name another base than the six above, as an initialiser must name the
// direct base.
KVRSetUpLoadViewController::KVRSetUpLoadViewController(QWidget* p) : KVRMyBaseViewController(p) {}
KVREditPasswdViewController::KVREditPasswdViewController(QWidget* p) : KVRMyBaseViewController(p) {}
}
