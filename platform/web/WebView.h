#pragma once
#include <QUrl>
#include <QWidget>

#include <memory>

namespace kvr {

class WebEnginePage;

// A web page inside a screen. It loads only http and https addresses with a host, fitted to
// the view's width. A link the member clicks goes to the desktop's browser when it is http
// or https (the page stays), one per click; everything else a page tries (pop-ups, scripted
// clicks, navigations away from its own origin, downloads) is dropped and logged. Nothing of
// the engine exists before the first load, so screens that never load a page cost nothing.
// On X11 the page runs in the helper program kvr-web (setting "web/helper", by default beside
// the program), whose window is made inside this view and which ends with the view, so the
// engine and its OpenGL never enter the client. Where no window can be embedded (offscreen,
// Wayland) the engine runs here, from a module (setting "web/engineModule", by default
// kvr_webengine beside the program) loaded on the first page.
class WebView : public QWidget {
    Q_OBJECT
public:
    explicit WebView(QWidget* parent = nullptr);
    ~WebView() override;

    // An address a page may come from or a link may go to.
    static bool isWebAddress(const QUrl& url);

    // Starts loading url; false (nothing loaded) for an address that is not a web address,
    // or when the engine's module cannot be loaded or cannot run here.
    bool loadRequest(const QUrl& url);
    // The address last asked for, "" when none was accepted.
    QUrl requestedUrl() const { return m_requested; }
    // The engine's view (a QWebEngineView), once a page was loaded here; nullptr before, and
    // while the page runs in kvr-web.
    QWidget* engineView() const;
    // Whether pages of this display run in kvr-web rather than in the client.
    static bool pagesRunInHelper();
    // The running kvr-web's process id; 0 when none runs for this view.
    qint64 helperProcessId() const;

    // A link the member clicked was handed to the desktop's browser; or something the page
    // tried was dropped.
    Q_SIGNAL void linkOpened(const QUrl& url);
    Q_SIGNAL void linkDropped(const QUrl& url);
    Q_SIGNAL void loadFinished(bool ok);
    // The page cannot be shown after all: kvr-web did not start or ended under it.
    Q_SIGNAL void failed();

    // Called before the application object exists. Where pages will run in the client (no
    // X11) the engine needs its GL contexts shared from the start; on X11 nothing is set up,
    // since that alone loads the whole OpenGL stack.
    static void prepareApplication();

protected:
    void resizeEvent(QResizeEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    bool ensureEngine();
    bool startHelper(const QUrl& url);
    void readHelper();
    void helperEnded(const char* why);
    void stopHelper();
    void coverUnderOverlays();
    void handOver(const QUrl& url);
    void drop(const QUrl& url, const char* reason);

    std::unique_ptr<WebEnginePage> m_page;
    struct Helper;
    std::unique_ptr<Helper> m_helper;
    QUrl m_requested;
};

} // namespace kvr
