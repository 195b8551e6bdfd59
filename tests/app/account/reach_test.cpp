// Every control a member can use on the account screens takes a tap: at its
// centre and at both ends, nothing (a sibling, a line, the swipe-back edge)
// lies on top of it.
#include <gtest/gtest.h>

#include <QAbstractButton>

#include "AccountScreens.h"
#include "app/account/KVRDeviceViewController.h"
#include "app/account/KVREditPasswdViewController.h"
#include "app/account/KVRPhoneNORegisterViewController.h"
#include "app/account/KVRResetPwdViewController.h"
#include "app/account/KVRRetrievePwdViewController.h"
#include "app/account/KVRSetUpLoadViewController.h"
#include "app/account/KVRUpLoadViewController.h"
#include "app/account/KVRUserInfoViewController.h"

using namespace kvr;
using namespace kvr::test;

namespace {

class ReachTest : public AccountScreenTest {
protected:
    ViewController* open(const QString& name) {
        if (name == "login") {
            auto* login = new KVRLoginViewController;
            window()->setRootViewController(new NavigationController(login));
            return login;
        }
        if (name == "password change") {
            auto* s = new KVREditPasswdViewController;
            nav = new NavigationController(new KVRBaseViewController);
            window()->setRootViewController(nav);
            nav->pushViewController(s, false);
            return s;
        }
        if (name == "registration")
            return pushOnLoginStack(new KVRPhoneNORegisterViewController);
        if (name == "user name")
            return pushOnLoginStack(new KVRUserInfoViewController);
        if (name == "identity photos")
            return pushOnLoginStack(new KVRUpLoadViewController);
        if (name == "identity photos from the profile")
            return pushOnLoginStack(new KVRSetUpLoadViewController);
        if (name == "device binding, number typed")
            return pushOnLoginStack(new KVRDeviceViewController);
        if (name == "password retrieval")
            return pushOnLoginStack(new KVRRetrievePwdViewController);
        if (name == "password reset")
            return pushOnLoginStack(new KVRResetPwdViewController);
        return nullptr;
    }
};

TEST_F(ReachTest, EveryControlOfEveryAccountScreenTakesATapAtItsCentreAndEnds) {
    for (const char* name : {"login", "registration", "user name", "identity photos",
                             "identity photos from the profile", "device binding, number typed",
                             "password retrieval", "password reset", "password change"}) {
        SCOPED_TRACE(name);
        ViewController* s = open(name);
        ASSERT_TRUE(s);
        processEvents(10);
        int controls = 0;
        for (QWidget* w : s->findChildren<QWidget*>()) {
            const bool control = qobject_cast<QAbstractButton*>(w) || qobject_cast<QLineEdit*>(w);
            if (!control || !w->isVisibleTo(window()) || w->testAttribute(Qt::WA_TransparentForMouseEvents))
                continue;
            ++controls;
            const int y = w->height() / 2;
            for (const QPoint& p : {w->rect().center(), QPoint(1, y), QPoint(w->width() - 2, y)}) {
                QWidget* hit = widgetHitAt(w, p);
                EXPECT_TRUE(hit == w || w->isAncestorOf(hit))
                    << qPrintable(w->objectName()) << " at (" << p.x() << ", " << p.y() << ") is covered by "
                    << (hit ? qPrintable(hit->metaObject()->className() + QStringLiteral(" ") + hit->objectName())
                            : "nothing");
            }
        }
        EXPECT_GT(controls, 1);
    }
}

}  // namespace
