// Every control a member can use on the account screens takes a tap: at its
// centre and at both ends, nothing (a sibling, a line, the swipe-back edge)
// lies on top of it.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <functional>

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

// Opens each account screen from a table of factories and checks that three points on each visible
// button and text field reach that control and not something lying over it. An entry pairs a trace
// name with a function that builds the screen and puts it on the window, so a screen is created
// only when its own turn comes.
class ReachTest : public AccountScreenTest {
protected:
    struct Screen {
        const char* name;
        std::function<ViewController*()> open;
    };
    // Most entries go on the login stack through pushed. Login is itself the root of its stack,
    // and the password change sits on a plain base screen, so these two build their own. The
    // entries that capture this must not outlive the fixture.
    QList<Screen> screens() {
        auto pushed = [this](ViewController* vc) { return pushOnLoginStack(vc); };
        return {
            {"login",
             [] {
                 auto* login = new KVRLoginViewController;
                 window()->setRootViewController(new NavigationController(login));
                 return login;
             }},
            {"registration", [=] { return pushed(new KVRPhoneNORegisterViewController); }},
            {"user name", [=] { return pushed(new KVRUserInfoViewController); }},
            {"identity photos", [=] { return pushed(new KVRUpLoadViewController); }},
            {"identity photos from the profile", [=] { return pushed(new KVRSetUpLoadViewController); }},
            {"device binding, number typed", [=] { return pushed(new KVRDeviceViewController); }},
            {"password retrieval", [=] { return pushed(new KVRRetrievePwdViewController); }},
            {"password reset", [=] { return pushed(new KVRResetPwdViewController); }},
            {"password change",
             [this] {
                 auto* s = new KVREditPasswdViewController;
                 nav = new NavigationController(new KVRBaseViewController);
                 window()->setRootViewController(nav);
                 nav->pushViewController(s, false);
                 return s;
             }},
        };
    }
};

TEST_F(ReachTest, EveryControlOfEveryAccountScreenTakesATapAtItsCentreAndEnds) {
    for (const Screen& screen : screens()) {
        SCOPED_TRACE(screen.name);
        ViewController* s = screen.open();
        processEvents(10);
        int controls = 0;
        for (QWidget* w : s->findChildren<QWidget*>()) {
            const bool control = qobject_cast<QAbstractButton*>(w) || qobject_cast<QLineEdit*>(w);
            if (!control || !w->isVisibleTo(window()) || w->testAttribute(Qt::WA_TransparentForMouseEvents))
                continue;
            ++controls;
            const int y = w->height() / 2;
            // The ends lie one pixel inside the edge: a control 100 wide and 40 high is probed at
            // (49, 19), (1, 20) and (98, 20).
            for (const QPoint& p : {w->rect().center(), QPoint(1, y), QPoint(w->width() - 2, y)}) {
                QWidget* hit = widgetHitAt(w, p);
                // A child may take the hit, since it is part of the control. A null hit fails both
                // tests, as isAncestorOf is false for null, and is reported as nothing.
                EXPECT_TRUE(hit == w || w->isAncestorOf(hit))
                    << qPrintable(w->objectName()) << " at (" << p.x() << ", " << p.y() << ") is covered by "
                    << (hit ? qPrintable(hit->metaObject()->className() + QStringLiteral(" ") + hit->objectName())
                            : "nothing");
            }
        }
        // A screen whose controls were not found would otherwise pass with nothing probed.
        EXPECT_GT(controls, 1);
    }
}

} // namespace
