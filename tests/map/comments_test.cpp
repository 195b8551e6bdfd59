// The comment list of one car: pages, pull-down, failures, late answers, and
// the comment row's name, score, stars and height.
#include <gtest/gtest.h>

#include "ServiceTest.h"
#include "app/core/DataService.h"
#include "map/KVRCarCommentCell.h"
#include "map/KVRMoreCommentViewController.h"
#include "platform/ActivityOverlay.h"
#include "platform/NavigationController.h"
#include "platform/RefreshControl.h"
#include "platform/StarRatingView.h"
#include "platform/Widgets.h"
#include "platform/Window.h"

#include <QJsonArray>

using namespace kvr;
using namespace kvr::test;
using Reply = kvr::test::Answer;

namespace {

// The day is i % 28 + 1, padded to two digits, so it stays a valid December date for any i from 0
// up: 1 gives "02", 23 gives "24" and 28 gives "01".
QJsonObject comment(int i, const QString& nick, const QString& value, const QString& txt) {
    return {{"createDT", QString("2026-12-%1 09:00:00").arg(i % 28 + 1, 2, 10, QChar('0'))},
            {"nickName", nick},
            {"reViewValue", value},
            {"reViewTxt", txt},
            {"vin", "VIN23"}};
}

// 23 comments; every seventh without a nick name, every fifth without text.
QJsonArray twentyThree() {
    // Ratings run through 0 to 5 by i % 6. Names and texts carry their number, so a comment that
    // is lost, doubled or out of order can be recognised.
    QJsonArray all;
    for (int i = 1; i <= 23; ++i)
        all.append(comment(i, i % 7 ? QString("会员%1").arg(i) : QString(), QString::number(i % 6),
                           i % 5 ? QString("评价%1").arg(i) : QString()));
    return all;
}

// Cuts one page out of the whole, counting pages from 1. Of 23 comments page 3 takes the indexes
// 20 to 22; page 4 would start at 30, so the loop does not run and the answer is a success with an
// empty list. The explicit min<int> is needed where size() is not an int, as in Qt 6.
Reply page(const QJsonArray& all, int pageIndex, int pageSize = 10) {
    QJsonArray list;
    for (int i = (pageIndex - 1) * pageSize; i < std::min<int>(all.size(), pageIndex * pageSize); ++i)
        list.append(all[i]);
    return Reply::ok(QJsonObject{{"avgReViewValue", "3.2"}, {"list", list}});
}

class CommentsTest : public ServiceTest {
protected:
    void open(const QJsonArray& all = twentyThree()) {
        comments = all;
        // The handler reads the member comments when a request arrives and not when it is
        // registered. Assigning comments in mid-test therefore changes what the next request gets.
        fake.answerCmd("70003", [this](const RecordedRequest& r) {
            return page(comments, r.json["pageIndex"].toString().toInt());
        });
        openScreen();
    }
    void openScreen() {
        auto* nav = new NavigationController(new KVRMyBaseViewController);
        window()->setRootViewController(nav);
        screen = new KVRMoreCommentViewController;
        screen->setCarVin("VIN23");
        nav->pushViewController(screen, false);
        processEvents();
    }
    int rows() { return screen->tableView()->numberOfRows(0); }
    // Counts from 0 over all 70003 requests of the test. An index that is not there yet gives an
    // empty string and so a failed comparison, not a crash.
    QString asked(int i) { return fake.commands("70003").value(i).json["pageIndex"].toString(); }
    // Reaches the list's end the way a member does: scroll there and drag up.
    void reachEnd() {
        TableView* t = screen->tableView();
        // Needs at least one row, since an empty list would give row -1.
        t->scrollToRow({0, rows() - 1}, TableView::ScrollPosition::Bottom);
        processEvents();
        drag(t, QPoint(150, 400), QPoint(150, 150));
        processEvents();
    }
    void pullDown() {
        TableView* t = screen->tableView();
        // The list has to stand at its top first; further down, the same drag would merely scroll
        // it back.
        t->scrollToRow({0, 0}, TableView::ScrollPosition::Top);
        processEvents();
        drag(t, QPoint(150, 60), QPoint(150, 400), 16);
        processEvents();
    }
    // Takes the number of 70003 requests made so far, the first page included, and waits until one
    // more has been sent. Its answer may still be due, so callers wait for the rows or the footer
    // themselves.
    bool loadMore(int requestsBefore) {
        reachEnd();
        return waitForCommand("70003", requestsBefore + 1);
    }
    // May give null when the table has no cell for that row, so callers check it before use.
    KVRCarCommentCell* row(int r) { return static_cast<KVRCarCommentCell*>(screen->tableView()->cellForRow({0, r})); }

    QJsonArray comments;
    QPointer<KVRMoreCommentViewController> screen;
};

} // namespace

TEST_F(CommentsTest, PagesOfTenUntilAnEmptyPageSaysNoMore) {
    open();
    ASSERT_TRUE(waitUntil([&] { return rows() == 10; }));
    const RecordedRequest first = fake.commands("70003").first();
    EXPECT_EQ(first.json["vin"].toString(), "VIN23");
    EXPECT_EQ(first.json["paging"].toString(), "1");
    EXPECT_EQ(first.json["pageIndex"].toString(), "1");
    EXPECT_EQ(first.json["pageSize"].toString(), "10");
    const struct {
        int rows;
        QString page;
    } steps[] = {{20, "2"}, {23, "3"}};
    // Both the number of requests so far and, because asked() counts from 0, the index of the next
    // one: with n = 1 the first load-more is asked(1).
    int n = 1;
    for (const auto& s : steps) {
        ASSERT_TRUE(loadMore(n)) << s.page.toStdString();
        EXPECT_EQ(asked(n++), s.page);
        ASSERT_TRUE(waitUntil([&] { return rows() == s.rows; })) << rows();
    }
    EXPECT_EQ(screen->commentList().value(22)->nickName(), "会员23") << "server order kept";
    // The third page brought 3 comments instead of 10, yet that does not end the list. Only the
    // empty fourth page does.
    ASSERT_TRUE(loadMore(n));
    EXPECT_EQ(asked(n), "4");
    ASSERT_TRUE(waitUntil([&] { return screen->footer()->state() == RefreshFooter::State::NoMoreData; }));
    EXPECT_EQ(rows(), 23);
}

TEST_F(CommentsTest, PullDownAfterTwoLoadMoresShowsTheFirstTenAndStartsAgainAtPageTwo) {
    open();
    ASSERT_TRUE(waitUntil([&] { return rows() == 10; }));
    ASSERT_TRUE(loadMore(1));
    ASSERT_TRUE(waitUntil([&] { return rows() == 20; }));
    ASSERT_TRUE(loadMore(2));
    ASSERT_TRUE(waitUntil([&] { return rows() == 23; }));
    pullDown();
    ASSERT_TRUE(waitForCommand("70003", 4));
    EXPECT_EQ(asked(3), "1");
    ASSERT_TRUE(waitUntil([&] { return rows() == 10; }));
    // The counter is 0 while page 1 is the last one loaded, and the next load-more asks for page
    // 2. Had the pull-down left it as it was after three pages, page 4 would be asked for.
    EXPECT_EQ(screen->pageCounter(), 0);
    ASSERT_TRUE(loadMore(4));
    EXPECT_EQ(asked(4), "2");
}

TEST_F(CommentsTest, AFailedLoadMoreIsAskedForAgainWithTheSamePage) {
    open();
    ASSERT_TRUE(waitUntil([&] { return rows() == 10; }));
    const struct {
        const char* name;
        Reply reply;
    } failures[] = {
        {"failure answer", Reply::fail("服务器错误")},
        {"transport failure", Reply::status(500)},
        {"data not an object", Reply::ok(QJsonValue("x"))},
    };
    int n = 1;
    for (const auto& f : failures) {
        // A queued reply serves one request and goes before the handler set in open(). Once the
        // three failures are used up, the handler answers again and page 2 arrives.
        fake.queueCmd("70003", f.reply);
        ASSERT_TRUE(loadMore(n)) << f.name;
        EXPECT_EQ(asked(n++), "2") << f.name;
        // The footer has to leave its refreshing state before the next drag can start another
        // request.
        ASSERT_TRUE(waitUntil([&] { return !screen->footer()->isRefreshing(); })) << f.name;
        EXPECT_EQ(rows(), 10) << f.name;
        EXPECT_TRUE(toasts().isEmpty()) << f.name;
    }
    ASSERT_TRUE(loadMore(n));
    EXPECT_EQ(asked(n), "2");
    ASSERT_TRUE(waitUntil([&] { return rows() == 20; }));
}

TEST_F(CommentsTest, ALoadMoreAnsweredAfterTheFirstPageAddsNothing) {
    open();
    ASSERT_TRUE(waitUntil([&] { return rows() == 10; }));
    // Built here from the 23 comments, so it keeps the old page 2 even though comments is replaced
    // below.
    fake.queueCmd("70003", page(comments, 2).held("late"));
    ASSERT_TRUE(loadMore(1));
    // The activity overlay covers the list while the load-more runs; the
    // shell's heartbeat answering meanwhile hides it, and the member pulls down.
    fake.answer("hb/heart.json", Reply::ok(QJsonObject{{"unreadMsgCount", "0"}}));
    DataService::heartCheck();
    ASSERT_TRUE(waitUntil([] { return !ActivityOverlay::isVisible(); }));
    // A single comment makes the new first page easy to tell from the old one: if the late page
    // were added, the list would grow from 1 row to 11.
    comments = QJsonArray{comment(1, "新", "5", "")};
    pullDown();
    ASSERT_TRUE(waitForCommand("70003", 3));
    EXPECT_EQ(asked(2), "1");
    ASSERT_TRUE(waitUntil([&] { return rows() == 1; }));
    EXPECT_EQ(fake.release("late"), 1);
    processEvents(200);
    EXPECT_EQ(rows(), 1);
    // The late answer must not move the counter either, or the next load-more would skip page 2.
    EXPECT_EQ(screen->pageCounter(), 0);
}

TEST_F(CommentsTest, RowsShowNameScoreStarsAndTheirHeight) {
    const QString longTxt = QString("很好").repeated(60);
    open({comment(1, "", "4", ""), comment(2, "小澜", "0", longTxt), comment(3, "阿明", "4.5", "x"),
          comment(4, "阿明", "abc", "")});
    ASSERT_TRUE(waitUntil([&] { return rows() == 4; }));
    // The fraction is the rating divided by 5, so "4" gives 0.8 and "4.5" gives 0.9, while "abc"
    // counts as 0 and is light gray like a real 0. An empty nick name is replaced by "匿名用户".
    const struct {
        int row;
        QString name;
        QColor score;
        qreal stars;
    } cases[] = {
        {0, "匿名用户", Colors::orange(), 0.8},
        {1, "小澜", KVRCarCommentCell::lightGray(), 0},
        {2, "阿明", Colors::orange(), 0.9},
        {3, "阿明", KVRCarCommentCell::lightGray(), 0},
    };
    for (const auto& c : cases) {
        KVRCarCommentCell* cell = row(c.row);
        ASSERT_TRUE(cell) << c.row;
        EXPECT_EQ(cell->nameLabel()->text(), c.name) << c.row;
        EXPECT_EQ(cell->scoreLabel()->palette().color(QPalette::WindowText), c.score) << c.row;
        EXPECT_DOUBLE_EQ(cell->starView()->fraction(), c.stars) << c.row;
    }
    TableView* t = screen->tableView();
    EXPECT_EQ(t->rectForRow({0, 0}).height(), 42) << "no text";
    // The text is 30 narrower than the table, and this list wraps by characters where the car
    // page's preview wraps by words.
    const int w = t->width();
    EXPECT_EQ(t->rectForRow({0, 1}).height(),
              KVRCarCommentCell::rowHeight(longTxt, w - 30, KVRCarCommentCell::Wrap::Characters));
    EXPECT_GT(t->rectForRow({0, 1}).height(), 42 + 2 * 12) << "wrapped over several lines";
}

TEST_F(CommentsTest, AReusedRowKeepsNothingOfItsLastComment) {
    QJsonArray all;
    for (int i = 1; i <= 10; ++i)
        all.append(comment(i, i == 1 ? "会员1" : "", i == 1 ? "4" : "0", i == 1 ? "第一条" : ""));
    open(all);
    ASSERT_TRUE(waitUntil([&] { return rows() == 10; }));
    KVRCarCommentCell* first = row(0);
    ASSERT_TRUE(first);
    // Establishes that the row really showed 4 of 5 stars; without it the check for 0 further down
    // could pass on a row that was never filled.
    EXPECT_EQ(first->starView()->fraction(), 0.8);
    // Swap the records under the rows: the first row is filled again from a comment rated 0.
    comments = QJsonArray{comment(1, "", "0", "")};
    pullDown();
    // The list had 10 rows, so a count of 1 can only come from the new answer.
    ASSERT_TRUE(waitUntil([&] { return rows() == 1; }));
    KVRCarCommentCell* again = row(0);
    ASSERT_TRUE(again);
    EXPECT_EQ(again->nameLabel()->text(), "匿名用户");
    EXPECT_EQ(again->starView()->fraction(), 0);
    EXPECT_EQ(again->scoreLabel()->text(), "0");
    EXPECT_EQ(again->scoreLabel()->palette().color(QPalette::WindowText), KVRCarCommentCell::lightGray());
    EXPECT_TRUE(again->textLabelOfComment()->text().isEmpty());
}

TEST(CommentRowHeight, PreviewMeasuresByWordsListByCharacters) {
    const QString latin = "supercalifragilistic expialidocious words here";
    const struct {
        QString text;
        int width;
    } cases[] = {{"", 290}, {"好", 290}, {latin, 90}};
    for (const auto& c : cases) {
        const int words = KVRCarCommentCell::rowHeight(c.text, c.width, KVRCarCommentCell::Wrap::Words);
        const int chars = KVRCarCommentCell::rowHeight(c.text, c.width, KVRCarCommentCell::Wrap::Characters);
        // Without text both modes give the bare row of 42, so the wrapping plays no part; with
        // text the row must grow in either mode.
        if (c.text.isEmpty()) {
            EXPECT_EQ(words, 42);
            EXPECT_EQ(chars, 42);
        } else {
            EXPECT_GT(words, 42) << c.text.toStdString();
            EXPECT_GT(chars, 42) << c.text.toStdString();
        }
    }
    // A word wider than the line stays whole when wrapping by words, and is
    // broken over lines when wrapping by characters.
    EXPECT_LT(KVRCarCommentCell::rowHeight(latin, 90, KVRCarCommentCell::Wrap::Words),
              KVRCarCommentCell::rowHeight(latin, 90, KVRCarCommentCell::Wrap::Characters));
}
