#include "app/core/AppDelegate.h"
#include "platform/Application.h"
#include "platform/web/WebView.h"

#include <QApplication>
#include <QIcon>

int main(int argc, char** argv) {
    kvr::WebView::prepareApplication();
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("kvr"));
    QApplication::setOrganizationName(QStringLiteral("kvr"));
    QApplication::setApplicationVersion(QStringLiteral(KVR_VERSION));
    QApplication::setWindowIcon(QIcon(QStringLiteral(":/images/kvr.svg")));
    kvr::Application::installQtTranslations();
    auto* delegate = new kvr::AppDelegate;
    kvr::Application::shared()->setDelegate(delegate);
    delegate->didFinishLaunching();
    return app.exec();
}
