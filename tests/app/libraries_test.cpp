// What the client maps at start: the media and code-reading libraries are
// loaded by the first scanner, not before; a media module that cannot be
// loaded leaves the scanner in its no-camera state and the client going on.
#include <gtest/gtest.h>

#include <QFile>
#include <QPointer>
#include <QProcess>
#include <QTemporaryDir>

#include "ServiceTest.h"
#include "app/KVRTabBarController.h"
#include "platform/NavigationController.h"
#include "platform/Reachability.h"
#include "platform/Settings.h"
#include "platform/UserDefaults.h"
#include "rental/KVRScanViewController.h"

using namespace kvr;
using namespace kvr::test;
using Reply = kvr::test::Answer;

namespace {

// Libraries loaded only for a scan, a camera shot or a spoken prompt.
const char* const kMediaLibraries[] = {"libQt6Multimedia.so", "libZXing.so"};
// The software OpenGL driver stack (Qt Gui itself links only the small dispatch libraries).
const char* const kOpenGlLibraries[] = {"libLLVM", "swrast_dri", "libgallium", "libGLX_mesa", "libEGL_mesa", "libglapi"};

QStringList mappedFiles(const QString& maps) {
    QFile f(maps);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    QStringList files;
    for (const QByteArray& line : f.readAll().split('\n')) {
        const qsizetype slash = line.indexOf('/');
        if (slash >= 0)
            files << QString::fromLocal8Bit(line.mid(slash));
    }
    files.removeDuplicates();
    return files;
}

QStringList mappedOf(const QStringList& files, const char* const* names, size_t count) {
    QStringList out;
    for (const QString& file : files)
        for (size_t i = 0; i < count; ++i)
            if (file.section(QLatin1Char('/'), -1).startsWith(QLatin1String(names[i])) ||
                file.contains(QLatin1String(names[i])))
                out << file;
    return out;
}

template <size_t N>
QStringList mapped(const char* const (&names)[N], const QString& maps = QStringLiteral("/proc/self/maps")) {
    return mappedOf(mappedFiles(maps), names, N);
}

class LibrariesTest : public ServiceTest {
protected:
    void SetUp() override {
        ServiceTest::SetUp();
        Reachability::setKindOverride(Reachability::Kind::WiFi);
    }
    void TearDown() override {
        Reachability::setKindOverride(std::nullopt);
        ServiceTest::TearDown();
    }
    // Starts as the client does, logging in automatically, up to the map home.
    void startToTheMapHome() {
        UserDefaults::setValue(UserDefaults::AutoLogin, true);
        rememberLogin("13912345678", "123456");
        fake.answerCmd("30001", Reply::ok(QJsonObject{{"apkVersion", "1.2.0"}, {"downloadUrl", ""}}));
        fake.answer("auth/login.json", Reply::ok(sampleSession()));
        ASSERT_TRUE(app->didFinishLaunching());
        ASSERT_TRUE(waitUntil([] { return qobject_cast<KVRTabBarController*>(window()->rootViewController()); }));
        processEvents(300);
    }
    // The member opens the scanner from the map home's "+" menu.
    KVRScanViewController* openScanner() {
        QWidget* add = byName<QWidget>("addBut");
        if (!add || !click(add))
            return nullptr;
        QWidget* row = byText(QStringLiteral("      扫一扫"));
        if (!row || !click(row))
            return nullptr;
        processEvents(100);
        auto* tabs = qobject_cast<KVRTabBarController*>(window()->rootViewController());
        auto* nav = tabs ? qobject_cast<NavigationController*>(tabs->selectedViewController()) : nullptr;
        return nav ? qobject_cast<KVRScanViewController*>(nav->topViewController()) : nullptr;
    }
};

TEST_F(LibrariesTest, MediaLibrariesAreMappedOnlyOnceTheFirstScannerOpens) {
    startToTheMapHome();
    EXPECT_EQ(mapped(kMediaLibraries), QStringList()) << "mapped before anyone scanned";

    KVRScanViewController* scan = openScanner();
    ASSERT_TRUE(scan);
    const QStringList after = mapped(kMediaLibraries);
    for (const char* name : kMediaLibraries)
        EXPECT_TRUE(after.join(' ').contains(QLatin1String(name))) << name << " not loaded by the scanner";
}

TEST_F(LibrariesTest, AMediaModuleThatCannotBeLoadedLeavesTheScannerWithoutACameraAndTheClientGoingOn) {
    Settings::setOverride(QString::fromLatin1(Settings::MediaModule), QStringLiteral("/nonexistent/kvr_media"));
    startToTheMapHome();
    KVRScanViewController* scan = openScanner();
    ASSERT_TRUE(scan);
    ASSERT_TRUE(waitUntil([&] { return byName<QWidget>("noCameraLabel", scan)->isVisible(); }));
    EXPECT_TRUE(byName<QWidget>("pictureBut", scan)->isVisible());
    EXPECT_EQ(mapped(kMediaLibraries), QStringList());

    // The scanner leaves as ever, and the map home is there to use.
    QPointer<KVRScanViewController> gone = scan;
    ASSERT_TRUE(click(byName<QWidget>("nav_back")));
    ASSERT_TRUE(waitUntil([&] { return !gone || !gone->isVisible(); }));
    ASSERT_TRUE(qobject_cast<KVRTabBarController*>(window()->rootViewController()));
    EXPECT_TRUE(byName<QWidget>("addBut")->isVisible());
}

// The client program itself: nothing of the media libraries is linked in.
TEST_F(LibrariesTest, TheClientProgramStartsWithoutTheMediaLibraries) {
    QTemporaryDir home;
    fake.answerCmd("30001", Reply::ok(QJsonObject{{"apkVersion", "1.2.0"}, {"downloadUrl", ""}}).held("version"));
    QProcess client;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("QT_QPA_PLATFORM", "offscreen");
    env.insert("HOME", home.path());
    env.insert("XDG_CONFIG_HOME", home.filePath("config"));
    env.insert("KVR_BASE_URL", fake.baseUrl());
    env.insert("KVR_LINKS_SOCKET", home.filePath("links"));
    client.setProcessEnvironment(env);
    client.start(QStringLiteral(KVR_CLIENT_BIN), {});
    ASSERT_TRUE(client.waitForStarted());
    ASSERT_TRUE(waitForCommand("30001", 1, 20000));
    const QString maps = QStringLiteral("/proc/%1/maps").arg(client.processId());
    EXPECT_FALSE(mappedFiles(maps).isEmpty());
    EXPECT_EQ(mapped(kMediaLibraries, maps), QStringList());
    fake.release("version");
    client.kill();
    client.waitForFinished();
}

// Enabled once the web engine's OpenGL set-up leaves the start path.
TEST_F(LibrariesTest, DISABLED_NoOpenGlLibraryIsMappedAtTheMapHome) {
    startToTheMapHome();
    EXPECT_EQ(mapped(kOpenGlLibraries), QStringList());
}

}  // namespace
