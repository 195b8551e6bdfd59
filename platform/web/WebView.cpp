#include "platform/web/WebView.h"

#include "platform/Application.h"

#include <QCoreApplication>
#include <QLoggingCategory>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineSettings>
#include <QWebEngineView>

namespace kvr {

Q_LOGGING_CATEGORY(lcWeb, "kvr.web")

namespace {

// Pages may only navigate to web addresses; what the member clicks leaves for the browser.
class Page : public QWebEnginePage {
public:
    Page(QWebEngineProfile* profile, WebView* owner) : QWebEnginePage(profile), m_owner(owner) {}

protected:
    bool acceptNavigationRequest(const QUrl& url, NavigationType type, bool isMainFrame) override {
        if (type == NavigationTypeLinkClicked) {
            handOver(url);
            return false;
        }
        if (!WebView::isWebAddress(url) && url.scheme() != QLatin1String("data") && url != QUrl(QStringLiteral("about:blank"))) {
            qCInfo(lcWeb) << "navigation refused" << url.scheme() << isMainFrame;
            return false;
        }
        return true;
    }
    // A link that wants a new window (target="_blank", window.open) opens in the browser too.
    QWebEnginePage* createWindow(WebWindowType) override {
        auto* popup = new Popup(profile(), this);
        return popup;
    }

private:
    friend class Popup;
    void handOver(const QUrl& url) {
        if (WebView::isWebAddress(url)) {
            Application::shared()->openURL(url);
            Q_EMIT m_owner->linkOpened(url);
        } else {
            qCInfo(lcWeb) << "link dropped" << url.scheme();
            Q_EMIT m_owner->linkDropped(url);
        }
    }

    // Catches the first address of a page the engine wanted to open, then goes away.
    class Popup : public QWebEnginePage {
    public:
        Popup(QWebEngineProfile* profile, Page* opener) : QWebEnginePage(profile, opener), m_opener(opener) {}

    protected:
        bool acceptNavigationRequest(const QUrl& url, NavigationType, bool) override {
            if (!m_handled) {
                m_handled = true;
                m_opener->handOver(url);
                deleteLater();
            }
            return false;
        }

    private:
        Page* m_opener;
        bool m_handled = false;
    };

    WebView* m_owner;
};

} // namespace

WebView::WebView(QWidget* parent) : QWidget(parent) {}

WebView::~WebView() {
    // The engine wants the view gone before its page, and the page before its profile.
    delete m_view;
    delete m_page;
    delete m_profile;
}

void WebView::prepareApplication() {
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
}

bool WebView::isWebAddress(const QUrl& url) {
    const QString scheme = url.scheme().toLower();
    return url.isValid() && (scheme == QLatin1String("http") || scheme == QLatin1String("https")) &&
           !url.host().isEmpty();
}

bool WebView::loadRequest(const QUrl& url) {
    if (!isWebAddress(url)) {
        qCInfo(lcWeb) << "not loaded:" << url.scheme();
        return false;
    }
    ensureEngine();
    m_requested = url;
    m_view->load(url);
    return true;
}

void WebView::ensureEngine() {
    if (m_view)
        return;
    // An off-the-record profile: no disk cache or cookies left behind.
    m_profile = new QWebEngineProfile;
    m_page = new Page(m_profile, this);
    m_view = new QWebEngineView(this);
    m_view->setObjectName(QStringLiteral("engineView"));
    m_view->setPage(m_page);
    m_view->settings()->setAttribute(QWebEngineSettings::LocalContentCanAccessFileUrls, false);
    m_view->setContextMenuPolicy(Qt::NoContextMenu);
    m_view->setGeometry(rect());
    connect(m_view, &QWebEngineView::loadFinished, this, &WebView::loadFinished);
    m_view->show();
}

void WebView::resizeEvent(QResizeEvent* e) {
    QWidget::resizeEvent(e);
    if (m_view)
        m_view->setGeometry(rect());
}

} // namespace kvr
