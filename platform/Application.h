#pragma once
#include <QObject>
#include <QPointer>
#include <QUrl>

namespace kvr {

}
#include "platform/Window.h"
namespace kvr {

// The running application: its key window, its delegate, the badge number and
// the hand-over of links to the desktop.
class Application : public QObject {
    Q_OBJECT
public:
    static Application* shared();

    Window* keyWindow() const { return m_window; }
    void setKeyWindow(Window* w);

    QObject* delegate() const { return m_delegate; }
    void setDelegate(QObject* d) { m_delegate = d; }

    int applicationIconBadgeNumber() const { return m_badge; }
    // Shown in the window title and, where the desktop has one, on the launcher.
    void setApplicationIconBadgeNumber(int n);

    // Hands a link to the desktop's handler for its scheme; false when no
    // handler took it.
    bool openURL(const QUrl& url);

    // Qt's own texts (dialogs, context menus) in Chinese, as the rest of the
    // interface; false when the translations are not installed.
    static bool installQtTranslations();

    // Ends the run loop with the given status.
    void terminate(int status);
    // How the application closes itself: after delayMs the key window fades
    // out over a second, then the run loop ends with status 0.
    void fadeOutAndTerminate(int delayMs);

Q_SIGNALS:
    void didBecomeActive();
    void badgeNumberChanged(int n);
    void urlOpened(const QUrl& url, bool handled);
    void terminating(int status);

private:
    Application();
    QPointer<Window> m_window;
    QPointer<QObject> m_delegate;
    int m_badge = 0;
};

} // namespace kvr
