/*
 * Drives a live window as a person's hands would and reads back what it shows. Taps and drags go
 * through reach, which asks the window what lies under the point, and QTest then presses that
 * widget; a covered widget fails the test instead. Typing begins with such a tap to get the focus.
 * Wheel and pinch events skip the hit test and go straight to the given widget. Waiting runs the
 * event loop and the deletions due. Toast texts gather in one process-wide list, which starts
 * recording when window() creates the key window or when the list is first used.
 */
#include "Ui.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QInputMethodEvent>
#include <QLabel>
#include <QTest>
#include <QWheelEvent>
#include <gtest/gtest.h>
#include <QRegularExpression>

#include "platform/Application.h"
#include "platform/Clock.h"
#include "platform/DMCAlertCenter.h"
#include "platform/Widgets.h"

namespace kvr::test {

namespace {
QStringList& toastLog() {
    static QStringList log;
    // Initialised once, at the first call: toasts posted earlier are not in the log, and later
    // calls do not connect again, which would record a toast twice.
    static bool connected = [] {
        QObject::connect(DMCAlertCenter::defaultCenter(), &DMCAlertCenter::posted,
                         [](const QString& t) { toastLog().append(t); });
        return true;
    }();
    Q_UNUSED(connected)
    return log;
}

// An empty field counts as showing its placeholder, so a field is found by its hint until
// something is typed. The text is the real content even where the field displays dots.
QString shownText(QWidget* w) {
    if (auto* l = qobject_cast<QLabel*>(w))
        return l->text();
    if (auto* b = qobject_cast<QAbstractButton*>(w))
        return b->text();
    if (auto* e = qobject_cast<QLineEdit*>(w))
        return e->text().isEmpty() ? e->placeholderText() : e->text();
    return {};
}

// Walks up the parents, since a widget that is not hidden itself is still out of sight under a
// hidden one. Being covered or scrolled away does not count as hidden here.
bool reallyVisible(QWidget* w) {
    for (QWidget* p = w; p; p = p->parentWidget())
        if (p->isHidden())
            return false;
    return true;
}

// Words for failure messages, ending with the nearest named ancestor, for example: QLabel "title"
// showing "Hi" in header.
QString describe(const QWidget* w) {
    if (!w)
        return QStringLiteral("nothing");
    QString s = QString::fromLatin1(w->metaObject()->className());
    if (!w->objectName().isEmpty())
        s += QStringLiteral(" \"%1\"").arg(w->objectName());
    if (const QString t = shownText(const_cast<QWidget*>(w)); !t.isEmpty())
        s += QStringLiteral(" showing \"%1\"").arg(t);
    for (const QWidget* p = w->parentWidget(); p; p = p->parentWidget())
        if (!p->objectName().isEmpty())
            return s + QStringLiteral(" in ") + p->objectName();
    return s;
}
} // namespace

Window* window() {
    Window* w = Application::shared()->keyWindow();
    if (!w) {
        w = new Window;
        Application::shared()->setKeyWindow(w);
        w->makeKeyAndVisible();
        // Called for its side effect: it connects the log, so toasts are recorded from here on and
        // not just from the first toasts().
        toastLog();
    }
    return w;
}

// Exact match among the descendants of the root, not the root itself. A visible match wins;
// without one the first hidden match is returned, so a non-null result does not prove that the
// text is on screen.
QWidget* byText(const QString& text, QWidget* root) {
    QWidget* r = root ? root : static_cast<QWidget*>(window());
    QWidget* fallback = nullptr;
    for (QWidget* w : r->findChildren<QWidget*>()) {
        if (shownText(w) != text)
            continue;
        if (reallyVisible(w))
            return w;
        fallback = fallback ? fallback : w;
    }
    return fallback;
}

// Follows the order of the widget tree, not the position on screen, and keeps repeated texts.
QStringList visibleTexts(QWidget* root) {
    QWidget* r = root ? root : static_cast<QWidget*>(window());
    QStringList out;
    for (QWidget* w : r->findChildren<QWidget*>())
        if (reallyVisible(w) && !shownText(w).isEmpty())
            out << shownText(w);
    return out;
}

QWidget* widgetHitAt(QWidget* w, const QPoint& at) {
    if (!w)
        return nullptr;
    QWidget* top = w->window();
    const QPoint p = w->mapTo(top, at);
    // mapTo does not clip: a widget scrolled past the window's edge gives a point outside the
    // rectangle, where no tap could land.
    if (!top->isVisible() || !top->rect().contains(p))
        return nullptr;
    // As the window finds the widget under a press: hidden widgets and those
    // transparent to the mouse are passed over, the topmost sibling wins.
    QWidget* hit = top->childAt(p);
    // childAt gives nullptr where just the window's own surface lies, so the window itself is hit.
    return hit ? hit : top;
}

QWidget* widgetHitAt(QWidget* w) {
    return w ? widgetHitAt(w, w->rect().center()) : nullptr;
}

namespace {
// The widget a press at `at` (in w's coordinates) lands on, with the point in
// its coordinates; fails the test and gives nullptr when that is not w or a
// widget inside it.
QWidget* reach(QWidget* w, const QPoint& at, QPoint* local) {
    if (!w) {
        ADD_FAILURE() << "a tap on a widget that does not exist";
        return nullptr;
    }
    QWidget* hit = widgetHitAt(w, at);
    // A child of w counts as w, such as a label inside a button. A parent does not: that is the
    // hit when w is transparent to the mouse.
    if (!hit || (hit != w && !w->isAncestorOf(hit))) {
        ADD_FAILURE() << "a tap on " << qPrintable(describe(w)) << " at (" << at.x() << ", " << at.y()
                      << ") would reach " << qPrintable(describe(hit))
                      << (hit ? " on top of it" : " (the point is not on the window)");
        return nullptr;
    }
    *local = hit->mapFrom(w->window(), w->mapTo(w->window(), at));
    if (local->isNull()) {
        // QTest reads the point (0, 0) as "the centre".
        ADD_FAILURE() << "cannot tap the very corner of " << qPrintable(describe(hit));
        return nullptr;
    }
    return hit;
}
} // namespace

bool click(QWidget* w, const QPoint& at) {
    QPoint local;
    QWidget* hit = reach(w, at, &local);
    if (!hit)
        return false;
    // The press goes to the widget found, which may be a child of w, so the point has to be in
    // that widget's coordinates.
    QTest::mouseClick(hit, Qt::LeftButton, Qt::NoModifier, local);
    QApplication::processEvents();
    return true;
}

bool rightClick(QWidget* w, const QPoint& at) {
    QPoint local;
    QWidget* hit = reach(w, at, &local);
    if (!hit)
        return false;
    QTest::mouseClick(hit, Qt::RightButton, Qt::NoModifier, local);
    QApplication::processEvents();
    return true;
}

bool drag(QWidget* w, const QPoint& from, const QPoint& to, int steps) {
    QPoint local;
    QWidget* hit = reach(w, from, &local);
    if (!hit)
        return false;
    // The pressed widget keeps the mouse until the release; the finger moves
    // over the screen, not with content that scrolls under it.
    const QPoint start = hit->mapToGlobal(local), end = start + (to - from);
    QTest::mousePress(hit, Qt::LeftButton, Qt::NoModifier, local);
    // Each step is mapped back from the screen, so the positions stay right when the widget moves
    // during the drag. With 8 steps over 80 pixels the moves fall at 10, 20 and so on up to 80,
    // the end point itself.
    for (int i = 1; i <= steps; ++i)
        QTest::mouseMove(hit, hit->mapFromGlobal(start + (end - start) * i / steps));
    QTest::mouseRelease(hit, Qt::LeftButton, Qt::NoModifier, hit->mapFromGlobal(end));
    QApplication::processEvents();
    return true;
}

bool click(QWidget* w) {
    // A null w is passed on so that reach reports it as a test failure instead of a crash here.
    return click(w, w ? w->rect().center() : QPoint());
}

namespace {
// A tap that must leave the field with the keyboard focus.
bool focusByTap(QLineEdit* field) {
    if (!click(field))
        return false;
    // QTest sends keys to the widget it is given, focused or not, so without this check a field
    // that refuses the focus could still seem to accept typing.
    if (!field->hasFocus()) {
        ADD_FAILURE() << "a tap on " << qPrintable(describe(field)) << " did not give it the focus";
        return false;
    }
    return true;
}
} // namespace

void wheel(QWidget* w, int notches) {
    const QPointF pos = QRectF(w->rect()).center();
    // Qt counts 120 for one notch of a common wheel: 2 notches send 240, -1 sends -120. Unlike the
    // taps, this needs a non-null w.
    QWheelEvent e(pos, w->mapToGlobal(pos), QPoint(), QPoint(0, notches * 120), Qt::NoButton, Qt::NoModifier,
                  Qt::NoScrollPhase, false);
    QApplication::sendEvent(w, &e);
    QApplication::processEvents();
}

void wheel(QWidget* w, const QPoint& at, int notches) {
    QWheelEvent e(at, w->mapToGlobal(at), QPoint(), QPoint(0, 120 * notches), Qt::NoButton, Qt::NoModifier,
                  Qt::NoScrollPhase, false);
    QApplication::sendEvent(w, &e);
    QApplication::processEvents();
}

void pinch(QWidget* w, const QPoint& at, double factor) {
    const QPointF global = w->mapToGlobal(QPointF(at));
    const auto* dev = QPointingDevice::primaryPointingDevice();
    // The gesture carries the change in scale, not the scale: a factor of 1.25 sends 0.25, 0.5
    // sends -0.5, and 1 sends 0.
    QNativeGestureEvent zoom(Qt::ZoomNativeGesture, dev, 2, at, at, global, factor - 1, {});
    QApplication::sendEvent(w, &zoom);
    QNativeGestureEvent end(Qt::EndNativeGesture, dev, 2, at, at, global, 0, {});
    QApplication::sendEvent(w, &end);
    QApplication::processEvents();
}

// Printable ASCII arrives as keystrokes; anything else (Chinese, full-width,
// emoji) as an input method's committed text, as a member's keyboard sends it.
static void keystrokes(QLineEdit* field, const QString& text) {
    qsizetype i = 0;
    // Cuts the text into runs of one kind. "ab", two Chinese characters and "c" give the runs 0-2,
    // 2-4 and 4-5: keys, one commit, keys. Both halves of an emoji's surrogate pair lie outside
    // ASCII, so they stay in the same commit.
    while (i < text.size()) {
        const bool ascii = text[i].unicode() >= 0x20 && text[i].unicode() < 0x7f;
        qsizetype end = i;
        while (end < text.size() && (text[end].unicode() >= 0x20 && text[end].unicode() < 0x7f) == ascii)
            ++end;
        const QString run = text.mid(i, end - i);
        if (ascii) {
            QTest::keyClicks(field, run);
        } else {
            QInputMethodEvent commit;
            commit.setCommitString(run);
            QApplication::sendEvent(field, &commit);
        }
        i = end;
    }
}

void type(QLineEdit* field, const QString& text) {
    if (!focusByTap(field))
        return;
    // The tap put the cursor where it landed, which may be in the middle of the text.
    QTest::keyClick(field, Qt::Key_End);
    keystrokes(field, text);
}

void setText(QLineEdit* field, const QString& text) {
    if (!focusByTap(field))
        return;
    QTest::keySequence(field, QKeySequence::SelectAll);
    // Deleting is a step of its own, so an empty text clears the field.
    QTest::keyClick(field, Qt::Key_Delete);
    keystrokes(field, text);
}

// The condition is tested before the clock, so one that already holds succeeds even with a timeout
// of 0, and a false result directly follows a failed test. One pass may overrun the limit by some
// milliseconds.
bool waitUntil(const std::function<bool()>& cond, int timeoutMs) {
    QElapsedTimer t;
    t.start();
    while (!cond()) {
        if (t.elapsed() > timeoutMs)
            return false;
        QApplication::processEvents(QEventLoop::AllEvents, 20);
        // As the application's own loop would: objects let go of are gone by the next turn.
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QTest::qSleep(1);
    }
    return true;
}

// w has to be a top-level window, since activeWindow() is compared with it. The other window is
// destroyed on return.
bool focusAwayAndBack(QWidget* w) {
    QWidget other;
    other.setWindowTitle(QStringLiteral("another program"));
    other.resize(200, 200);
    other.show();
    other.activateWindow();
    if (!waitUntil([&] { return QApplication::activeWindow() == &other; }))
        return false;
    w->activateWindow();
    return waitUntil([&] { return QApplication::activeWindow() == w; });
}

// The body runs before the time is checked, so 0 still makes one full pass, deletions included.
void processEvents(int ms) {
    QElapsedTimer t;
    t.start();
    do {
        QApplication::processEvents(QEventLoop::AllEvents, 10);
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    } while (t.elapsed() < ms);
}

void advance(qint64 ms) {
    // Events already waiting run at the old time, so whatever they schedule is in place before the
    // clock moves; the second pass handles what the step queued.
    QApplication::processEvents();
    Clock::advance(ms);
    QApplication::processEvents();
}

QStringList toasts() {
    return toastLog();
}

void clearToasts() {
    // The log outlives a single test, and this is the one place that empties it.
    toastLog().clear();
}

AlertView* topAlert() {
    const auto alerts = AlertView::visibleAlerts();
    return alerts.isEmpty() ? nullptr : alerts.last();
}

bool pressAlertButton(const QString& title) {
    AlertView* a = topAlert();
    if (!a)
        return false;
    const int i = a->buttonTitles().indexOf(title);
    if (i < 0)
        return false;
    // The position among the titles is also the number in the button's object name: the second
    // title leads to AlertButton1. Of equal titles the first is pressed.
    return click(a->findChild<QWidget*>(QStringLiteral("AlertButton%1").arg(i)));
}

QColor pixelAt(QWidget* w, const QPoint& p) {
    // Renders w and its children afresh, so a sibling lying on top does not show in the colour.
    const QImage img = w->grab(QRect(p, QSize(1, 1))).toImage();
    return img.isNull() ? QColor() : img.pixelColor(0, 0);
}

QColor textColor(const QWidget* w) {
    // Taken from the palette, not from painted pixels, so colours set inside rich text are not
    // seen.
    return w->palette().color(QPalette::WindowText);
}

QString saveWindowPicture(const QString& name) {
    QString dir = qEnvironmentVariable("KVR_TEST_ARTIFACTS");
    if (dir.isEmpty())
        dir = QDir::tempPath() + QStringLiteral("/kvr-test-artifacts");
    QDir().mkpath(dir);
    QString file = name;
    // Parameterised tests have slashes in their names, which would act as folders:
    // "A/Login.Works/0" becomes "A_Login.Works_0".
    file.replace(QRegularExpression(QStringLiteral("[^A-Za-z0-9_.-]")), QStringLiteral("_"));
    const QString path = dir + QLatin1Char('/') + file + QStringLiteral(".png");
    // Asks for the key window directly, because window() would create one. The path is returned
    // even when there was nothing to save.
    if (Window* w = Application::shared()->keyWindow())
        w->grab().save(path);
    return path;
}

} // namespace kvr::test
