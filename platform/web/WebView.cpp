#include "platform/web/WebView.h"

#include "platform/Application.h"
#include "platform/Module.h"
#include "platform/Settings.h"
#include "platform/web/NavigationPolicy.h"
#include "platform/web/WebEngineModule.h"
#include "platform/web/WebHelperProtocol.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QLabel>
#include <QScreen>
#include <QLoggingCategory>
#include <QPalette>
#include <QPointer>
#include <QProcess>
#include <QTimer>

namespace kvr {

Q_LOGGING_CATEGORY(lcWeb, "kvr.web")

namespace {

// Loaded once, on the first page; a module that cannot be loaded is tried again next time.
WebEngineModule* engineModule() {
    return loadedModule<WebEngineModule>(Settings::WebEngineModule, "kvr_webengine", lcWeb);
}

// The native window kvr-web makes its page's window in: white, as the page's background,
// until the page covers it. Only it is native: its ancestors and their other children stay
// drawn in the window's own surface (a window container would make them all native).
QWidget* pageSlot(QWidget* parent) {
    auto* slot = new QWidget(parent);
    slot->setAttribute(Qt::WA_DontCreateNativeAncestors);
    slot->setAttribute(Qt::WA_NativeWindow);
    slot->setAutoFillBackground(true);
    QPalette white = slot->palette();
    white.setColor(QPalette::Window, Qt::white);
    slot->setPalette(white);
    return slot;
}

// How long kvr-web may take to end after its orders stop before it is ended.
constexpr int helperEndMs = 3000;

} // namespace

struct WebView::Helper {
    // Parentless: after the view is gone it still has to see the helper end.
    QProcess* process = nullptr;
    QWidget* container = nullptr;
    QWidget* slot = nullptr;
    // The page as last seen, shown in its place while an overlay of the window is over it.
    QLabel* still = nullptr;
    QPointer<QWidget> window;
    WebHelperLines lines;
};

WebView::WebView(QWidget* parent) : QWidget(parent) {}

WebView::~WebView() {
    stopHelper();
}

void WebView::prepareApplication() {
    // Qt has not chosen its platform yet: guess it as Qt does. A wrong guess costs OpenGL at
    // start (a Wayland session that ends up on X11), or, the other way, the engine refuses to
    // run in the client and the article says it cannot be opened.
    const QByteArray asked = qgetenv("QT_QPA_PLATFORM").split(';').first();
    const bool x11 = asked.isEmpty()
                         ? !(qgetenv("XDG_SESSION_TYPE") == "wayland" && qEnvironmentVariableIsSet("WAYLAND_DISPLAY"))
                         : asked.startsWith("xcb");
    if (!x11)
        QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
}

bool WebView::pagesRunInHelper() {
    return QGuiApplication::platformName() == QLatin1String("xcb");
}

qint64 WebView::helperProcessId() const {
    return m_helper && m_helper->process ? m_helper->process->processId() : 0;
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
    if (pagesRunInHelper())
        return startHelper(url);
    if (!ensureEngine())
        return false;
    m_requested = url;
    m_page->load(url);
    return true;
}

bool WebView::startHelper(const QUrl& url) {
    const QByteArray load = WebHelperLines::lineFor({WebHelperMessage::Kind::Load, url});
    if (load.isEmpty()) {
        qCInfo(lcWeb) << "not loaded: the address is too long";
        return false;
    }
    m_requested = url;
    if (!m_helper) {
        m_helper = std::make_unique<Helper>();
        // The slot's own parent, so that nothing beside it in the view is made native too.
        m_helper->container = new QWidget(this);
        m_helper->container->setGeometry(rect());
        QWidget* slot = pageSlot(m_helper->container);
        m_helper->slot = slot;
        slot->setGeometry(rect());
        m_helper->container->show();
        m_helper->still = new QLabel(this);
        m_helper->still->setGeometry(rect());
        m_helper->still->hide();
        // Alerts, toasts and sheets are children of the window drawn in its own surface,
        // which the page's window covers: watch them come and go.
        m_helper->window = window();
        m_helper->window->installEventFilter(this);
        for (QObject* child : m_helper->window->children())
            if (child->isWidgetType())
                child->installEventFilter(this);
        auto* process = new QProcess;
        m_helper->process = process;
        process->setProcessChannelMode(QProcess::ForwardedErrorChannel);
        connect(process, &QProcess::readyReadStandardOutput, this, &WebView::readHelper);
        connect(process, &QProcess::finished, this, [this] { helperEnded("ended"); });
        connect(process, &QProcess::errorOccurred, this, [this](QProcess::ProcessError e) {
            if (e == QProcess::FailedToStart)
                helperEnded("did not start");
        });
        connect(process, &QProcess::finished, process, &QObject::deleteLater);
        connect(process, &QProcess::errorOccurred, process, [process](QProcess::ProcessError e) {
            if (e == QProcess::FailedToStart)
                process->deleteLater();
        });
        process->start(Settings::programFile(Settings::WebHelper, "kvr-web"),
                       {QStringLiteral("--parent"), QString::number(slot->winId())});
        process->write(WebHelperLines::lineFor({WebHelperMessage::Kind::Resize, {}, size()}));
    }
    m_helper->process->write(load);
    return true;
}

void WebView::readHelper() {
    if (!m_helper)
        return;
    QPointer<WebView> self = this;
    QProcess* process = m_helper->process;
    while (process->bytesAvailable() > 0) {
        const QByteArray bytes = process->read(WebHelperLines::MaxLineBytes);
        for (const QByteArray& line : m_helper->lines.feed(bytes)) {
            const WebHelperMessage m = WebHelperLines::fromHelper(line);
            switch (m.kind) {
            case WebHelperMessage::Kind::Loaded:
                Q_EMIT loadFinished(m.ok);
                break;
            case WebHelperMessage::Kind::Open:
                handOver(m.url);
                break;
            case WebHelperMessage::Kind::Dropped:
                Q_EMIT linkDropped(m.url);
                break;
            default:
                qCWarning(lcWeb) << "unreadable line from the page helper," << line.size() << "bytes";
                break;
            }
            // A receiver may have closed the page.
            if (!self || !m_helper)
                return;
        }
    }
}

void WebView::helperEnded(const char* why) {
    if (!m_helper)
        return;
    qCWarning(lcWeb) << "the page helper" << why;
    stopHelper();
    Q_EMIT failed();
}

void WebView::stopHelper() {
    if (!m_helper)
        return;
    const std::unique_ptr<Helper> helper = std::move(m_helper);
    QProcess* process = helper->process;
    disconnect(process, nullptr, this, nullptr);
    // Its input closing ends it; one that does not end is ended.
    if (process->state() != QProcess::NotRunning) {
        process->closeWriteChannel();
        QTimer::singleShot(helperEndMs, process, [process] { process->kill(); });
    }
    if (helper->window) {
        helper->window->removeEventFilter(this);
        for (QObject* child : helper->window->children())
            child->removeEventFilter(this);
    }
    helper->container->hide();
    helper->container->deleteLater();
    helper->still->deleteLater();
}

bool WebView::eventFilter(QObject* watched, QEvent* e) {
    if (!m_helper || !watched->isWidgetType())
        return QWidget::eventFilter(watched, e);
    if (watched == m_helper->window) {
        if (e->type() == QEvent::ChildAdded)
            if (QObject* child = static_cast<QChildEvent*>(e)->child(); child->isWidgetType())
                child->installEventFilter(this);
        if (e->type() == QEvent::ChildRemoved)
            QTimer::singleShot(0, this, &WebView::coverUnderOverlays);
    } else if (e->type() == QEvent::Show || e->type() == QEvent::Hide || e->type() == QEvent::Move
               || e->type() == QEvent::Resize) {
        QTimer::singleShot(0, this, &WebView::coverUnderOverlays);
    }
    return QWidget::eventFilter(watched, e);
}

// While another child of the window is shown over the view, the page's window is moved away
// and a picture of it stands in, so the overlay draws over the page as over any screen.
void WebView::coverUnderOverlays() {
    if (!m_helper || !m_helper->window)
        return;
    const QRect mine(mapTo(m_helper->window, QPoint(0, 0)), size());
    bool covered = false;
    for (QObject* child : m_helper->window->children()) {
        auto* w = qobject_cast<QWidget*>(child);
        if (w && w->isVisible() && !w->isAncestorOf(this) && w->geometry().intersects(mine) && !w->isWindow())
            covered = true;
    }
    // The page's window stays mapped, moved out of sight: one unmapped and mapped again
    // would not be drawn again by the engine.
    QWidget* slot = m_helper->slot;
    if (covered == m_helper->still->isVisible())
        return;
    if (covered) {
        if (QScreen* screen = slot->screen())
            m_helper->still->setPixmap(screen->grabWindow(slot->winId()));
        m_helper->still->setGeometry(rect());
        m_helper->still->show();
        slot->move(-4 * std::max(width(), 1) - 10000, 0);
    } else {
        slot->move(0, 0);
        m_helper->still->hide();
    }
}

bool WebView::ensureEngine() {
    if (m_page)
        return true;
    // Without shared contexts from the start the engine ends the process on its first page.
    if (!QCoreApplication::testAttribute(Qt::AA_ShareOpenGLContexts)) {
        qCWarning(lcWeb) << "the web engine cannot run in this process: it was not prepared at start";
        return false;
    }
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
    if (m_helper) {
        m_helper->container->setGeometry(rect());
        m_helper->slot->resize(size());
        m_helper->still->setGeometry(rect());
        m_helper->process->write(WebHelperLines::lineFor({WebHelperMessage::Kind::Resize, {}, size()}));
    }
}

} // namespace kvr
