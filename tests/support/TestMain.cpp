// Every test program starts here: a real QApplication on the offscreen
// platform, manual time, no animations, and a picture of the window for
// every failed test.
#include <gtest/gtest.h>

#include <QApplication>
#include <QTimer>

#include "Ui.h"
#include "app/core/AppDelegate.h"
#include "platform/Application.h"
#include "platform/Clock.h"
#include "platform/Settings.h"

namespace {
class PictureOnFailure : public testing::EmptyTestEventListener {
    void OnTestEnd(const testing::TestInfo& info) override {
        if (info.result()->Failed() && kvr::Application::shared()->keyWindow()) {
            const QString path = kvr::test::saveWindowPicture(QStringLiteral("%1.%2").arg(
                QString::fromUtf8(info.test_suite_name()), QString::fromUtf8(info.name())));
            std::fprintf(stderr, "window picture: %s\n", qPrintable(path));
        }
    }
};
}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    testing::InitGoogleTest(&argc, argv);
    kvr::Settings::setOverride(QString::fromLatin1(kvr::Settings::Animations), QStringLiteral("0"));
    kvr::Clock::setManual(QDateTime(QDate(2026, 12, 17), QTime(10, 0, 0)));
    // Screens ask app/ for the shell, the login screen and device binding, as in the client.
    kvr::AppDelegate::shared()->connectScreens();
    testing::UnitTest::GetInstance()->listeners().Append(new PictureOnFailure);
    const int failed = RUN_ALL_TESTS();
    // End as the client ends: the event loop returns, so whatever waits for
    // aboutToQuit (the network client) is torn down while the application exists.
    QTimer::singleShot(0, &app, &QCoreApplication::quit);
    app.exec();
    return failed;
}
