// The gallery (scripts/gallery.sh): the walk of every screen on a real
// display, a picture of the display after each stop (so what another process
// draws, the news page, shows too) and an index.html of them with their
// screen class names. Runs only when KVR_GALLERY_DIR names the folder.
#include <gtest/gtest.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonDocument>
#include <QProcess>

#include "ScreenWalk.h"
#include "ServiceTest.h"
#include "platform/Settings.h"
#include "platform/ViewController.h"
#include "tools/server/ProtocolServer.h"

namespace kvr::test {
namespace {

QString escaped(const QString& s) {
    return s.toHtmlEscaped();
}

class Gallery : public ServiceTest {
protected:
    void SetUp() override {
        if (qEnvironmentVariableIsEmpty("KVR_GALLERY_DIR"))
            GTEST_SKIP() << "scripts/gallery.sh runs the gallery";
        ServiceTest::SetUp();
    }
};

TEST_F(Gallery, EveryScreenPictured) {
    const QString dir = qEnvironmentVariable("KVR_GALLERY_DIR");
    // kvr-server as gallery.sh started it; its data is the built-in sample's.
    const QString base = qEnvironmentVariable("KVR_GALLERY_SERVER");
    server::ProtocolServer local;
    if (base.isEmpty()) {
        local.setLogSink(nullptr);
        ASSERT_TRUE(local.listen());
    }
    Settings::setOverride(QString::fromLatin1(Settings::BaseUrl), base.isEmpty() ? local.baseUrl() : base);
    QDir().mkpath(dir);
    const bool display = QGuiApplication::platformName() != QLatin1String("offscreen");

    struct Shot {
        QString caption, screen, file;
        bool reached;
    };
    // No window manager gives the window the keyboard: it asks for it itself.
    if (display) {
        window()->activateWindow();
        EXPECT_TRUE(waitUntil([] { return window()->isActiveWindow(); }, 3000)) << "the window never became active";
    }
    QList<Shot> shots;
    const QJsonObject sample = QJsonDocument::fromJson(server::ProtocolServer::builtInSampleData()).object();
    ScreenWalk walk(sample, "lantu01", "123456");
    walk.run([&](const WalkStop& stop, ViewController* screen) {
        window()->raise();
        window()->repaint();
        processEvents(display ? 250 : 0);
        const QString file = QStringLiteral("%1.png").arg(shots.size() + 1, 2, 10, QLatin1Char('0'));
        const QString path = QDir(dir).filePath(file);
        if (display) {
            // The display's own picture, with every process's windows on it.
            QProcess::execute(QStringLiteral("import"), {"-window", "root", path});
        } else {
            window()->grab().save(path);
        }
        EXPECT_TRUE(QFile::exists(path)) << path.toStdString();
        EXPECT_TRUE(screen) << "the walk did not reach " << stop.screen.toStdString();
        shots << Shot{stop.caption, stop.screen, file, screen != nullptr};
        return true;
    });

    QFile index(QDir(dir).filePath("index.html"));
    ASSERT_TRUE(index.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QString html = QStringLiteral("<!doctype html><meta charset=\"utf-8\"><title>kvr gallery</title>\n"
                                  "<style>body{font-family:sans-serif;background:#eee}main{display:grid;"
                                  "grid-template-columns:repeat(auto-fill,minmax(390px,1fr));gap:16px}"
                                  "figure{margin:0;background:#fff;padding:6px}img{width:375px;border:1px solid #ccc}"
                                  "figcaption{font-size:13px}code{color:#060}.missed{color:#c00}</style>\n<main>\n");
    for (const Shot& s : shots)
        html += QStringLiteral("<figure><a href=\"%1\"><img src=\"%1\" alt=\"%2\"></a><figcaption>%3 %2 "
                               "<code>%4</code>%5</figcaption></figure>\n")
                    .arg(s.file, escaped(s.caption), s.file.left(2), s.screen,
                         s.reached ? QString() : QStringLiteral(" <b class=\"missed\">(not reached)</b>"));
    html += QStringLiteral("</main>\n");
    index.write(html.toUtf8());
}

} // namespace
} // namespace kvr::test
