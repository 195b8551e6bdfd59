#include "platform/web/WebView.h"

#include "platform/Application.h"
#include "platform/Settings.h"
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
    return kvr::isWebAddress(url);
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
    m_page.reset(module->createPage(
        this, [self](const QUrl& url) { if (self) self->handOver(url); },
        [self](bool ok) { if (self) Q_EMIT self->loadFinished(ok); }));
    QWidget* view = m_page->view();
    view->setGeometry(rect());
    view->show();
    return true;
}

// A link the member followed: web addresses leave for the browser, the rest are dropped.
void WebView::handOver(const QUrl& url) {
    if (isWebAddress(url)) {
        Application::shared()->openURL(url);
        Q_EMIT linkOpened(url);
    } else {
        qCInfo(lcWeb) << "link dropped" << url.scheme();
        Q_EMIT linkDropped(url);
    }
}

void WebView::resizeEvent(QResizeEvent* e) {
    QWidget::resizeEvent(e);
    if (QWidget* view = engineView())
        view->setGeometry(rect());
}

} // namespace kvr
