// The table's grouped sections, its edit mode with check marks and the
// per-row delete that a leftward drag or a right-click reveals.
#include <gtest/gtest.h>

#include <QSignalSpy>

#include "Ui.h"
#include "platform/TableView.h"
#include "platform/Widgets.h"

using namespace kvr;
using namespace kvr::test;

namespace {

// One entry of `rows` is one section, its value the number of rows; the default is a single
// section of five. The table reads these lists through the overrides, so a test that changes row
// counts or heights calls reloadData() afterwards.
struct Rows : TableViewDataSource {
    QList<int> rows{5};
    QList<int> headers, footers;
    QList<IndexPath> deletable; // empty: every row
    QList<IndexPath> committed;

    int numberOfSections(TableView*) override { return int(rows.size()); }
    int numberOfRows(TableView*, int s) override { return rows[s]; }
    TableViewCell* cellForRow(TableView* t, IndexPath i) override {
        // A cell is made only when the table has none to hand back. The text is set in both cases,
        // since a reused cell still belongs to another row.
        TableViewCell* cell = t->dequeueReusableCell("row");
        if (!cell)
            cell = new TableViewCell("row");
        cell->textLabel()->setText(QStringLiteral("%1-%2").arg(i.section).arg(i.row));
        return cell;
    }
    // QList::value() yields 0 past the end of the list, so tests that set no heights get no
    // headers or footers.
    int heightForHeader(TableView*, int s) override { return headers.value(s); }
    int heightForFooter(TableView*, int s) override { return footers.value(s); }
    bool canDeleteRow(TableView*, IndexPath i) override { return deletable.isEmpty() || deletable.contains(i); }
    // Only records the request. The row stays in `rows`, so the row count is the same after a
    // delete.
    void commitDelete(TableView*, IndexPath i) override { committed.append(i); }
};

class TableEditTest : public testing::Test {
protected:
    void SetUp() override {
        table = new TableView(window());
        table->setGeometry(0, 64, 375, 500);
        table->setRowHeight(60);
        table->setDataSource(&source);
        table->show();
        table->reloadData();
    }
    // The table holds a pointer to `source`, so it goes here, before the fixture's members are
    // destroyed.
    void TearDown() override { delete table; }
    // rectForRow() answers in content coordinates. Taking off the scroll offset gives a point in
    // the viewport, and mapTo() turns it into one of the table, where the gestures are sent.
    // Unscrolled, row 3 of 60-high rows has its centre at viewport y 209.
    QPoint rowCentre(IndexPath i) {
        return table->viewport()->mapTo(table, table->rectForRow(i).center() - QPoint(0, table->contentOffset().y()));
    }
    QWidget* deleteButton() { return byName<QWidget>("deleteButton", table); }

    Rows source;
    TableView* table = nullptr;
};

TEST_F(TableEditTest, GroupedSectionsKeepTheirHeadersAndFootersApart) {
    source.rows = {2, 3, 1};
    source.headers = {0, 12, 12};
    source.footers = {0, 0, 12};
    table->setStyle(TableView::Style::Grouped);
    table->reloadData();
    struct Case {
        IndexPath index;
        // Section 0 ends at 2 * 60 = 120, and the 12 of the next header put row 1-0 at 132. Its
        // three rows end at 312, and another header of 12 puts row 2-0 at 324.
        int top;
    } cases[] = {{{0, 0}, 0}, {{0, 1}, 60}, {{1, 0}, 132}, {{1, 2}, 252}, {{2, 0}, 324}};
    for (const Case& c : cases)
        EXPECT_EQ(table->rectForRow(c.index).top(), c.top) << c.index.section << "," << c.index.row;
    EXPECT_EQ(table->contentSize().height(), 324 + 60 + 12) << "the last footer ends the content";
    // y 125 lies in the header strip from 120 to 132, which belongs to no row.
    EXPECT_EQ(pixelAt(table->viewport(), QPoint(5, 125)), Colors::background()) << "the page shows between sections";
    EXPECT_EQ(table->indexPathForRowAt(QPoint(5, 125)), std::nullopt);
    EXPECT_EQ(table->indexPathForRowAt(QPoint(5, 133)), (IndexPath{1, 0}));
}

TEST_F(TableEditTest, EditModeChecksAndUnchecksRowsAndReportsEachTap) {
    QSignalSpy selected(table, &TableView::didSelectRow);
    QSignalSpy deselected(table, &TableView::didDeselectRow);
    table->setEditing(true);
    EXPECT_EQ(table->cellForRow({0, 0})->x(), TableView::EditingInset) << "rows make room for the marks";
    // taps on rows 3, 1, 3: checked, checked, unchecked
    for (int row : {3, 1, 3})
        ASSERT_TRUE(click(table, rowCentre({0, row})));
    // The second tap on row 3 counts as a deselection, so three taps give two signals of one kind
    // and one of the other.
    ASSERT_EQ(selected.count(), 2);
    EXPECT_EQ(selected.at(0).at(0).value<IndexPath>(), (IndexPath{0, 3}));
    EXPECT_EQ(selected.at(1).at(0).value<IndexPath>(), (IndexPath{0, 1}));
    ASSERT_EQ(deselected.count(), 1);
    EXPECT_EQ(deselected.at(0).at(0).value<IndexPath>(), (IndexPath{0, 3}));
    EXPECT_TRUE(table->isRowChecked({0, 1}));
    EXPECT_FALSE(table->isRowChecked({0, 3}));
    // Five rows take 300 of the 500-high view, so nothing is scrolled and a content y serves as a
    // viewport y.
    const int markY = table->rectForRow({0, 1}).center().y();
    // Inside the mark, above its tick: green only when checked.
    EXPECT_EQ(pixelAt(table->viewport(), QPoint(TableView::EditingInset / 2, markY - 7)), Colors::green());
    EXPECT_NE(
        pixelAt(table->viewport(), QPoint(TableView::EditingInset / 2, table->rectForRow({0, 3}).center().y() - 7)),
        Colors::green());

    table->reloadData();
    EXPECT_FALSE(table->isRowChecked({0, 1})) << "a reload clears the marks; the owner sets them again";
    table->setRowChecked({0, 2}, true);
    table->setEditing(false);
    EXPECT_FALSE(table->isRowChecked({0, 2}));
    EXPECT_EQ(table->cellForRow({0, 0})->x(), 0);
    ASSERT_TRUE(click(table, rowCentre({0, 4})));
    // The spy still holds the two selections from the edit mode. A count of 3 therefore also shows
    // that setRowChecked() and leaving the mode reported no selection.
    EXPECT_EQ(selected.count(), 3) << "outside the edit mode a tap selects";
    EXPECT_EQ(deselected.count(), 1);
}

TEST_F(TableEditTest, ALeftwardDragOrARightClickRevealsTheRowsDelete) {
    // Rows 3 and 4 are left out, to serve as the rows that refuse a delete.
    source.deletable = {{0, 0}, {0, 1}, {0, 2}};
    struct Case {
        const char* gesture;
        int row;
        std::function<void(QPoint)> act;
        bool reveals;
    };
    // Each action gets the row's centre in table coordinates. The first drag drifts 5 upwards on
    // its 120 to the left and must still count as a sideways one.
    const QList<Case> cases = {
        {"leftward drag", 2, [this](QPoint p) { drag(table, p, p - QPoint(120, 5)); }, true},
        {"rightward drag", 2, [this](QPoint p) { drag(table, p, p + QPoint(120, 0)); }, false},
        {"right-click", 1, [this](QPoint p) { rightClick(table, p); }, true},
        {"leftward drag on a row without delete", 4, [this](QPoint p) { drag(table, p, p - QPoint(120, 0)); }, false},
        {"right-click on a row without delete", 3, [this](QPoint p) { rightClick(table, p); }, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.gesture);
        // Puts away what the case before revealed; otherwise a gesture that reveals nothing would
        // seem to have worked.
        table->hideDelete();
        c.act(rowCentre({0, c.row}));
        EXPECT_EQ(table->revealedDeleteRow().has_value(), c.reveals);
        if (!c.reveals)
            continue;
        QWidget* b = deleteButton();
        ASSERT_TRUE(b);
        EXPECT_EQ(qobject_cast<Button*>(b)->title(), "删除");
        EXPECT_EQ(qobject_cast<Button*>(b)->backgroundColor(), QColor(255, 59, 48));
        // The button covers the right-hand 80 of the 375-wide row, from x 295, over the row's full
        // height in the viewport.
        const QRect row = table->rectForRow({0, c.row}).translated(0, -table->contentOffset().y());
        EXPECT_EQ(b->geometry(), QRect(375 - 80, row.top(), 80, row.height()));
    }
    EXPECT_TRUE(source.committed.isEmpty()) << "revealing commits nothing";
}

TEST_F(TableEditTest, TheRevealedDeleteCommitsOnceOrGoesAwayOnATapElsewhere) {
    QSignalSpy selected(table, &TableView::didSelectRow);
    const QPoint p = rowCentre({0, 1});
    drag(table, p, p - QPoint(100, 0));
    ASSERT_TRUE(click(deleteButton()));
    EXPECT_EQ(source.committed, (QList<IndexPath>{{0, 1}}));
    EXPECT_FALSE(table->revealedDeleteRow());
    // The button is hidden, not destroyed: the lookup must still find it here.
    EXPECT_FALSE(deleteButton()->isVisible());

    rightClick(table, rowCentre({0, 2}));
    ASSERT_TRUE(table->revealedDeleteRow());
    ASSERT_TRUE(click(table, rowCentre({0, 0})));
    EXPECT_FALSE(table->revealedDeleteRow());
    EXPECT_EQ(selected.count(), 0) << "the tap that puts the delete away selects nothing";
    EXPECT_EQ(source.committed.size(), 1);

    // Entering the edit mode and reloading must each drop the revealed row. After a reload, its
    // index could stand for a different record, and the button would then delete the wrong one.
    rightClick(table, rowCentre({0, 2}));
    table->setEditing(true);
    EXPECT_FALSE(table->revealedDeleteRow()) << "the edit mode has no row delete";
    table->setEditing(false);
    rightClick(table, rowCentre({0, 2}));
    table->reloadData();
    EXPECT_FALSE(table->revealedDeleteRow());
}

TEST_F(TableEditTest, AVerticalDragStillScrolls) {
    // Thirty rows make 1800 of content; the default five would fit the view and could not scroll.
    source.rows = {30};
    table->reloadData();
    const QPoint p = rowCentre({0, 3});
    // This drag also goes left, by 10 against 200 upwards, and every row here allows a delete. The
    // larger movement decides that it scrolls. It ends at y 9, still inside the table.
    drag(table, p, p - QPoint(10, 200));
    EXPECT_GT(table->contentOffset().y(), 0);
    EXPECT_FALSE(table->revealedDeleteRow());
}

} // namespace
