#pragma once
#include <QUrl>
#include <QWidget>

#include <memory>

namespace kvr {

class WebEnginePage;

// A web page inside a screen. It loads only http and https addresses with a host, fitted to
// the view's width. A link the member clicks goes to the desktop's browser when it is http
// or https (the page stays), one per click; everything else a page tries (pop-ups, scripted
// clicks, navigations away from its own origin, downloads) is dropped and logged. The engine (and its helper process) is
// made on the first load, so screens that never load a page cost nothing; it lives in a module
// (setting "web/engineModule", by default kvr_webengine beside the program) loaded then.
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
    // The engine's view (a QWebEngineView), once a page was loaded; nullptr before.
    QWidget* engineView() const;

    // A link the member clicked was handed to the desktop's browser; or something the page
    // tried was dropped.
    Q_SIGNAL void linkOpened(const QUrl& url);
    Q_SIGNAL void linkDropped(const QUrl& url);
    Q_SIGNAL void loadFinished(bool ok);

    // Set before the application object exists: the engine shares its GL contexts.
    static void prepareApplication();

protected:
    void resizeEvent(QResizeEvent* e) override;

private:
    bool ensureEngine();
    void handOver(const QUrl& url);
    void drop(const QUrl& url, const char* reason);

    std::unique_ptr<WebEnginePage> m_page;
    QUrl m_requested;
};

} // namespace kvr
