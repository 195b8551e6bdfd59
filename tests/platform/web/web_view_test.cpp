// The web view: only web addresses load; only links the member clicks go to the browser, one
// per click; whatever else a page tries is dropped.
#include <gtest/gtest.h>

#include <QProcess>
#include <QSignalSpy>
#include <QWebEnginePage>
#include <QWebEngineView>

#include "FakeService.h"
#include "LinkTaker.h"
#include "Ui.h"
#include "platform/web/WebView.h"

#include <unistd.h>

using namespace kvr;
using namespace kvr::test;

namespace {

// Takes the http and https links handed to the desktop, so that no browser starts.
class BrowserLinks : public LinkTaker {
public:
    BrowserLinks() : LinkTaker({"http", "https"}) {}
};

TEST(WebView, AcceptsOnlyHttpAndHttpsWithAHost) {
    KVR_SKIP_WEB_ENGINE_UNDER_SANITIZER();
    const std::pair<const char*, bool> cases[] = {
        {"http://127.0.0.1:5131/news/1.html", true},
        {"HTTPS://example.org/", true},
        {"http://", false},
        {"file:///etc/passwd", false},
        {"javascript:void(0)", false},
        {"tarvelion://safepay/?x=1", false},
        {"data:text/html,hi", false},
        {"news/1.html", false},
        {"", false},
    };
    for (const auto& [text, ok] : cases) {
        WebView view;
        EXPECT_EQ(view.loadRequest(QUrl(QString::fromUtf8(text))), ok) << text;
        EXPECT_EQ(view.engineView() != nullptr, ok) << text << ": the engine exists only for a page it loads";
        if (ok)
            EXPECT_TRUE(qobject_cast<QWebEngineView*>(view.engineView())) << "the engine's module was loaded";
    }
}

// A page of links, each a block 100 high across the page, in order from the top.
QByteArray linkPage(const QList<std::pair<QString, QString>>& links, const QString& script = QString()) {
    QString html = QStringLiteral("<html><head><style>body{margin:0} a{display:block;height:100px}</style></head>"
                                  "<body>");
    for (const auto& [attributes, text] : links)
        html += QStringLiteral("<a %1>%2</a>").arg(attributes, text);
    return (html + QStringLiteral("<script>%1</script></body></html>").arg(script)).toUtf8();
}

QWebEnginePage* enginePage(const WebView& view) {
    return qobject_cast<QWebEngineView*>(view.engineView())->page();
}

// Shows the page in a window of its own and waits until it is laid out for input.
bool showPage(WebView& view, const QUrl& address) {
    view.resize(375, 603);
    view.show();
    QSignalSpy loaded(&view, &WebView::loadFinished);
    if (!view.loadRequest(address) || !waitUntil([&] { return !loaded.isEmpty(); }, 30000)
        || !loaded.first().first().toBool())
        return false;
    // The page takes input once its first frame is shown.
    bool painted = false;
    enginePage(view)->runJavaScript(QStringLiteral("new Promise(r => requestAnimationFrame(() => r(1)))"),
                                    [&](const QVariant&) { painted = true; });
    return waitUntil([&] { return painted; }, 10000);
}

TEST(WebView, ClickedLinksLeaveForTheBrowserAndThePageStays) {
    KVR_SKIP_WEB_ENGINE_UNDER_SANITIZER();
    FakeService fake;
    BrowserLinks taker;
    fake.answer("page.html", Answer::raw(linkPage({{"href='https://example.org/more'", "more"},
                                                   {"target='_blank' href='http://example.org/new'", "new"},
                                                   {"href='file:///etc/passwd'", "file"},
                                                   {"href='tarvelion://safepay/?resultStatus=9000'", "own"}}),
                                         "text/html; charset=utf-8"));
    WebView view;
    const QUrl page(fake.baseUrl() + "page.html");
    ASSERT_TRUE(showPage(view, page));
    EXPECT_EQ(view.engineView()->geometry(), QRect(0, 0, 375, 603));

    QSignalSpy opened(&view, &WebView::linkOpened);
    QSignalSpy dropped(&view, &WebView::linkDropped);
    // The engine itself refuses the file link (index 2): nothing comes of that click.
    for (int i : {0, 1, 2, 3}) {
        const qsizetype before = opened.size() + dropped.size();
        ASSERT_TRUE(click(view.engineView(), QPoint(100, 100 * i + 50)));
        if (i != 2)
            ASSERT_TRUE(waitUntil([&] { return opened.size() + dropped.size() > before; }, 10000)) << "link " << i;
        // Each opener runs on its own: two at once may note their links in either order.
        ASSERT_TRUE(LinkTaker::settle());
    }
    ASSERT_TRUE(LinkTaker::settle());
    EXPECT_EQ(taker.taken(), (QList<QUrl>{QUrl("https://example.org/more"), QUrl("http://example.org/new")}));
    ASSERT_EQ(dropped.size(), 1);
    EXPECT_EQ(dropped[0][0].toUrl().scheme(), "tarvelion");
    processEvents(200);
    EXPECT_EQ(enginePage(view)->url(), page) << "the page stays";
    EXPECT_EQ(fake.requestsTo("page.html").size(), 1);
}

// A page that answers each click with windows and clicks of its own gets one link out
// per click of the member's.
TEST(WebView, OneClickHandsOverOneLink) {
    KVR_SKIP_WEB_ENGINE_UNDER_SANITIZER();
    FakeService fake;
    FakeService other(QStringLiteral("127.0.0.2"));
    BrowserLinks taker;
    const QString away = other.baseUrl() + "away.html";
    fake.answer("page.html", Answer::raw(linkPage({{"id='link' href='" + away + "?clicked'", "link"},
                                                   {"id='more' href='" + away + "?scripted'", "more"}},
                                                  "document.getElementById('link').addEventListener('click', () => {"
                                                  "  for (let i = 0; i < 5; ++i) window.open('"
                                                      + away
                                                      + "?open' + i);"
                                                        "  document.getElementById('more').click();"
                                                        "});"),
                                         "text/html; charset=utf-8"));
    WebView view;
    ASSERT_TRUE(showPage(view, QUrl(fake.baseUrl() + "page.html")));
    QSignalSpy dropped(&view, &WebView::linkDropped);
    for (int clicks = 1; clicks <= 2; ++clicks) {
        ASSERT_TRUE(click(view.engineView(), QPoint(100, 50)));
        ASSERT_TRUE(waitUntil([&] { return taker.taken().size() == clicks && dropped.size() == 6 * clicks; }, 10000))
            << "taken " << taker.taken().size() << ", dropped " << dropped.size();
    }
    processEvents(500);
    // The page's own window in answer to the click comes before the link and takes the click.
    EXPECT_EQ(taker.taken().size(), 2) << "one link per click";
    EXPECT_EQ(dropped.size(), 12);
    EXPECT_TRUE(other.requests().isEmpty()) << "nothing of the other origin was fetched";
}

// A page left alone tries to reach the desktop every way it has; none gets there, and the
// page stays or moves only within its own origin.
TEST(WebView, APageOnItsOwnHandsNothingToTheDesktop) {
    KVR_SKIP_WEB_ENGINE_UNDER_SANITIZER();
    FakeService fake;
    FakeService other(QStringLiteral("127.0.0.2"));
    BrowserLinks taker;
    const QString away = other.baseUrl() + "away.html";
    // One step at a time: a navigation the page starts replaces one still on its way.
    fake.answer(
        "page.html",
        Answer::raw(
            linkPage({{"id='away' href='" + away + "?click'", "away"},
                      {"id='blank' target='_blank' href='" + away + "?blank'", "blank"},
                      {"id='own' href='tarvelion://safepay/?resultStatus=9000'", "own"},
                      {"id='file' href='file.bin' download", "file"}},
                     "const steps = ["
                     "  () => { for (let i = 0; i < 30; ++i) window.open('"
                         + away
                         + "?open' + i); },"
                           "  () => document.getElementById('away').click(),"
                           "  () => document.getElementById('blank').click(),"
                           "  () => document.getElementById('own').click(),"
                           "  () => { location.href = '"
                         + away
                         + "?location'; },"
                           "  () => document.getElementById('file').click(),"
                           "  () => { location.href = 'next.html'; },"
                           "];"
                           "let step = 0;"
                           "(function next() { steps[step++](); if (step < steps.length) setTimeout(next, 300); })();"),
            "text/html; charset=utf-8"));
    fake.answer("file.bin", Answer::raw(QByteArray(1000, 'x'), "application/octet-stream"));
    fake.answer("next.html", Answer::raw("<html><body>next</body></html>", "text/html; charset=utf-8"));
    WebView view;
    QSignalSpy dropped(&view, &WebView::linkDropped);
    QSignalSpy opened(&view, &WebView::linkOpened);
    view.resize(375, 603);
    view.show();
    ASSERT_TRUE(view.loadRequest(QUrl(fake.baseUrl() + "page.html")));
    ASSERT_TRUE(waitUntil([&] { return !fake.requestsTo("next.html").isEmpty(); }, 30000))
        << "the page ran to its end; dropped " << dropped.size();
    ASSERT_TRUE(waitUntil([&] { return dropped.size() >= 34; }, 5000)) << dropped.size();
    processEvents(500);

    ASSERT_TRUE(LinkTaker::settle());
    EXPECT_TRUE(taker.taken().isEmpty()) << taker.takenTexts().join(' ').toStdString();
    EXPECT_TRUE(opened.isEmpty());
    QStringList drops;
    for (const auto& d : dropped)
        drops << d[0].toUrl().toString();
    QStringList expected;
    for (int i = 0; i < 30; ++i)
        expected << away + "?open" + QString::number(i);
    // The engine itself refuses a script's link of another scheme.
    expected << away + "?click" << away + "?blank" << away + "?location" << fake.baseUrl() + "file.bin";
    EXPECT_EQ(drops, expected);
    EXPECT_TRUE(other.requests().isEmpty()) << "nothing of the other origin was fetched";
    EXPECT_TRUE(waitUntil([&] { return enginePage(view)->url() == QUrl(fake.baseUrl() + "next.html"); }))
        << "a move within the page's own origin is followed";
}

// As root the engine ends the whole process when its sandbox is on; the client turns it
// off itself (and says so), whatever the scripts that start it set. Run in a child whose
// environment has no such setting.
TEST(WebView, APageOpensWithoutTheSandboxSettingOfTheScripts) {
    KVR_SKIP_WEB_ENGINE_UNDER_SANITIZER();
    FakeService fake;
    fake.answer("page.html", Answer::raw("<html><body>x</body></html>", "text/html; charset=utf-8"));
    if (qEnvironmentVariableIsSet("KVR_TEST_WEB_CHILD")) {
        WebView view;
        QSignalSpy loaded(&view, &WebView::loadFinished);
        ASSERT_TRUE(view.loadRequest(QUrl(fake.baseUrl() + "page.html")));
        ASSERT_TRUE(waitUntil([&] { return !loaded.isEmpty(); }, 30000));
        EXPECT_TRUE(loaded.first().first().toBool());
        return;
    }
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove(QStringLiteral("QTWEBENGINE_DISABLE_SANDBOX"));
    env.remove(QStringLiteral("QTWEBENGINE_CHROMIUM_FLAGS"));
    env.insert(QStringLiteral("KVR_TEST_WEB_CHILD"), QStringLiteral("1"));
    QProcess child;
    child.setProcessEnvironment(env);
    const auto* test = testing::UnitTest::GetInstance()->current_test_info();
    child.start(QCoreApplication::applicationFilePath(),
                {QStringLiteral("--gtest_filter=%1.%2")
                     .arg(QString::fromUtf8(test->test_suite_name()), QString::fromUtf8(test->name()))});
    ASSERT_TRUE(child.waitForStarted());
    ASSERT_TRUE(waitUntil([&] { return child.state() == QProcess::NotRunning; }, 90000));
    const QString err = QString::fromLocal8Bit(child.readAllStandardError());
    EXPECT_EQ(child.exitStatus(), QProcess::NormalExit) << err.toStdString();
    EXPECT_EQ(child.exitCode(), 0) << err.toStdString();
    EXPECT_FALSE(err.contains(QStringLiteral("Running as root without --no-sandbox"))) << err.toStdString();
    if (::geteuid() == 0)
        EXPECT_TRUE(err.contains(QStringLiteral("running as root: the web engine runs without its sandbox")))
            << err.toStdString();
}

} // namespace
