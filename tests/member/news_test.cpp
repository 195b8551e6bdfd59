// News: the list from the Me tab, the news page with its web view and the share.
#include <gtest/gtest.h>

#include <QClipboard>
#include <QGuiApplication>
#include <QSignalSpy>

#include "MeTab.h"
#include "member/KVRNewsCell.h"
#include "member/KVRNewsDetailsViewController.h"
#include "member/KVRNewsViewController.h"
#include "platform/Application.h"
#include "platform/Settings.h"
#include "platform/ShareService.h"
#include "platform/web/WebView.h"

using namespace kvr;
using namespace kvr::test;
using Reply = kvr::test::Answer;

namespace {

class NewsTest : public MeTabTest {
protected:
    QJsonObject item(int id, const QString& content = QString()) {
        return QJsonObject{{"id", QString::number(id)},
                           {"infoTitle", QStringLiteral("资讯%1").arg(id)},
                           {"infoDT", QStringLiteral("2026-12-%1 09:30:00").arg(id, 2, 10, QLatin1Char('0'))},
                           {"infoContent", content.isEmpty() ? QStringLiteral("%1news/%2.html").arg(fake.baseUrl()).arg(id)
                                                              : content},
                           {"infoType", "1"}};
    }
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
    KVRNewsDetailsViewController* openItem(KVRNewsViewController* news, int i) {
        EXPECT_TRUE(click(row(news, i)));
        processEvents();
        return qobject_cast<KVRNewsDetailsViewController*>(top());
    }
    static QString labelText(QWidget* w, const char* name) {
        auto* l = byName<QLabel>(name, w);
        return l ? l->text() : QStringLiteral("(none)");
    }

};

TEST_F(NewsTest, TheListShowsTheFirstPageInTheServersOrderAndOpensAnItem) {
    KVR_SKIP_WEB_ENGINE_UNDER_SANITIZER();
    QJsonArray items;
    for (int id = 25; id > 15; --id)
        items.append(item(id));
    fake.answerCmd("10012", listAnswer(items));
    KVRNewsViewController* news = openNews();
    ASSERT_TRUE(news);
    EXPECT_EQ(news->shownTitle(), "澜途达资讯");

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
    EXPECT_EQ(page->newsModel()->I_D(), "23");
}

TEST_F(NewsTest, EmptyAndFailedAnswers) {
    struct Case {
        const char* name;
        Reply answer;
        bool label;
        QStringList toasts;
    };
    const QList<Case> cases = {
        {"empty list", listAnswer({}), true, {}},
        {"no list", Reply::ok(QJsonObject{}), true, {}},
        {"only non-objects", listAnswer({1, "x"}), true, {}},
        {"failure", Reply::fail("资讯加载失败"), false, {"资讯加载失败"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fake.answerCmd("10012", c.answer);
        clearToasts();
        if (!shell) {
            openNews();
        } else {
            back();
            settle();
            ASSERT_TRUE(click(menuRow(0, 4)));
            EXPECT_TRUE(waitForCommand("10012", int(fake.commands("10012").size()) + 1));
            settle();
        }
        auto* news = qobject_cast<KVRNewsViewController*>(top());
        ASSERT_TRUE(news);
        EXPECT_EQ(news->listView()->numberOfRows(0), 0);
        auto* label = byName<QLabel>("emptyLabel", news);
        EXPECT_EQ(label != nullptr && label->isVisible(), c.label);
        if (label) {
            EXPECT_EQ(label->text(), "没有资讯");
            EXPECT_EQ(label->geometry(), QRect(0, 0, news->width(), 50));
        }
        EXPECT_EQ(toasts(), c.toasts);
    }
}

TEST_F(NewsTest, OnlyWebAddressesAreLoaded) {
    const QStringList refused = {"file:///etc/passwd", "javascript:void(0)", "tarvelion://safepay/?resultStatus=9000",
                                 "http://", "", "news/1.html"};
    QJsonArray items;
    for (int i = 0; i < refused.size(); ++i) {
        QJsonObject o = item(i + 1);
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
        back();
    }
}

TEST_F(NewsTest, WithoutTheEngineTheArticleSaysItCannotBeOpened) {
    Settings::setOverride(QString::fromLatin1(Settings::WebEngineModule), QStringLiteral("/nonexistent/kvr_webengine"));
    fake.answerCmd("10012", listAnswer({item(3)}));
    KVRNewsViewController* news = openNews();
    ASSERT_TRUE(news);
    auto* page = openItem(news, 0);
    ASSERT_TRUE(page);
    EXPECT_EQ(page->webView()->engineView(), nullptr);
    EXPECT_EQ(labelText(page, "notLoadedLabel"), "无法打开该资讯");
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
    news = qobject_cast<KVRNewsViewController*>(top());
    ASSERT_TRUE(news);

    const QString link = fake.baseUrl() + "news/7.html";
    const QString text = "资讯7\n\r2026-12-07 09:30:00\n\r       " + link;
    struct Case {
        int row;
        const char* target;
        QString clipboard;
    };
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
    QSignalSpy loaded(web, &WebView::loadFinished);
    ASSERT_TRUE(waitForPath("news/3.html"));
    EXPECT_EQ(fake.requestsTo("news/3.html").first().method, "GET");
    EXPECT_EQ(web->requestedUrl(), QUrl(fake.baseUrl() + "news/3.html"));
    EXPECT_FALSE(byName<QLabel>("notLoadedLabel", page));
    ASSERT_TRUE(waitUntil([&] { return !loaded.isEmpty(); }, 20000));
    EXPECT_TRUE(loaded.first().first().toBool());
    EXPECT_EQ(web->geometry(), QRect(0, 64, page->width(), page->height() - 64));
}

}  // namespace

