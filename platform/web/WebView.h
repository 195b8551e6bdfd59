#pragma once
#include <QUrl>
#include <QWidget>

class QWebEngineView;
class QWebEnginePage;
class QWebEngineProfile;

namespace kvr {

// A web page inside a screen. It loads only http and https addresses with a host, fitted to
// the view's width; a link clicked in the page goes to the desktop's browser when it is http
// or https (the page stays) and is dropped otherwise. The engine (and its helper process) is
// made on the first load, so screens that never load a page cost nothing.
class WebView : public QWidget {
    Q_OBJECT
public:
    explicit WebView(QWidget* parent = nullptr);
    ~WebView() override;

    // An address a page may come from or a link may go to.
    static bool isWebAddress(const QUrl& url);

    // Starts loading url; false (nothing loaded) for an address that is not a web address.
    bool loadRequest(const QUrl& url);
    // The address last asked for, "" when none was accepted.
    QUrl requestedUrl() const { return m_requested; }
    // The engine's view, once a page was loaded; nullptr before.
    QWebEngineView* engineView() const { return m_view; }

    // A link in the page was handed to the desktop's browser, or dropped.
    Q_SIGNAL void linkOpened(const QUrl& url);
    Q_SIGNAL void linkDropped(const QUrl& url);
    Q_SIGNAL void loadFinished(bool ok);

    // Set before the application object exists: the engine shares its GL contexts.
    static void prepareApplication();

protected:
    void resizeEvent(QResizeEvent* e) override;

private:
    void ensureEngine();

    QWebEngineProfile* m_profile = nullptr;
    QWebEnginePage* m_page = nullptr;
    QWebEngineView* m_view = nullptr;
    QUrl m_requested;
};

} // namespace kvr
