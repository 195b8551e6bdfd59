/*
 * Starts the client, or passes the start on to one that already runs. main() looks for a link
 * among its arguments and asks SingleInstance for the claim. With the claim, run() is queued and
 * builds the delegate; without it, handOver() reports a result that decides between run() and
 * exiting.
 */
#include "app/core/AppDelegate.h"
#include "platform/Application.h"
#include "platform/Log.h"
#include "platform/SingleInstance.h"
#include "platform/web/WebView.h"

#include <QApplication>
#include <QIcon>
#include <QTimer>

#include <cstdio>

namespace {
// The link the desktop started us with (a .desktop handler's %u), if any.
QUrl schemeLink(const QStringList& arguments) {
    // Skips the program's own name; the first valid link with the scheme wins and later arguments
    // are ignored.
    for (const QString& a : arguments.mid(1)) {
        const QUrl url(a, QUrl::StrictMode);
        if (url.isValid() && url.scheme().compare(QLatin1String("tarvelion"), Qt::CaseInsensitive) == 0)
            return url;
    }
    return QUrl();
}
} // namespace

int main(int argc, char** argv) {
    kvr::WebView::prepareApplication();
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("kvr"));
    QApplication::setOrganizationName(QStringLiteral("kvr"));
    QApplication::setApplicationVersion(QStringLiteral(KVR_VERSION));
    QApplication::setWindowIcon(QIcon(QStringLiteral(":/images/kvr.svg")));
    // Read after QApplication was built, which takes its own options out of the arguments.
    const QUrl link = schemeLink(QCoreApplication::arguments());
    auto* instance = new kvr::SingleInstance(kvr::SingleInstance::defaultName(), QStringLiteral("tarvelion"), &app);
    auto run = [instance, link] {
        kvr::Application::installQtTranslations();
        auto* delegate = new kvr::AppDelegate;
        kvr::Application::shared()->setDelegate(delegate);
        delegate->didFinishLaunching();
        QObject::connect(instance, &kvr::SingleInstance::linkReceived, delegate,
                         [delegate](const QUrl& url) { delegate->openURL(url, QStringLiteral("browser")); });
        // Opened after didFinishLaunching(), like the links from later starts connected just
        // above.
        if (!link.isEmpty())
            delegate->openURL(link, QStringLiteral("browser"));
    };
    if (instance->claim()) {
        // Queued, so it runs once app.exec() has started the event loop.
        QTimer::singleShot(0, run);
    } else {
        // Another client runs: it gets the link, or shows its window; this start never becomes a client.
        qCInfo(kvr::lcApp) << (link.isEmpty() ? "asking the running client for its window"
                                              : "handing the link to the running client");
        instance->handOver(link, [run, link](kvr::SingleInstance::Result r) {
            using Result = kvr::SingleInstance::Result;
            // The claim fell to this process after all, so it becomes the client; run() also opens
            // the link, which is therefore not lost.
            if (r == Result::Claimed) {
                run();
                return;
            }
            if (r == Result::Taken) {
                QCoreApplication::exit(0);
                return;
            }
            // Neither claimed nor taken: exit code 1 and a line on stderr tell whoever started
            // this process that its request had no effect.
            const char* what = link.isEmpty() ? "kvr is already running but did not show its window"
                                              : "kvr is already running but did not take the link; it was not handled";
            std::fprintf(stderr, "%s (%s)\n", what, r == Result::Refused ? "refused" : "no answer");
            QCoreApplication::exit(1);
        });
    }
    return app.exec();
}
