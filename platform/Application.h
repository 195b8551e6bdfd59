#pragma once
#include <QObject>
#include <QPointer>
#include <QUrl>
#include <functional>

namespace kvr {}
#include "platform/Window.h"
namespace kvr {

// The running application: its key window, its delegate, the badge number and
// the hand-over of links to the desktop.
class Application : public QObject {
    Q_OBJECT
public:
    static Application* shared();

    Window* keyWindow() const { return m_window; }
    // didBecomeActive follows this window: it fires when the window comes back
    // from minimised or hidden, never on a mere change of focus.
    void setKeyWindow(Window* w);
    // Brings the key window back and in front (a later start asked for it).
    void raiseKeyWindow();

    QObject* delegate() const { return m_delegate; }
    void setDelegate(QObject* d) { m_delegate = d; }

    int applicationIconBadgeNumber() const { return m_badge; }
    // Shown in the window title and, where the desktop has one, on the launcher.
    void setApplicationIconBadgeNumber(int n);

    // Setting: the program that hands a link to the desktop (it gets the link
    // as its one argument), or "portal" for the desktop portal. Default: the
    // portal inside a sandbox, else xdg-open.
    static constexpr const char* OpenerKey = "links/opener";
    // How long an opener may run before the link counts as taken: an opener
    // may wait for the program it started.
    static constexpr int HandOverGraceMs = 2000;

    // Hands a link to the desktop. The completion (and urlOpened) runs later
    // on the main thread: taken on the opener's exit 0 or while it still runs
    // after the grace; refused on any other exit, a failed start or the
    // portal's refusal.
    void openURL(const QUrl& url, std::function<void(bool taken)> completion = {});
    // Hand-overs whose answer is not known yet.
    int handOversRunning() const { return m_handOvers; }

    // Qt's own texts (dialogs, context menus) in Chinese, as the rest of the
    // interface; false when the translations are not installed.
    static bool installQtTranslations();

    // Ends the run loop with the given status.
    void terminate(int status);
    // How the application closes itself: after delayMs the key window fades
    // out over a second, then the run loop ends with status 0.
    void fadeOutAndTerminate(int delayMs);

Q_SIGNALS:
    // The key window came back from minimised or hidden, or the desktop
    // session was unlocked.
    void didBecomeActive();
    void badgeNumberChanged(int n);
    void urlOpened(const QUrl& url, bool handled);
    void terminating(int status);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private Q_SLOTS:
    // The desktop's screen saver (lock screen) came on or went off.
    void screenSaverChanged(bool active);

private:
    Application();
    QPointer<Window> m_window;
    QPointer<QWidget> m_watched; // the key window, as its event filter sees it
    QPointer<QObject> m_delegate;
    void handOverWithProgram(const QUrl& url, const QString& program, std::function<void(bool)> answer);
    void handOverToPortal(const QUrl& url, std::function<void(bool)> answer);
    int m_badge = 0;
    // The key window is minimised or hidden since it was last shown.
    bool m_away = false;
    bool m_screenSaverOn = false;
    int m_handOvers = 0;
};

} // namespace kvr
