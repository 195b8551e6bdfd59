// Pull-down and load-more controls on a table, driven by dragging and the wheel.
#include <gtest/gtest.h>

#include <QSignalSpy>
#include <QTest>

#include "Ui.h"
#include "platform/RefreshControl.h"
#include "platform/TableView.h"

using namespace kvr;
using namespace kvr::test;

namespace {

struct Rows : TableViewDataSource {
    int count = 0;
    int numberOfRows(TableView*, int) override { return count; }
    TableViewCell* cellForRow(TableView* t, IndexPath) override {
        TableViewCell* c = t->dequeueReusableCell("row");
        return c ? c : new TableViewCell("row");
    }
};

// 80-pt rows in a 500-pt view; the end shows once the offset passes
// rows × 80 − 500.
class RefreshTest : public testing::Test {
protected:
    void SetUp() override {
        table = new TableView(window());
        table->setGeometry(0, 64, 375, 500);
        table->setRowHeight(80);
        table->setDataSource(&rows);
        header = new RefreshHeader(table);
        footer = new RefreshFooter(table);
        table->show();
        pulls = std::make_unique<QSignalSpy>(header, &RefreshHeader::refreshRequested);
        loads = std::make_unique<QSignalSpy>(footer, &RefreshFooter::loadMoreRequested);
    }
    void TearDown() override { delete table; }
    void load(int n) {
        rows.count = n;
        table->reloadData();
    }
    // Turns the wheel one notch at a time until the offset reaches y.
    void wheelTo(int y) {
        for (int i = 0; i < 200 && table->contentOffset().y() < y; ++i)
            wheel(table->viewport(), -1);
        for (int i = 0; i < 200 && table->contentOffset().y() > y; ++i)
            wheel(table->viewport(), 1);
    }
    int y() const { return table->contentOffset().y(); }

    Rows rows;
    TableView* table = nullptr;
    RefreshHeader* header = nullptr;
    RefreshFooter* footer = nullptr;
    std::unique_ptr<QSignalSpy> pulls, loads;
};

TEST_F(RefreshTest, PullDownPastTheHeaderRefreshesAndHoldsUntilEnded) {
    load(20);
    drag(table->viewport(), QPoint(100, 100), QPoint(100, 180)); // 40 pt of pull: too little
    EXPECT_EQ(pulls->size(), 0);
    EXPECT_EQ(y(), 0);

    QTest::mousePress(table->viewport(), Qt::LeftButton, {}, QPoint(100, 100));
    for (int i = 1; i <= 10; ++i)
        QTest::mouseMove(table->viewport(), QPoint(100, 100 + 20 * i));
    EXPECT_EQ(header->state(), RefreshHeader::State::Pulling);
    EXPECT_TRUE(byText("松开刷新", table));
    QTest::mouseRelease(table->viewport(), Qt::LeftButton, {}, QPoint(100, 300));
    EXPECT_EQ(pulls->size(), 1);
    EXPECT_TRUE(header->isRefreshing());
    EXPECT_EQ(y(), -RefreshHeader::Height) << "held open while refreshing";
    EXPECT_EQ(header->geometry(), QRect(0, 0, 375, RefreshHeader::Height));

    drag(table->viewport(), QPoint(100, 100), QPoint(100, 400));
    EXPECT_EQ(pulls->size(), 1) << "no second request while one runs";
    EXPECT_EQ(y(), -RefreshHeader::Height);

    header->endRefreshing();
    EXPECT_EQ(header->state(), RefreshHeader::State::Idle);
    EXPECT_EQ(y(), 0);
    EXPECT_EQ(loads->size(), 0);
}

TEST_F(RefreshTest, LoadMoreAsksOncePerReachOfTheEnd) {
    load(20); // the end shows past 1100
    wheelTo(1080);
    EXPECT_EQ(loads->size(), 0);
    wheelTo(1200);
    EXPECT_EQ(loads->size(), 1);
    EXPECT_EQ(y(), 1144) << "the footer's height is scrollable";
    EXPECT_TRUE(footer->isRefreshing());

    // Moving about at the end, time passing: the same reach.
    wheelTo(1110);
    advance(10000);
    EXPECT_EQ(loads->size(), 1);
    // Away and back is a new reach, also when no answer ended the last one.
    wheelTo(600);
    wheelTo(1144);
    EXPECT_EQ(loads->size(), 2);

    // A failure ends refreshing and changes nothing: no request by itself,
    // not when the table reloads the same rows, not as time passes.
    footer->endRefreshing();
    load(20);
    advance(5000);
    EXPECT_EQ(loads->size(), 2);
    // The member moves at the end: that is the next reach.
    wheelTo(1110);
    EXPECT_EQ(loads->size(), 3);

    // A page arrives: the end moves out of view, and the next reach asks again.
    footer->endRefreshing();
    load(40);
    EXPECT_EQ(loads->size(), 3);
    wheelTo(2800);
    EXPECT_EQ(loads->size(), 4);
}

TEST_F(RefreshTest, EndingRefreshingClearsNoMoreData) {
    load(20);
    wheelTo(1144);
    ASSERT_EQ(loads->size(), 1);
    footer->endRefreshingWithNoMoreData();
    EXPECT_TRUE(byText("没有更多了", table));
    wheelTo(0);
    wheelTo(1144);
    EXPECT_EQ(loads->size(), 1);

    // A pull-down's answer ends both controls: the footer can ask again.
    footer->endRefreshing();
    EXPECT_EQ(footer->state(), RefreshFooter::State::Idle);
    wheelTo(1110);
    EXPECT_EQ(loads->size(), 2);
}

TEST_F(RefreshTest, RowsShorterThanTheViewLoadMoreOnlyWhenDraggedUp) {
    load(0);
    drag(table->viewport(), QPoint(100, 300), QPoint(100, 100));
    EXPECT_FALSE(footer->isVisible()) << "no footer without rows";
    EXPECT_EQ(loads->size(), 0);

    load(3);
    EXPECT_TRUE(footer->isVisible());
    EXPECT_EQ(footer->geometry().top(), 240);
    wheel(table->viewport(), -3);
    EXPECT_EQ(loads->size(), 0) << "showing the end is not reaching it";
    drag(table->viewport(), QPoint(100, 300), QPoint(100, 200));
    EXPECT_EQ(loads->size(), 1) << "once for the whole drag";
    EXPECT_EQ(y(), 0);
    drag(table->viewport(), QPoint(100, 300), QPoint(100, 200));
    EXPECT_EQ(loads->size(), 2);
}

} // namespace
