// The web view: only web addresses load; links clicked in a page go to the browser or are dropped.
#include <gtest/gtest.h>

#include <QSignalSpy>
#include <QWebEnginePage>
#include <QWebEngineView>

#include "FakeService.h"
#include "LinkTaker.h"
#include "Ui.h"
#include "platform/web/WebView.h"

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
        {"http://127.0.0.1:5131/news/1.html", true}, {"HTTPS://example.org/", true}, {"http://", false},
        {"file:///etc/passwd", false}, {"javascript:void(0)", false}, {"tarvelion://safepay/?x=1", false},
        {"data:text/html,hi", false}, {"news/1.html", false}, {"", false},
    };
    for (const auto& [text, ok] : cases) {
        WebView view;
        EXPECT_EQ(view.loadRequest(QUrl(QString::fromUtf8(text))), ok) << text;
        EXPECT_EQ(view.engineView() != nullptr, ok) << text << ": the engine exists only for a page it loads";
        if (ok)
            EXPECT_TRUE(qobject_cast<QWebEngineView*>(view.engineView())) << "the engine's module was loaded";
    }
}

TEST(WebView, DISABLED_ClickedLinksLeaveForTheBrowserAndThePageStays) {
    KVR_SKIP_WEB_ENGINE_UNDER_SANITIZER();
    FakeService fake;
    BrowserLinks taker;
    fake.answer("page.html", Answer::raw("<html><body>"
                                         "<a id='web' href='https://example.org/more'>more</a>"
                                         "<a id='blank' target='_blank' href='http://example.org/new'>new</a>"
                                         "<a id='file' href='file:///etc/passwd'>file</a>"
                                         "<a id='own' href='tarvelion://safepay/?resultStatus=9000'>own</a>"
                                         "</body></html>",
                                         "text/html; charset=utf-8"));
    WebView view;
    view.resize(375, 603);
    QSignalSpy loaded(&view, &WebView::loadFinished);
    const QUrl page(fake.baseUrl() + "page.html");
    ASSERT_TRUE(view.loadRequest(page));
    ASSERT_TRUE(waitUntil([&] { return !loaded.isEmpty(); }, 30000));
    ASSERT_TRUE(loaded.first().first().toBool());
    EXPECT_EQ(view.engineView()->geometry(), QRect(0, 0, 375, 603));

    QSignalSpy opened(&view, &WebView::linkOpened);
    QSignalSpy dropped(&view, &WebView::linkDropped);
    for (const char* id : {"web", "blank", "file", "own"}) {
        qobject_cast<QWebEngineView*>(view.engineView())->page()->runJavaScript(QStringLiteral("document.getElementById('%1').click();").arg(id));
        const qsizetype before = opened.size() + dropped.size();
        ASSERT_TRUE(waitUntil([&] { return opened.size() + dropped.size() > before; }, 10000)) << id;
    }
    ASSERT_TRUE(LinkTaker::settle());
    EXPECT_EQ(taker.taken(), (QList<QUrl>{QUrl("https://example.org/more"), QUrl("http://example.org/new")}));
    ASSERT_EQ(dropped.size(), 2);
    EXPECT_EQ(dropped[0][0].toUrl(), QUrl("file:///etc/passwd"));
    EXPECT_EQ(dropped[1][0].toUrl().scheme(), "tarvelion");
    processEvents(200);
    EXPECT_EQ(qobject_cast<QWebEngineView*>(view.engineView())->url(), page) << "the page stays";
    EXPECT_EQ(fake.requestsTo("page.html").size(), 1);
}

}  // namespace

