// The web engine module: QtWebEngine behind the WebEngineModule interface.
#include "platform/web/WebEngineModule.h"

#include <QLoggingCategory>
#include <QObject>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineSettings>
#include <QWebEngineView>

namespace kvr {

Q_LOGGING_CATEGORY(lcWebEngine, "kvr.web")

namespace {

using LinkHandler = std::function<void(const QUrl&)>;

// Pages may only navigate to web addresses; what the member clicks is handed over.
class Page : public QWebEnginePage {
public:
    Page(QWebEngineProfile* profile, LinkHandler onLink, QObject* parent)
        : QWebEnginePage(profile, parent), m_onLink(std::move(onLink)) {}

protected:
    bool acceptNavigationRequest(const QUrl& url, NavigationType type, bool isMainFrame) override {
        if (type == NavigationTypeLinkClicked) {
            m_onLink(url);
            return false;
        }
        if (!isWebAddress(url) && url.scheme() != QLatin1String("data") && url != QUrl(QStringLiteral("about:blank"))) {
            qCInfo(lcWebEngine) << "navigation refused" << url.scheme() << isMainFrame;
            return false;
        }
        return true;
    }
    // A link that wants a new window (target="_blank", window.open) is handed over too.
    QWebEnginePage* createWindow(WebWindowType) override { return new Popup(profile(), this); }

private:
    // Catches the first address of a page the engine wanted to open, then goes away.
    class Popup : public QWebEnginePage {
    public:
        Popup(QWebEngineProfile* profile, Page* opener) : QWebEnginePage(profile, opener), m_opener(opener) {}

    protected:
        bool acceptNavigationRequest(const QUrl& url, NavigationType, bool) override {
            if (!m_handled) {
                m_handled = true;
                m_opener->m_onLink(url);
                deleteLater();
            }
            return false;
        }

    private:
        Page* m_opener;
        bool m_handled = false;
    };

    LinkHandler m_onLink;
};

class EnginePage : public WebEnginePage {
public:
    EnginePage(QWidget* host, LinkHandler onLink, std::function<void(bool)> onLoaded) {
        // An off-the-record profile: no disk cache or cookies left behind.
        m_profile = new QWebEngineProfile;
        m_page = new Page(m_profile, std::move(onLink), nullptr);
        m_view = new QWebEngineView(host);
        m_view->setObjectName(QStringLiteral("engineView"));
        m_view->setPage(m_page);
        m_view->settings()->setAttribute(QWebEngineSettings::LocalContentCanAccessFileUrls, false);
        m_view->setContextMenuPolicy(Qt::NoContextMenu);
        QObject::connect(m_view, &QWebEngineView::loadFinished, m_view, [onLoaded](bool ok) { onLoaded(ok); });
    }
    ~EnginePage() override {
        // The engine wants the view gone before its page, and the page before its profile.
        delete m_view;
        delete m_page;
        delete m_profile;
    }
    QWidget* view() const override { return m_view; }
    void load(const QUrl& url) override { m_view->load(url); }

private:
    QWebEngineProfile* m_profile = nullptr;
    QWebEnginePage* m_page = nullptr;
    QWebEngineView* m_view = nullptr;
};

} // namespace

class WebEnginePlugin : public QObject, public WebEngineModule {
    Q_OBJECT
    Q_PLUGIN_METADATA(IID KVR_WEB_ENGINE_MODULE_IID)
    Q_INTERFACES(kvr::WebEngineModule)
public:
    WebEnginePage* createPage(QWidget* host, LinkHandler onLink, std::function<void(bool)> onLoaded) override {
        return new EnginePage(host, std::move(onLink), std::move(onLoaded));
    }
};

} // namespace kvr

#include "WebEnginePlugin.moc"
