// A page of QtWebEngine behind the WebEnginePage interface, for the engine's module and for
// the page helper kvr-web. What a page may do is decided by NavigationPolicy; this file only
// feeds it the engine's requests and the member's clicks.
#include "platform/web/NavigationPolicy.h"
#include "platform/web/WebEngineModule.h"

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QLoggingCategory>
#include <QMouseEvent>
#include <QObject>
#include <QPointer>
#include <QStyleHints>
#include <QWebEngineDownloadRequest>
#include <QWebEngineNewWindowRequest>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineSettings>
#include <QWebEngineView>

#include <unistd.h>

namespace kvr {

Q_LOGGING_CATEGORY(lcWebEngine, "kvr.web")

namespace {

PageRequest requestOf(QWebEnginePage::NavigationType type) {
    switch (type) {
    case QWebEnginePage::NavigationTypeTyped:
    case QWebEnginePage::NavigationTypeReload:
        return PageRequest::Load;
    case QWebEnginePage::NavigationTypeRedirect:
        return PageRequest::Redirect;
    case QWebEnginePage::NavigationTypeBackForward:
        return PageRequest::History;
    case QWebEnginePage::NavigationTypeLinkClicked:
        return PageRequest::LinkClicked;
    case QWebEnginePage::NavigationTypeFormSubmitted:
    case QWebEnginePage::NavigationTypeOther:
        break;
    }
    return PageRequest::Scripted;
}

// The engine's sandbox refuses to start as root and ends the whole process; the client
// runs it without the sandbox there rather than end because of a page.
void prepareEngine() {
    static bool done = false;
    if (done)
        return;
    done = true;
    if (::geteuid() == 0 && !qEnvironmentVariableIsSet("QTWEBENGINE_DISABLE_SANDBOX")) {
        qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
        qCWarning(lcWebEngine) << "running as root: the web engine runs without its sandbox";
    }
}

class Page : public QWebEnginePage {
public:
    Page(QWebEngineProfile* profile, const WebPageCallbacks& callbacks)
        : QWebEnginePage(profile, nullptr), m_callbacks(callbacks) {
        m_clock.start();
        // No window is ever made for a page: a clicked one is handed over, the rest dropped.
        connect(this, &QWebEnginePage::newWindowRequested, this, [this](QWebEngineNewWindowRequest& request) {
            apply({PageRequest::NewWindow, request.requestedUrl(), url(), true, request.isUserInitiated()});
        });
    }

    void memberClicked() { m_policy.memberClicked(m_clock.elapsed()); }
    // False when the page may not have what it asked for.
    bool apply(const NavigationPolicy::Request& request) {
        const auto d = m_policy.decide(request, m_clock.elapsed());
        switch (d.verdict) {
        case NavigationPolicy::Verdict::Follow:
            return true;
        case NavigationPolicy::Verdict::HandOver:
            m_callbacks.handOver(request.target);
            return false;
        case NavigationPolicy::Verdict::Drop:
            m_callbacks.dropped(request.target, d.reason);
            return false;
        }
        return false;
    }

protected:
    bool acceptNavigationRequest(const QUrl& url, NavigationType type, bool isMainFrame) override {
        return apply({requestOf(type), url, this->url(), isMainFrame});
    }
    QWebEnginePage* createWindow(WebWindowType) override { return nullptr; }

private:
    WebPageCallbacks m_callbacks;
    NavigationPolicy m_policy;
    QElapsedTimer m_clock;
};

// Takes the member's clicks from the widgets the engine's view gets its input through: a
// left press and release close together.
class ClickWatch : public QObject {
public:
    ClickWatch(QWebEngineView* view, Page* page) : QObject(view), m_page(page) { watch(view); }

protected:
    bool eventFilter(QObject* watched, QEvent* e) override {
        switch (e->type()) {
        case QEvent::ChildAdded:
            if (auto* child = static_cast<QChildEvent*>(e)->child(); child->isWidgetType())
                watch(child);
            break;
        case QEvent::MouseButtonPress: {
            auto* m = static_cast<QMouseEvent*>(e);
            if (m->button() == Qt::LeftButton) {
                m_pressAt = m->globalPosition().toPoint();
                m_pressed = true;
            }
            break;
        }
        case QEvent::MouseButtonRelease: {
            auto* m = static_cast<QMouseEvent*>(e);
            if (m->button() == Qt::LeftButton && m_pressed
                && (m->globalPosition().toPoint() - m_pressAt).manhattanLength()
                       < QGuiApplication::styleHints()->startDragDistance()
                && m_page)
                m_page->memberClicked();
            m_pressed = false;
            break;
        }
        default:
            break;
        }
        return QObject::eventFilter(watched, e);
    }

private:
    void watch(QObject* o) {
        o->installEventFilter(this);
        for (QObject* child : o->children())
            if (child->isWidgetType())
                child->installEventFilter(this);
    }

    QPointer<Page> m_page;
    QPoint m_pressAt;
    bool m_pressed = false;
};

class EnginePage : public WebEnginePage {
public:
    EnginePage(QWidget* host, WebPageCallbacks callbacks) {
        // An off-the-record profile: no disk cache or cookies left behind.
        m_profile = new QWebEngineProfile;
        m_page = new Page(m_profile, callbacks);
        QObject::connect(m_profile, &QWebEngineProfile::downloadRequested, m_page,
                         [page = m_page](QWebEngineDownloadRequest* download) {
                             if (!page->apply({PageRequest::Download, download->url(), page->url()}))
                                 download->cancel();
                         });
        m_view = new QWebEngineView(host);
        m_view->setObjectName(QStringLiteral("engineView"));
        m_view->setPage(m_page);
        new ClickWatch(m_view, m_page);
        m_view->settings()->setAttribute(QWebEngineSettings::LocalContentCanAccessFileUrls, false);
        m_view->setContextMenuPolicy(Qt::NoContextMenu);
        QObject::connect(m_view, &QWebEngineView::loadFinished, m_view,
                         [loaded = callbacks.loaded](bool ok) { loaded(ok); });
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
    Page* m_page = nullptr;
    QWebEngineView* m_view = nullptr;
};

} // namespace

WebEnginePage* createEnginePage(QWidget* host, WebPageCallbacks callbacks) {
    prepareEngine();
    return new EnginePage(host, std::move(callbacks));
}

} // namespace kvr
