// News: the list from the Me tab, the news page with its web view and the share.
#include <gtest/gtest.h>

#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QScreen>
#include <QSignalSpy>
#include <QStandardPaths>

#include "LinkTaker.h"
#include "MeTab.h"
#include "XDisplay.h"
#include "member/KVRNewsCell.h"
#include "member/KVRNewsDetailsViewController.h"
#include "member/KVRNewsViewController.h"
#include "platform/Application.h"
#include "platform/Settings.h"
#include "platform/ShareService.h"
#include "platform/web/WebView.h"

#include <algorithm>
#include <csignal>

using namespace kvr;
using namespace kvr::test;
using Reply = kvr::test::Answer;

namespace {

// Fixture for the news tests, built on the Me tab fixture. A test first gives the fake server its
// answers, then openNews() goes from the Me tab to the list and openItem() from a row to its
// article. The helpers return null when another page came up, so callers assert the pointer before
// using it.
class NewsTest : public MeTabTest {
protected:
    // Builds one list entry as the server sends it, all values as strings. The id also serves as
    // the day, padded to two digits: 3 gives 资讯3 and 2026-12-03 09:30:00. So ids stay within 1 to
    // 31 to make real dates. Without content the entry points to news/<id>.html on the fake
    // server.
    QJsonObject item(int id, const QString& content = QString()) {
        return QJsonObject{
            {"id", QString::number(id)},
            {"infoTitle", QStringLiteral("资讯%1").arg(id)},
            {"infoDT", QStringLiteral("2026-12-%1 09:30:00").arg(id, 2, 10, QLatin1Char('0'))},
            {"infoContent", content.isEmpty() ? QStringLiteral("%1news/%2.html").arg(fake.baseUrl()).arg(id) : content},
            {"infoType", "1"}};
    }
    // The answer to 10012 has to be set before this call, because opening the list sends that
    // command. The expectations here do not stop the test, hence the null check before waiting and
    // the assertion callers make on the result.
    KVRNewsViewController* openNews() {
        answerLoads();
        openMeTab();
        EXPECT_TRUE(click(menuRow(0, 4)));
        auto* news = qobject_cast<KVRNewsViewController*>(top());
        EXPECT_TRUE(news);
        if (news)
            EXPECT_TRUE(waitForCommand("10012"));
        settle();
        return news;
    }
    KVRNewsCell* row(KVRNewsViewController* news, int i) {
        return qobject_cast<KVRNewsCell*>(news->listView()->cellForRow({0, i}));
    }
    // The events are run after the click so that the article can become the top page before it is
    // read.
    KVRNewsDetailsViewController* openItem(KVRNewsViewController* news, int i) {
        EXPECT_TRUE(click(row(news, i)));
        processEvents();
        return qobject_cast<KVRNewsDetailsViewController*>(top());
    }
    // A missing label gives a text that no expectation uses, so the comparison fails with a
    // readable message instead of following a null pointer.
    static QString labelText(QWidget* w, const char* name) {
        auto* l = byName<QLabel>(name, w);
        return l ? l->text() : QStringLiteral("(none)");
    }
    // In the test program's own run: runs this test again on an X display of its own and
    // checks that it passed there; why not, when it could not run.
    QString runOnXDisplay() {
        if (QStandardPaths::findExecutable(QStringLiteral("xdotool")).isEmpty())
            return QStringLiteral("xdotool is not installed (scripts/deps.sh installs it)");
        XDisplay display;
        if (!display.running())
            return QStringLiteral("no X display: ") + display.why();
        QString output;
        // Exit status 0 is not enough: a run in which the test was skipped or not matched by the
        // filter also ends with 0. Googletest then reports 0 tests passed, so the line for exactly
        // 1 passed test shows that the body really ran.
        EXPECT_EQ(display.runTest(&output), 0) << output.toStdString();
        EXPECT_TRUE(output.contains(QStringLiteral("[  PASSED  ] 1 test"))) << output.toStdString();
        // The child's output is captured and otherwise printed only on failure, so its memory
        // figures are passed on here.
        for (const QString& line : output.split(QLatin1Char('\n')))
            if (line.startsWith(QLatin1String("resident memory")))
                std::fprintf(stderr, "%s\n", qPrintable(line));
        // Empty means that the run took place, not that it passed: a failure in the child is
        // already recorded by the expectations above.
        return {};
    }
};

TEST_F(NewsTest, TheListShowsTheFirstPageInTheServersOrderAndOpensAnItem) {
    KVR_SKIP_WEB_ENGINE_UNDER_SANITIZER();
    QJsonArray items;
    // Ids 25 down to 16 make one full page of ten. The order is descending so that a list sorted
    // by id upwards would be noticed.
    for (int id = 25; id > 15; --id)
        items.append(item(id));
    fake.answerCmd("10012", listAnswer(items));
    KVRNewsViewController* news = openNews();
    ASSERT_TRUE(news);
    EXPECT_EQ(news->shownTitle(), "澜途达资讯");

    // The whole body is compared, so an additional or missing key fails too, and so does a page
    // number sent as a number instead of a string.
    const RecordedRequest r = fake.commands("10012").first();
    EXPECT_EQ(r.json, (QJsonObject{{"cmd", "10012"}, {"paging", "1"}, {"pageIndex", "1"}, {"pageSize", "10"}}));
    ASSERT_EQ(news->listView()->numberOfRows(0), 10);
    EXPECT_EQ(news->listView()->rectForRow({0, 1}).height(), 55);
    EXPECT_EQ(labelText(row(news, 0), "titleLab"), "资讯25");
    EXPECT_EQ(labelText(row(news, 0), "timeLab"), "2026-12-25 09:30:00");
    EXPECT_EQ(labelText(row(news, 2), "titleLab"), "资讯23");
    EXPECT_FALSE(byName<QLabel>("emptyLabel", news));

    auto* page = openItem(news, 2);
    ASSERT_TRUE(page);
    EXPECT_EQ(page->shownTitle(), "资讯详情");
    // Row 2 is the third entry, 25 - 2 = 23, which shows that the click opens the entry of its own
    // row.
    EXPECT_EQ(page->newsModel()->I_D(), "23");
}

// All cases run in one client. The first starts it through openNews(); the later ones leave the
// list and open it again, since each opening sends the request anew and gets that case's answer.
TEST_F(NewsTest, EmptyAndFailedAnswers) {
    struct Case {
        const char* name;
        Reply answer;
        bool label;
        QStringList toasts;
    };
    // An answer without a list, and a list whose entries are not objects, count as empty: label
    // and no toast. A failure shows the server's message as a toast and no label, so the member is
    // not told that there is no news.
    const QList<Case> cases = {
        {"empty list", listAnswer({}), true, {}},
        {"no list", Reply::ok(QJsonObject{}), true, {}},
        {"only non-objects", listAnswer({1, "x"}), true, {}},
        {"failure", Reply::fail("资讯加载失败"), false, {"资讯加载失败"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fake.answerCmd("10012", c.answer);
        // Cleared before the list opens, because the toasts are compared as a whole list at the
        // end of the case.
        clearToasts();
        if (!shell) {
            openNews();
        } else {
            back();
            settle();
            ASSERT_TRUE(click(menuRow(0, 4)));
            // Requests of earlier cases stay recorded, so the wait asks for one more than are
            // recorded at this point.
            EXPECT_TRUE(waitForCommand("10012", int(fake.commands("10012").size()) + 1));
            settle();
        }
        auto* news = qobject_cast<KVRNewsViewController*>(top());
        ASSERT_TRUE(news);
        EXPECT_EQ(news->listView()->numberOfRows(0), 0);
        auto* label = byName<QLabel>("emptyLabel", news);
        // A label that was never made and one that is hidden both count as not shown.
        EXPECT_EQ(label != nullptr && label->isVisible(), c.label);
        if (label) {
            EXPECT_EQ(label->text(), "没有资讯");
            EXPECT_EQ(label->geometry(), QRect(0, 0, news->width(), 50));
        }
        EXPECT_EQ(toasts(), c.toasts);
    }
}

TEST_F(NewsTest, OnlyWebAddressesAreLoaded) {
    // Refused are other schemes, a web scheme without a host, and a relative path, which is not
    // resolved against the server's address.
    const QStringList refused = {
        "file:///etc/passwd", "javascript:void(0)", "tarvelion://safepay/?resultStatus=9000", "http://", "",
        "news/1.html"};
    QJsonArray items;
    for (int i = 0; i < refused.size(); ++i) {
        QJsonObject o = item(i + 1);
        // Set after item() has built the entry, because item() replaces empty content with an
        // address that would load.
        o.insert("infoContent", refused[i]);
        items.append(o);
    }
    fake.answerCmd("10012", listAnswer(items));
    KVRNewsViewController* news = openNews();
    ASSERT_TRUE(news);
    for (int i = 0; i < refused.size(); ++i) {
        SCOPED_TRACE(refused[i].toStdString());
        auto* page = openItem(news, i);
        ASSERT_TRUE(page);
        EXPECT_EQ(page->webView()->engineView(), nullptr) << "no engine for a page that is not loaded";
        EXPECT_EQ(labelText(page, "notLoadedLabel"), "无法打开该资讯");
        // Back to the list, so that the next row can be clicked.
        back();
    }
}

TEST_F(NewsTest, WithoutTheEngineTheArticleSaysItCannotBeOpened) {
    // Has to be set before the article opens. The path does not exist, so loading the engine
    // module fails as it would on a machine without it.
    Settings::setOverride(QString::fromLatin1(Settings::WebEngineModule), QStringLiteral("/nonexistent/kvr_webengine"));
    fake.answerCmd("10012", listAnswer({item(3)}));
    KVRNewsViewController* news = openNews();
    ASSERT_TRUE(news);
    auto* page = openItem(news, 0);
    ASSERT_TRUE(page);
    EXPECT_EQ(page->webView()->engineView(), nullptr);
    EXPECT_EQ(labelText(page, "notLoadedLabel"), "无法打开该资讯");
    // Leaves time for a request to arrive; without it the check for no requests could pass too
    // early.
    processEvents(200);
    EXPECT_TRUE(fake.requestsTo("news/3.html").isEmpty());
    EXPECT_EQ(top(), page) << "the client stays on the article";
}

TEST_F(NewsTest, TheShareCarriesTheTextTheIconAndTheArticlesLink) {
    KVR_SKIP_WEB_ENGINE_UNDER_SANITIZER();
    fake.answerCmd("10012", listAnswer({item(7), item(8, "javascript:void(0)")}));
    fake.answer("news/7.html", Reply::raw("<html><body>x</body></html>", "text/html"));
    KVRNewsViewController* news = openNews();
    ASSERT_TRUE(news);
    // A share from the Me tab left the download page with the targets first.
    back();
    settle();
    ASSERT_TRUE(click(menuRow(1, 1)));
    ASSERT_TRUE(click(byName<QWidget>("shareTarget_qq", byName<QWidget>("ShareSheet"))));
    settle();
    ASSERT_TRUE(click(menuRow(0, 4)));
    EXPECT_TRUE(waitForCommand("10012", 2));
    settle();
    // The earlier pointer belongs to the list that was left with back(), so the newly opened one
    // is taken from the top.
    news = qobject_cast<KVRNewsViewController*>(top());
    ASSERT_TRUE(news);

    const QString link = fake.baseUrl() + "news/7.html";
    // Title, time and link, each parted by a line feed and a carriage return, with seven spaces
    // before the link. The link is the entry's infoContent as it stands.
    const QString text = "资讯7\n\r2026-12-07 09:30:00\n\r       " + link;
    struct Case {
        int row;
        const char* target;
        QString clipboard;
    };
    // For sina the clipboard gets the text alone; the other targets add the link on a line of its
    // own. Row 1 has no web address: its content still stands in the text, but no link line
    // follows, even for qq.
    const QList<Case> cases = {
        {0, "sina", text},
        {0, "qq", text + "\n" + link},
        {0, "wxtimeline", text + "\n" + link},
        {0, "wxsession", text + "\n" + link},
        {1, "qq", "资讯8\n\r2026-12-08 09:30:00\n\r       javascript:void(0)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.target) + " row " + std::to_string(c.row));
        auto* page = openItem(news, c.row);
        ASSERT_TRUE(page);
        ASSERT_TRUE(click(page->shareButton()));
        // Read while the sheet is still open: the share is recorded when the sheet comes up,
        // before a target is chosen.
        const auto share = ShareService::lastShare();
        ASSERT_TRUE(share);
        EXPECT_EQ(share->imageName, "icon");
        EXPECT_EQ(share->appKey, Settings::value(QString::fromLatin1(Settings::ShareAppKey)));
        EXPECT_EQ(share->targets, (QStringList{"sina", "qq", "wxtimeline", "wxsession"}));
        ASSERT_TRUE(click(byName<QWidget>(QStringLiteral("shareTarget_") + c.target, byName<QWidget>("ShareSheet"))));
        processEvents();
        EXPECT_EQ(QGuiApplication::clipboard()->text(), c.clipboard);
        back();
    }
}

TEST_F(NewsTest, ThePageLoadsItsAddressBelowTheTitleBar) {
    KVR_SKIP_WEB_ENGINE_UNDER_SANITIZER();
    fake.answerCmd("10012", listAnswer({item(3)}));
    fake.answer("news/3.html", Reply::raw("<html><body>x</body></html>", "text/html; charset=utf-8"));
    KVRNewsViewController* news = openNews();
    ASSERT_TRUE(news);
    auto* page = openItem(news, 0);
    ASSERT_TRUE(page);
    WebView* web = page->webView();
    // Connected before the waits below, which run the event loop and could otherwise let the
    // signal pass unseen.
    QSignalSpy loaded(web, &WebView::loadFinished);
    ASSERT_TRUE(waitForPath("news/3.html"));
    EXPECT_EQ(fake.requestsTo("news/3.html").first().method, "GET");
    EXPECT_EQ(web->requestedUrl(), QUrl(fake.baseUrl() + "news/3.html"));
    EXPECT_FALSE(byName<QLabel>("notLoadedLabel", page));
    ASSERT_TRUE(waitUntil([&] { return !loaded.isEmpty(); }, 20000));
    EXPECT_TRUE(loaded.first().first().toBool());
    // The title bar takes the top 64 pixels and the web view all the rest, down to the bottom
    // edge.
    EXPECT_EQ(web->geometry(), QRect(0, 64, page->width(), page->height() - 64));
}

// What of the web engine and of OpenGL this process has mapped: the engine's libraries and
// OpenGL's implementations (the dispatch stubs libEGL.so.1 and libGLX.so.0 come with QtGui
// itself and load nothing).
QStringList engineLibraries() {
    QFile maps(QStringLiteral("/proc/self/maps"));
    // A text instead of an empty list, so that an unreadable map fails the comparisons with an
    // empty list rather than passing as nothing loaded.
    if (!maps.open(QIODevice::ReadOnly))
        return {QStringLiteral("(no /proc/self/maps)")};
    QStringList found;
    for (const QByteArray& line : maps.readAll().split('\n')) {
        // The path is the last field of a line, so what follows the last space is taken. A library
        // is mapped in several segments, one line each, hence the check for names already found.
        const QByteArray file = line.mid(line.lastIndexOf(' ') + 1);
        for (const char* part : {"Qt6WebEngine", "libGL.so", "libGLX_mesa", "libEGL_mesa", "libglapi", "libLLVM",
                                 "swrast", "_dri.so", "libgallium"})
            if (file.contains(part) && !found.contains(QString::fromLocal8Bit(file)))
                found << QString::fromLocal8Bit(file);
    }
    return found;
}

qint64 residentKb() {
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    // The line reads like "VmRSS:   51200 kB"; cutting the six characters of the label, trimming
    // and splitting leaves 51200. The result is -1 when the file or the line is not there.
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').first().toLongLong();
    return -1;
}

// A process that still runs (a zombie has ended).
bool running(qint64 pid) {
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    // Without a stat file the process has ended and been reaped.
    if (!stat.open(QIODevice::ReadOnly))
        return false;
    const QByteArray s = stat.readAll();
    // The state letter follows the process name, which stands in parentheses and may itself hold
    // spaces and parentheses. So the search is for the last one, and + 2 steps over it and the
    // space.
    return s.mid(s.lastIndexOf(')') + 2, 1) != "Z";
}

// Every process below pid, by their parents.
QList<qint64> processesUnder(qint64 pid) {
    QMultiHash<qint64, qint64> children;
    for (const QString& entry : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
        bool number = false;
        const qint64 p = entry.toLongLong(&number);
        QFile stat(QStringLiteral("/proc/%1/stat").arg(entry));
        // Skips the entries of /proc that are not processes, and processes that ended since the
        // directory was listed.
        if (!number || !stat.open(QIODevice::ReadOnly))
            continue;
        // After the name come the state and the parent: "42 (a b) S 7 42" leaves S, 7, 42, so 42
        // is filed under 7.
        const QList<QByteArray> fields = stat.readAll().split(')').last().trimmed().split(' ');
        if (fields.size() > 1)
            children.insert(fields[1].toLongLong(), p);
    }
    // Goes down level by level; pid itself is not in the result. A process whose parent has ended
    // gets another parent and is no longer found from here, so the list has to be taken while the
    // tree still stands.
    QList<qint64> out, todo{pid};
    while (!todo.isEmpty()) {
        const QList<qint64> next = children.values(todo.takeFirst());
        out += next;
        todo += next;
    }
    return out;
}

// A picture of the screen where w is, with nearly every pixel black.
bool showsBlack(QWidget* w) {
    const QRect r(w->mapToGlobal(QPoint(0, 0)), w->size());
    // Window 0 is the whole screen, so the picture also holds what another process draws there,
    // which a rendering of the widget itself would lack.
    const QImage shot = QGuiApplication::primaryScreen()->grabWindow(0, r.x(), r.y(), r.width(), r.height()).toImage();
    qint64 black = 0;
    for (int y = 0; y < shot.height(); y += 4)
        for (int x = 0; x < shot.width(); x += 4)
            black += qGray(shot.pixel(x, y)) < 16;
    // One pixel in 16 is sampled, so the count is scaled up and compared with nine tenths of the
    // area. For 400 by 400 that is 10000 samples, of which more than 9000 have to be dark. An
    // empty picture counts as not black.
    return black * 16 > qint64(shot.width()) * shot.height() * 9 / 10;
}

// On an X display the page runs in kvr-web inside the client's own window: nothing of the
// engine or of OpenGL enters the client before, while or after an article is open; the
// window is not made again and shows no black; only the member's click through the X
// server hands a link over; closing the article ends kvr-web and the engine's processes
// and gives the memory back.
TEST_F(NewsTest, OnAnXDisplayThePageRunsInItsOwnProcessInsideTheWindow) {
    KVR_SKIP_WEB_ENGINE_UNDER_SANITIZER();
    // The test has two roles. In the ordinary run it only starts itself again on a display of its
    // own and judges the outcome; the checks below run in that child.
    if (!XDisplay::inChild()) {
        if (const QString why = runOnXDisplay(); !why.isEmpty())
            GTEST_SKIP() << why.toStdString();
        return;
    }
    ASSERT_EQ(QGuiApplication::platformName(), "xcb");
    ASSERT_TRUE(WebView::pagesRunInHelper());
    LinkTaker taker({"http", "https"});
    fake.answerCmd("10012", listAnswer({item(3)}));
    // A link block at the top; once the page is drawn it tries a window of its own, which
    // is dropped and tells the test that the page takes input.
    fake.answer("news/3.html",
                Reply::raw("<html><head><style>body{margin:0} a{display:block;height:100px}</style></head><body>"
                           "<a href='https://example.org/more'>more</a>"
                           "<script>requestAnimationFrame(() => requestAnimationFrame(() =>"
                           " window.open('https://example.org/drawn')));</script></body></html>",
                           "text/html; charset=utf-8"));
    KVRNewsViewController* news = openNews();
    ASSERT_TRUE(news);
    // Started, signed in, on the tab shell and the news list.
    EXPECT_EQ(engineLibraries(), QStringList());
    // The state before the article, compared later: the same window, the same top-level windows,
    // and more windows inside than now.
    const WId windowId = window()->winId();
    const QList<quint32> topLevels = shownTopLevelWindows();
    const int inside = int(shownWindowsInside(quint32(windowId)).size());
    processEvents(500);
    // Taken after half a second of events, so that work left over from opening the list is not
    // counted as the article's.
    const qint64 before = residentKb();

    auto* page = openItem(news, 0);
    ASSERT_TRUE(page);
    WebView* web = page->webView();
    QSignalSpy loaded(web, &WebView::loadFinished);
    QSignalSpy dropped(web, &WebView::linkDropped);
    int blackFrames = 0;
    // The condition is evaluated again and again, so each round also takes a picture and black
    // frames during the start are counted. The wait ends with the page's own attempt to open a
    // window, made two animation frames after its script ran.
    ASSERT_TRUE(waitUntil(
        [&] {
            blackFrames += showsBlack(web);
            return !dropped.isEmpty();
        },
        60000))
        << "the page was never drawn";
    ASSERT_FALSE(loaded.isEmpty());
    EXPECT_TRUE(loaded.first().first().toBool());
    EXPECT_EQ(dropped.first().first().toUrl(), QUrl("https://example.org/drawn"));
    EXPECT_EQ(blackFrames, 0);
    EXPECT_FALSE(showsBlack(web));
    // The helper's id and its process list are kept in locals, because the page and the process
    // tree are gone when their end is checked.
    const qint64 helper = web->helperProcessId();
    ASSERT_NE(helper, 0);
    EXPECT_EQ(web->engineView(), nullptr);
    EXPECT_EQ(window()->winId(), windowId) << "the window was made again";
    EXPECT_EQ(shownTopLevelWindows(), topLevels) << "the page showed a window of its own";
    EXPECT_GT(shownWindowsInside(quint32(windowId)).size(), inside) << "the page is inside the window";
    EXPECT_EQ(engineLibraries(), QStringList()) << "the engine runs in kvr-web only";
    const QList<qint64> engine = processesUnder(helper);
    EXPECT_FALSE(engine.isEmpty()) << "the engine's own processes run below kvr-web";

    // The point lies within the link, which is 100 pixels high and starts at the page's corner.
    // The click goes through the X server because the page belongs to another process, which a
    // click made inside the client would not reach.
    ASSERT_TRUE(xClick(web->mapToGlobal(QPoint(100, 50))));
    ASSERT_TRUE(waitUntil([&] { return !taker.takenTexts().isEmpty(); }, 10000));
    // Waits beyond the first link, so that a second one for the same click would still be seen.
    processEvents(500);
    ASSERT_TRUE(LinkTaker::settle());
    EXPECT_EQ(taker.takenTexts(), QStringList{"https://example.org/more"}) << "one link for one click";
    EXPECT_EQ(dropped.size(), 1);

    // The share sheet is drawn in the window's own surface, over the page as over any screen;
    // once it is gone the page is back and takes clicks again.
    ASSERT_TRUE(click(page->shareButton()));
    processEvents(300);
    auto* sheet = byName<QWidget>("ShareSheet");
    ASSERT_TRUE(sheet);
    QWidget* sina = byName<QWidget>("shareTarget_sina", sheet);
    ASSERT_TRUE(sina);
    // Near the top of the red round icon, clear of its white title.
    const QPoint centre = sina->mapToGlobal(QPoint(sina->width() / 2, 6));
    const QColor seen =
        QGuiApplication::primaryScreen()->grabWindow(0, centre.x(), centre.y(), 1, 1).toImage().pixelColor(0, 0);
    // Both colours are needed: a white page has enough red and fails only on green, a black one
    // fails on red.
    EXPECT_GT(seen.red(), 150) << "the page covered the sheet: " << seen.name().toStdString();
    EXPECT_LT(seen.green(), 120) << "the page covered the sheet: " << seen.name().toStdString();
    ASSERT_TRUE(click(sina));
    // The share's toast stands over the page too, until it goes.
    advance(10000);
    processEvents(500);
    ASSERT_TRUE(xClick(web->mapToGlobal(QPoint(100, 50))));
    // Two in all, the link from before the sheet and this one.
    ASSERT_TRUE(waitUntil([&] { return taker.takenTexts().size() == 2; }, 10000)) << "the page takes clicks again";
    ASSERT_TRUE(LinkTaker::settle());

    back();
    // A killed or finished process may remain as a zombie for a while; running() already counts
    // that as ended.
    EXPECT_TRUE(
        waitUntil([&] { return !running(helper) && std::none_of(engine.begin(), engine.end(), running); }, 10000))
        << "kvr-web and the engine's processes end with the page";
    processEvents(1000);
    EXPECT_EQ(engineLibraries(), QStringList());
    const qint64 after = residentKb();
    // runOnXDisplay() finds this line by its opening words "resident memory", so the two have to
    // be changed together.
    std::fprintf(stderr, "resident memory before the article %lld kB, after it closed %lld kB\n", (long long)before,
                 (long long)after);
    // Both figures are in kB, so up to 10 MB of growth is accepted: from 80000 to 85000 passes, to
    // 91000 does not.
    EXPECT_LT(after - before, 10 * 1024) << "closing the article gives its memory back";
    EXPECT_EQ(window()->winId(), windowId);
}

// A page helper that cannot start, or ends under the page, leaves the member on the article
// told that it cannot be opened; the client goes on.
TEST_F(NewsTest, OnAnXDisplayAHelperThatFailsToastsAndTheClientGoesOn) {
    KVR_SKIP_WEB_ENGINE_UNDER_SANITIZER();
    if (!XDisplay::inChild()) {
        if (const QString why = runOnXDisplay(); !why.isEmpty())
            GTEST_SKIP() << why.toStdString();
        return;
    }
    fake.answerCmd("10012", listAnswer({item(3), item(4)}));
    fake.answer("news/4.html", Reply::raw("<html><body>x</body></html>", "text/html; charset=utf-8"));
    KVRNewsViewController* news = openNews();
    ASSERT_TRUE(news);
    struct Case {
        const char* what;
        int row;
        QString helper;
    };
    // In the first case the helper's path does not exist, so nothing starts. In the second the
    // real helper loads its page and is then killed.
    const QList<Case> cases = {
        {"not there", 0, QStringLiteral("/nonexistent/kvr-web")},
        {"ends under the page", 1, QString()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (!c.helper.isEmpty())
            Settings::setOverride(QString::fromLatin1(Settings::WebHelper), c.helper);
        else
            Settings::setOverride(QString::fromLatin1(Settings::WebHelper), qEnvironmentVariable("KVR_WEB_HELPER"));
        // Taken before the article opens, since a helper that cannot start may raise its toast
        // while openItem() runs the events. Toasts are not cleared between cases, so a longer list
        // marks the new one.
        const QStringList toastsBefore = toasts();
        auto* page = openItem(news, c.row);
        ASSERT_TRUE(page);
        if (c.helper.isEmpty()) {
            QSignalSpy loaded(page->webView(), &WebView::loadFinished);
            // Once the page has loaded there is a running helper whose id can be read and killed.
            // SIGKILL cannot be caught, so it gets no chance to say goodbye to the client.
            ASSERT_TRUE(waitUntil([&] { return !loaded.isEmpty(); }, 60000));
            ::kill(pid_t(page->webView()->helperProcessId()), SIGKILL);
        }
        ASSERT_TRUE(waitUntil([&] { return toasts().size() > toastsBefore.size(); }, 10000));
        EXPECT_EQ(toasts().last(), "无法打开该资讯");
        EXPECT_EQ(labelText(page, "notLoadedLabel"), "无法打开该资讯");
        // The id returns to 0 once no helper runs, so a dead process's number is not kept.
        EXPECT_EQ(page->webView()->helperProcessId(), 0);
        EXPECT_EQ(top(), page) << "the client stays on the article";
        back();
        // The same list has to come back, because the next case clicks its row through this
        // pointer.
        EXPECT_EQ(top(), news);
    }
}

} // namespace
