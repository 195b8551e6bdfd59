#include "app/core/AppDelegate.h"
#include "platform/Application.h"
#include "platform/SingleInstance.h"
#include "platform/web/WebView.h"

#include <QApplication>
#include <QIcon>

namespace {
// The link the desktop started us with (a .desktop handler's %u), if any.
QUrl schemeLink(const QStringList& arguments) {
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
    const QUrl link = schemeLink(QCoreApplication::arguments());
    auto* instance = new kvr::SingleInstance(kvr::SingleInstance::defaultName(), QStringLiteral("tarvelion"), &app);
    instance->forwardOrClaim(link, [instance, link](bool otherRuns) {
        if (otherRuns && !link.isEmpty()) {
            QCoreApplication::exit(0);   // the running client has the link
            return;
        }
        kvr::Application::installQtTranslations();
        auto* delegate = new kvr::AppDelegate;
        kvr::Application::shared()->setDelegate(delegate);
        delegate->didFinishLaunching();
        // A second plain start runs on its own; only the first one takes links.
        if (!otherRuns && instance->listen())
            QObject::connect(instance, &kvr::SingleInstance::linkReceived, delegate,
                             [delegate](const QUrl& url) { delegate->openURL(url, QStringLiteral("browser")); });
        if (!link.isEmpty())
            delegate->openURL(link, QStringLiteral("browser"));
    });
    return app.exec();
}
