// "Became active" on a desktop: the key window coming back from minimised or
// hidden, or the session being unlocked; never a mere change of focus.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QSignalSpy>

#include "Ui.h"
#include "platform/Application.h"

using namespace kvr;
using namespace kvr::test;

namespace {

// The desktop's screen saver (its lock screen) going on or off. Sent to this
// program's connection only: test programs running at once share one bus, and
// a broadcast would bring every other one's window "back".
void screenSaver(const char* iface, bool on) {
    // A second connection under its own name, so that the signal really travels over the bus. It
    // is addressed to the unique name of the program's usual session connection.
    QDBusConnection desktop = QDBusConnection::connectToBus(QDBusConnection::SessionBus, "screen-saver");
    ASSERT_TRUE(desktop.isConnected());
    // The object path is made from the interface name: "org.freedesktop.ScreenSaver" becomes
    // "/org/freedesktop/ScreenSaver".
    QDBusMessage m = QDBusMessage::createTargetedSignal(
        QDBusConnection::sessionBus().baseService(),
        QStringLiteral("/%1").arg(QString::fromLatin1(iface).replace('.', '/')), iface, "ActiveChanged");
    m << on;
    ASSERT_TRUE(desktop.send(m));
    // Delivery takes a moment, and the event loop has to run for it to arrive. Waiting here also
    // keeps an "on" and the "off" after it apart.
    processEvents(200);
}

// One row of the table: the steps done to the active window and the exact number of signals they
// must cause.
struct ActiveCase {
    const char* what;
    std::function<void(Window*)> steps;
    int fires;
};

void PrintTo(const ActiveCase& c, std::ostream* os) {
    *os << c.what;
}

class BecameActive : public testing::TestWithParam<ActiveCase> {};

TEST_P(BecameActive, FiresOnceForEachReturnOfTheWindow) {
    Window* w = window();
    // The window must be active before the spy starts and the steps begin, so that its first
    // activation is not counted among them.
    ASSERT_TRUE(waitUntil([&] { return QApplication::activeWindow() == w; }));
    QSignalSpy active(Application::shared(), &Application::didBecomeActive);
    GetParam().steps(w);
    // Gives a late or doubled signal the time to arrive, since the count has to match exactly and
    // not just be reached.
    processEvents(200);
    EXPECT_EQ(active.count(), GetParam().fires);
}

// What counts is the return, not the number of calls: minimising twice and restoring twice is one
// return, because the second call of each finds nothing to change. Hiding a window that is already
// minimised likewise makes one absence with one return.
INSTANTIATE_TEST_SUITE_P(
    Table, BecameActive,
    testing::Values(ActiveCase{"focus away and back", [](Window* w) { ASSERT_TRUE(focusAwayAndBack(w)); }, 0},
                    ActiveCase{"focus away and back twice",
                               [](Window* w) {
                                   ASSERT_TRUE(focusAwayAndBack(w));
                                   ASSERT_TRUE(focusAwayAndBack(w));
                               },
                               0},
                    ActiveCase{"minimised only", [](Window* w) { w->showMinimized(); }, 0},
                    ActiveCase{"restored from minimised",
                               [](Window* w) {
                                   w->showMinimized();
                                   processEvents(50);
                                   w->showNormal();
                               },
                               1},
                    ActiveCase{"minimised twice, restored twice",
                               [](Window* w) {
                                   w->showMinimized();
                                   w->showMinimized();
                                   processEvents(50);
                                   w->showNormal();
                                   processEvents(50);
                                   w->showNormal();
                               },
                               1},
                    ActiveCase{"hidden and shown",
                               [](Window* w) {
                                   w->hide();
                                   processEvents(50);
                                   w->show();
                               },
                               1},
                    ActiveCase{"minimised, hidden, shown again",
                               [](Window* w) {
                                   w->showMinimized();
                                   w->hide();
                                   processEvents(50);
                                   w->showNormal();
                               },
                               1},
                    ActiveCase{"two returns",
                               [](Window* w) {
                                   // Hidden and shown with no event handling in between still
                                   // counts as the first of the two returns.
                                   w->hide();
                                   w->show();
                                   processEvents(50);
                                   w->showMinimized();
                                   processEvents(50);
                                   w->showNormal();
                               },
                               2},
                    ActiveCase{"session unlocked",
                               [](Window*) {
                                   // The signal belongs to the "off" that follows an "on". An
                                   // "off" alone, as in a later row, brings nothing.
                                   screenSaver("org.freedesktop.ScreenSaver", true);
                                   screenSaver("org.freedesktop.ScreenSaver", false);
                               },
                               1},
                    ActiveCase{"session unlocked, the other name",
                               [](Window*) {
                                   screenSaver("org.gnome.ScreenSaver", true);
                                   screenSaver("org.gnome.ScreenSaver", false);
                               },
                               1},
                    ActiveCase{"screen saver off without having been on",
                               [](Window*) { screenSaver("org.freedesktop.ScreenSaver", false); }, 0},
                    ActiveCase{"unlocked while minimised, then restored",
                               [](Window* w) {
                                   // The unlock and the restoring fall together here and must give
                                   // one signal, not one for each.
                                   w->showMinimized();
                                   screenSaver("org.freedesktop.ScreenSaver", true);
                                   screenSaver("org.freedesktop.ScreenSaver", false);
                                   w->showNormal();
                               },
                               1}));

TEST(BecameActiveWindow, FollowsOnlyTheKeyWindowAndNotItsFirstShowing) {
    QSignalSpy active(Application::shared(), &Application::didBecomeActive);
    // Two windows become the key window one after the other, each set before it is first shown.
    // Neither first showing is a return, so the count is still 0 when both are up.
    Window old;
    Application::shared()->setKeyWindow(&old);
    old.makeKeyAndVisible();
    auto* w = new Window;
    Application::shared()->setKeyWindow(w);
    w->makeKeyAndVisible();
    processEvents(100);
    EXPECT_EQ(active.count(), 0);
    // This window has lost the key role to the second one, so its going and coming back must not
    // be reported.
    old.hide();
    processEvents(50);
    old.show();
    processEvents(100);
    EXPECT_EQ(active.count(), 0);
    // The same steps on the present key window do count, which shows that the silence above came
    // from the window and not from the steps.
    w->hide();
    processEvents(50);
    w->show();
    EXPECT_TRUE(waitUntil([&] { return active.count() == 1; }));
}

} // namespace
