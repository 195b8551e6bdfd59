#include "platform/web/WebView.h"

#include "platform/Application.h"
#include "platform/Settings.h"
#include "platform/web/NavigationPolicy.h"
#include "platform/web/WebEngineModule.h"

#include <QCoreApplication>
#include <QDir>
#include <QLoggingCategory>
#include <QPluginLoader>
#include <QPointer>

namespace kvr {

Q_LOGGING_CATEGORY(lcWeb, "kvr.web")

namespace {

// Loaded once, on the first page; a module that cannot be loaded is tried again next time.
WebEngineModule* engineModule() {
    static WebEngineModule* module = nullptr;
    if (module)
        return module;
    QString path = Settings::value(QString::fromLatin1(Settings::WebEngineModule));
    if (path.isEmpty())
        path = QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("kvr_webengine"));
    QPluginLoader loader(path);
    module = qobject_cast<WebEngineModule*>(loader.instance());
    if (!module)
        qCWarning(lcWeb) << "web engine module not loaded:" << loader.errorString();
    return module;
}

} // namespace

WebView::WebView(QWidget* parent) : QWidget(parent) {}

WebView::~WebView() = default;

void WebView::prepareApplication() {
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
}

bool WebView::isWebAddress(const QUrl& url) {
    return NavigationPolicy::isWebAddress(url);
}

QWidget* WebView::engineView() const {
    return m_page ? m_page->view() : nullptr;
}

bool WebView::loadRequest(const QUrl& url) {
    if (!isWebAddress(url)) {
        qCInfo(lcWeb) << "not loaded:" << url.scheme();
        return false;
    }
    if (!ensureEngine())
        return false;
    m_requested = url;
    m_page->load(url);
    return true;
}

bool WebView::ensureEngine() {
    if (m_page)
        return true;
    WebEngineModule* module = engineModule();
    if (!module)
        return false;
    QPointer<WebView> self = this;
    WebPageCallbacks callbacks;
    callbacks.handOver = [self](const QUrl& url) {
        if (self)
            self->handOver(url);
    };
    callbacks.dropped = [self](const QUrl& url, const char* reason) {
        if (self)
            self->drop(url, reason);
    };
    callbacks.loaded = [self](bool ok) {
        if (self)
            Q_EMIT self->loadFinished(ok);
    };
    m_page.reset(module->createPage(this, std::move(callbacks)));
    if (!m_page) {
        qCWarning(lcWeb) << "the web engine cannot run here";
        return false;
    }
    QWidget* view = m_page->view();
    view->setGeometry(rect());
    view->show();
    return true;
}

// A link the member clicked: web addresses leave for the browser (checked again here, as
// what comes from the engine is the page's word), the rest are dropped.
void WebView::handOver(const QUrl& url) {
    if (!isWebAddress(url)) {
        drop(url, "not a web address");
        return;
    }
    Application::shared()->openURL(url);
    Q_EMIT linkOpened(url);
}

void WebView::drop(const QUrl& url, const char* reason) {
    // Only where it pointed: the whole address is the page's text, of any length.
    qCInfo(lcWeb).noquote() << "dropped:" << reason << url.scheme() + QLatin1Char(' ') + url.host().left(100);
    Q_EMIT linkDropped(url);
}

void WebView::resizeEvent(QResizeEvent* e) {
    QWidget::resizeEvent(e);
    if (QWidget* view = engineView())
        view->setGeometry(rect());
}

} // namespace kvr
