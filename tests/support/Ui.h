// Driving real screens in tests: finding widgets, clicking, typing, bounded
// waiting while the event loop runs, and what toasts and alerts showed.
#pragma once

#include <QLineEdit>
#include <QPointer>
#include <QStringList>
#include <QWidget>
#include <functional>

#include "platform/AlertView.h"
#include "platform/Window.h"

namespace kvr::test {

// The window every screen test shows its screens in (the key window).
Window* window();

// Widgets below root (default: the key window) that are visible.
template <class T = QWidget>
T* byName(const QString& objectName, QWidget* root = nullptr) {
    QWidget* r = root ? root : static_cast<QWidget*>(window());
    for (T* w : r->findChildren<T*>(objectName))
        if (w->isVisibleTo(r) || !r->isVisible())
            return w;
    return r->findChild<T*>(objectName);
}
// The visible widget showing this text: a label, a button title, a field's
// text or placeholder, a bar title.
QWidget* byText(const QString& text, QWidget* root = nullptr);
QStringList visibleTexts(QWidget* root = nullptr);

// Taps like a member: the press goes through the window to whatever widget
// is at the point (w's centre, or `at` in w's coordinates). When another
// widget sits on top of w there, the test fails and nothing is pressed.
// False when the tap did not reach w.
bool click(QWidget* w);
bool click(QWidget* w, const QPoint& at);
// The same tap with the secondary (right) button.
bool rightClick(QWidget* w, const QPoint& at);
// Presses at `from` (hit-tested as a tap), moves in steps to `to` (both in
// w's coordinates) and lets go there. False when the press did not reach w.
bool drag(QWidget* w, const QPoint& from, const QPoint& to, int steps = 8);
// Turns the wheel over w by notches (positive: towards the top).
void wheel(QWidget* w, int notches);
// The widget a tap at that point (in w's coordinates; default its centre)
// would reach, as the window finds it; nullptr when the point is off the window.
QWidget* widgetHitAt(QWidget* w, const QPoint& at);
QWidget* widgetHitAt(QWidget* w);
// Focus by a tap, then keystrokes: type appends at the end, setText replaces.
// Text beyond printable ASCII is committed as an input method would.
void type(QLineEdit* field, const QString& text);
void setText(QLineEdit* field, const QString& text);
// Turns the mouse wheel by `notches` (positive: away from the member) over a point.
void wheel(QWidget* w, const QPoint& at, int notches);
// A touchpad pinch about a point, growing the picture by `factor`, then its end.
void pinch(QWidget* w, const QPoint& at, double factor);

// Another program's window takes the focus from w, then the member clicks
// back into w; false when the focus did not move so.
bool focusAwayAndBack(QWidget* w);

// Runs the event loop until cond holds or timeoutMs passes; true when it held.
bool waitUntil(const std::function<bool()>& cond, int timeoutMs = 5000);
void processEvents(int ms = 0);

// Advances the test clock, running the event loop around each step.
void advance(qint64 ms);

// Every toast text posted since the test began (what the member sees, in order).
QStringList toasts();
void clearToasts();
AlertView* topAlert();
// Taps the button with that title on the top alert; false when there is none
// or the tap did not reach it.
bool pressAlertButton(const QString& title);

// The colour a widget paints at a point (in its own coordinates).
QColor pixelAt(QWidget* w, const QPoint& p);
// The colour a label's text is drawn in.
QColor textColor(const QWidget* w);
// Saves a picture of the window under $KVR_TEST_ARTIFACTS (default /tmp/kvr-test-artifacts).
QString saveWindowPicture(const QString& name);

} // namespace kvr::test

// The web engine's own (uninstrumented) code trips the address sanitizer: tests that start
// the engine run in the plain build only.
#if defined(__SANITIZE_ADDRESS__)
#define KVR_SKIP_WEB_ENGINE_UNDER_SANITIZER() GTEST_SKIP() << "the web engine runs in the plain build only"
#else
#define KVR_SKIP_WEB_ENGINE_UNDER_SANITIZER() (void)0
#endif
