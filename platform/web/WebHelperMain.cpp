// kvr-web: the client's news page in a process of its own, so that nothing of the web engine
// or of OpenGL enters the client, and all of it goes when the page closes. Its window is made
// inside the client's (--parent, an X window id); orders come on standard input, what the
// page does leaves on standard output (WebHelperProtocol.h). It ends when its input closes.
#include "platform/web/WebEngineModule.h"
#include "platform/web/WebHelperProtocol.h"

#include <QApplication>
#include <QLoggingCategory>
#include <QSocketNotifier>
#include <QTimer>
#include <QVBoxLayout>
#include <QWidget>
#include <QWindow>

#include <cerrno>
#include <cstdio>
#include <functional>
#include <memory>
#include <unistd.h>

using namespace kvr;

namespace {

Q_LOGGING_CATEGORY(lcHelper, "kvr.web")

void send(const WebHelperMessage& m) {
    const QByteArray line = WebHelperLines::lineFor(m);
    if (line.isEmpty()) {
        qCInfo(lcHelper) << "not reported: the address is too long";
        return;
    }
    // Lines are far below the pipe's atomic size; a client that stopped reading has ended.
    for (qsizetype done = 0; done < line.size();) {
        const ssize_t n = ::write(STDOUT_FILENO, line.constData() + done, size_t(line.size() - done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return;
        done += n;
    }
}

// Calls back on each event of one object.
class EventWatch : public QObject {
public:
    EventWatch(QObject* watched, std::function<void(QEvent*)> onEvent) : m_onEvent(std::move(onEvent)) {
        watched->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject*, QEvent* e) override {
        m_onEvent(e);
        return false;
    }

private:
    std::function<void(QEvent*)> m_onEvent;
};

} // namespace

int main(int argc, char** argv) {
    // The engine's compositor shares its contexts with this process's windows.
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("kvr-web"));
    QApplication::setOrganizationName(QStringLiteral("kvr"));

    WId parent = 0;
    const QStringList args = QCoreApplication::arguments();
    if (const qsizetype i = args.indexOf(QStringLiteral("--parent")); i >= 0 && i + 1 < args.size())
        parent = args[i + 1].toULongLong();
    if (!parent) {
        std::fprintf(stderr, "usage: kvr-web --parent WINDOW-ID (the client starts it)\n");
        return 2;
    }

    auto host = std::make_unique<QWidget>();
    host->setAttribute(Qt::WA_NativeWindow);
    host->setStyleSheet(QStringLiteral("background: white"));
    new QVBoxLayout(host.get());
    host->layout()->setContentsMargins(0, 0, 0, 0);

    WebPageCallbacks callbacks;
    callbacks.handOver = [](const QUrl& url) { send({WebHelperMessage::Kind::Open, url}); };
    callbacks.dropped = [](const QUrl& url, const char* reason) {
        qCInfo(lcHelper).noquote() << "dropped:" << reason << url.scheme() + QLatin1Char(' ') + url.host().left(100);
        send({WebHelperMessage::Kind::Dropped, url});
    };
    callbacks.loaded = [](bool ok) { send({WebHelperMessage::Kind::Loaded, {}, {}, ok}); };
    std::unique_ptr<WebEnginePage> page(createEnginePage(host.get(), std::move(callbacks)));
    host->layout()->addWidget(page->view());

    // The window is made once the engine's own drawing widget is inside the view: a window
    // made before it would be made again as a top-level window of its own (its surface
    // changes for the engine). It is a child of the client's window from the start.
    QWindow* const client = QWindow::fromWinId(parent);
    bool embedded = false;
    auto embed = [&] {
        if (embedded)
            return;
        embedded = true;
        host->createWinId();
        host->windowHandle()->setParent(client);
        host->show();
    };
    EventWatch drawing(page->view(), [&](QEvent* e) {
        if (e->type() == QEvent::ChildAdded && static_cast<QChildEvent*>(e)->child()->isWidgetType())
            QTimer::singleShot(0, &app, embed);
    });
    // Should the engine make its window again all the same, it goes back inside the client's.
    EventWatch remade(host.get(), [&](QEvent* e) {
        if (e->type() == QEvent::WinIdChange && host->windowHandle() && host->windowHandle()->parent() != client)
            host->windowHandle()->setParent(client);
    });
    WebHelperLines lines;
    QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
    QObject::connect(&input, &QSocketNotifier::activated, &app, [&] {
        char buffer[4096];
        const ssize_t n = ::read(STDIN_FILENO, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            return;
        if (n <= 0) {
            // exit, not quit: quit asks the windows first, and the client's end may have
            // taken this one's window with it.
            input.setEnabled(false);
            QCoreApplication::exit(0);
            return;
        }
        for (const QByteArray& line : lines.feed(QByteArrayView(buffer, n))) {
            const WebHelperMessage m = WebHelperLines::fromClient(line);
            if (m.kind == WebHelperMessage::Kind::Load) {
                page->load(m.url);
                if (page->view()->findChild<QWidget*>())
                    QTimer::singleShot(0, &app, embed);
            } else if (m.kind == WebHelperMessage::Kind::Resize) {
                host->setGeometry(QRect(QPoint(0, 0), m.size));
            } else {
                qCWarning(lcHelper) << "unreadable order," << line.size() << "bytes";
            }
        }
    });
    const int status = app.exec();
    // The engine wants its page gone before the application.
    page.reset();
    host.reset();
    return status;
}
