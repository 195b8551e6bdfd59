// Every test program starts here: a real QApplication on the offscreen
// platform, manual time, no animations, and a picture of the window for
// every failed test.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QPointer>
#include <QTimer>
#include <unistd.h>

#include "Ui.h"
#include "app/core/AppDelegate.h"
#include "platform/Application.h"
#include "platform/Clock.h"
#include "platform/KeychainItem.h"
#include "platform/Settings.h"
#include "platform/web/WebView.h"

namespace {
class PictureOnFailure : public testing::EmptyTestEventListener {
    void OnTestEnd(const testing::TestInfo& info) override {
        if (info.result()->Failed() && kvr::Application::shared()->keyWindow()) {
            const QString path = kvr::test::saveWindowPicture(
                QStringLiteral("%1.%2").arg(QString::fromUtf8(info.test_suite_name()), QString::fromUtf8(info.name())));
            std::fprintf(stderr, "window picture: %s\n", qPrintable(path));
        }
    }
};
} // namespace

int main(int argc, char** argv) {
    // Each test program has user defaults and a remembered login of its own,
    // so programs run side by side; what it starts (the client, itself on a
    // display) inherits them.
    const QByteArray session = qgetenv("KVR_TEST_SESSION");
    if (!session.isEmpty() && qEnvironmentVariableIsEmpty("KVR_TEST_PROGRAM")) {
        const QByteArray program = QByteArray::number(::getpid());
        qputenv("KVR_TEST_PROGRAM", program);
        const QString config = QDir(QString::fromLocal8Bit(session))
                                   .filePath(QStringLiteral("program-%1/config").arg(QString::fromLatin1(program)));
        QDir().mkpath(config);
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(config));
        qputenv("KVR_KEYCHAIN_IDENTIFIER", QByteArray(kvr::KeychainItem::kIdentifier) + "-test-" + program);
    }
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    kvr::WebView::prepareApplication();
    QApplication app(argc, argv);
    // The test programs sit one folder below the client, its web engine module and kvr-web.
    const QDir top(QCoreApplication::applicationDirPath() + QStringLiteral("/.."));
    if (qEnvironmentVariableIsEmpty("KVR_WEB_ENGINEMODULE"))
        qputenv("KVR_WEB_ENGINEMODULE", top.filePath(QStringLiteral("kvr_webengine")).toLocal8Bit());
    if (qEnvironmentVariableIsEmpty("KVR_WEB_HELPER"))
        qputenv("KVR_WEB_HELPER", top.filePath(QStringLiteral("kvr-web")).toLocal8Bit());
    if (qEnvironmentVariableIsEmpty("KVR_MEDIA_MODULE"))
        qputenv("KVR_MEDIA_MODULE", top.filePath(QStringLiteral("kvr_media")).toLocal8Bit());
    // No test hands a link to the real desktop: without a LinkTaker every hand-over is refused.
    if (qEnvironmentVariableIsEmpty("KVR_LINKS_OPENER"))
        qputenv("KVR_LINKS_OPENER", "false");
    testing::InitGoogleTest(&argc, argv);
    kvr::Settings::setOverride(QString::fromLatin1(kvr::Settings::Animations), QStringLiteral("0"));
    kvr::Clock::setManual(QDateTime(QDate(2026, 12, 17), QTime(10, 0, 0)));
    // Screens ask app/ for the shell, the login screen and device binding, as in the client.
    kvr::AppDelegate::shared()->connectScreens();
    testing::UnitTest::GetInstance()->listeners().Append(new PictureOnFailure);
    const int status = RUN_ALL_TESTS();
    // End as the client ends: leaving the event loop emits aboutToQuit, whose
    // handlers free what is still in flight.
    QTimer::singleShot(0, &app, &QCoreApplication::quit);
    app.exec();
    // Windows have no parent the application would delete: delete them and
    // what waits for deleteLater, so that the leak check at exit finds nothing
    // of ours. A window may own another (a dialog): each is deleted only while it lives.
    QList<QPointer<QWidget>> windows;
    for (QWidget* w : QApplication::topLevelWidgets())
        windows << w;
    for (const QPointer<QWidget>& w : windows)
        delete w.data();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    return status;
}
