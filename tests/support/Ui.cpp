#include "Ui.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QLabel>
#include <QTest>
#include <QWheelEvent>
#include <QRegularExpression>

#include "platform/Application.h"
#include "platform/Clock.h"
#include "platform/DMCAlertCenter.h"
#include "platform/Widgets.h"

namespace kvr::test {

namespace {
QStringList& toastLog() {
    static QStringList log;
    static bool connected = [] {
        QObject::connect(DMCAlertCenter::defaultCenter(), &DMCAlertCenter::posted,
                         [](const QString& t) { toastLog().append(t); });
        return true;
    }();
    Q_UNUSED(connected)
    return log;
}

QString shownText(QWidget* w) {
    if (auto* l = qobject_cast<QLabel*>(w))
        return l->text();
    if (auto* b = qobject_cast<QAbstractButton*>(w))
        return b->text();
    if (auto* e = qobject_cast<QLineEdit*>(w))
        return e->text().isEmpty() ? e->placeholderText() : e->text();
    return {};
}

bool reallyVisible(QWidget* w) {
    for (QWidget* p = w; p; p = p->parentWidget())
        if (p->isHidden())
            return false;
    return true;
}
}  // namespace

Window* window() {
    Window* w = Application::shared()->keyWindow();
    if (!w) {
        w = new Window;
        Application::shared()->setKeyWindow(w);
        w->makeKeyAndVisible();
        toastLog();
    }
    return w;
}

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

QStringList visibleTexts(QWidget* root) {
    QWidget* r = root ? root : static_cast<QWidget*>(window());
    QStringList out;
    for (QWidget* w : r->findChildren<QWidget*>())
        if (reallyVisible(w) && !shownText(w).isEmpty())
            out << shownText(w);
    return out;
}

void click(QWidget* w) {
    if (!w)
        return;
    QTest::mouseClick(w, Qt::LeftButton, Qt::NoModifier, w->rect().center());
    QApplication::processEvents();
}

void clickAt(QWidget* w, const QPoint& p) {
    QTest::mouseClick(w, Qt::LeftButton, Qt::NoModifier, p);
    QApplication::processEvents();
}

void drag(QWidget* w, const QPoint& from, const QPoint& to) {
    QTest::mousePress(w, Qt::LeftButton, Qt::NoModifier, from);
    constexpr int steps = 8;
    for (int i = 1; i <= steps; ++i)
        QTest::mouseMove(w, from + (to - from) * i / steps);
    QTest::mouseRelease(w, Qt::LeftButton, Qt::NoModifier, to);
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
    QNativeGestureEvent zoom(Qt::ZoomNativeGesture, dev, 2, at, at, global, factor - 1, {});
    QApplication::sendEvent(w, &zoom);
    QNativeGestureEvent end(Qt::EndNativeGesture, dev, 2, at, at, global, 0, {});
    QApplication::sendEvent(w, &end);
    QApplication::processEvents();
}

void type(QLineEdit* field, const QString& text) {
    field->setFocus();
    QTest::keyClicks(field, text);
}

void setText(QLineEdit* field, const QString& text) {
    field->setFocus();
    field->selectAll();
    field->del();
    QTest::keyClicks(field, text);
}

bool waitUntil(const std::function<bool()>& cond, int timeoutMs) {
    QElapsedTimer t;
    t.start();
    while (!cond()) {
        if (t.elapsed() > timeoutMs)
            return false;
        QApplication::processEvents(QEventLoop::AllEvents, 20);
        QTest::qSleep(1);
    }
    return true;
}

void processEvents(int ms) {
    QElapsedTimer t;
    t.start();
    do {
        QApplication::processEvents(QEventLoop::AllEvents, 10);
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    } while (t.elapsed() < ms);
}

void advance(qint64 ms) {
    QApplication::processEvents();
    Clock::advance(ms);
    QApplication::processEvents();
}

QStringList toasts() {
    return toastLog();
}

void clearToasts() {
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
    click(a->findChild<QWidget*>(QStringLiteral("AlertButton%1").arg(i)));
    return true;
}

QColor pixelAt(QWidget* w, const QPoint& p) {
    const QImage img = w->grab(QRect(p, QSize(1, 1))).toImage();
    return img.isNull() ? QColor() : img.pixelColor(0, 0);
}

QString saveWindowPicture(const QString& name) {
    QString dir = qEnvironmentVariable("KVR_TEST_ARTIFACTS");
    if (dir.isEmpty())
        dir = QDir::tempPath() + QStringLiteral("/kvr-test-artifacts");
    QDir().mkpath(dir);
    QString file = name;
    file.replace(QRegularExpression(QStringLiteral("[^A-Za-z0-9_.-]")), QStringLiteral("_"));
    const QString path = dir + QLatin1Char('/') + file + QStringLiteral(".png");
    if (Window* w = Application::shared()->keyWindow())
        w->grab().save(path);
    return path;
}

}  // namespace kvr::test
