// The table view: rows are live widgets only while in view, reused by
// identifier, with heights from the data source, sections and selection.
#include <gtest/gtest.h>

#include <QSignalSpy>

#include "Ui.h"
#include "platform/TableView.h"

using namespace kvr;
using namespace kvr::test;

namespace {

// Rows titled by their record; a record with an empty title leaves the
// default label alone, as a careless fill function would.
struct Records : TableViewDataSource {
    QList<QList<QString>> sections{{}};
    QList<int> headerHeights;
    // While this is empty, heights come from the base class.
    std::function<int(IndexPath)> height;
    int created = 0;
    QMap<IndexPath, int> heightAsked;
    QList<int> headersMade;

    int numberOfSections(TableView*) override { return int(sections.size()); }
    int numberOfRows(TableView*, int s) override { return int(sections[s].size()); }
    TableViewCell* cellForRow(TableView* t, IndexPath i) override {
        // Fails the test when the table asks for a record that is gone, and returns before the
        // lists would be indexed out of range. The scroll test that drops records without a reload
        // depends on this.
        if (i.section >= sections.size() || i.row >= sections[i.section].size()) {
            ADD_FAILURE() << "asked for row " << i.row << " of " << sections.value(i.section).size();
            return nullptr;
        }
        TableViewCell* cell = t->dequeueReusableCell("row");
        if (!cell) {
            cell = new TableViewCell("row");
            // Counts new widgets only, so comparing it with the rows in view tells reuse from
            // creation.
            ++created;
        }
        const QString title = sections[i.section][i.row];
        if (!title.isEmpty())
            cell->textLabel()->setText(title);
        return cell;
    }
    int heightForRow(TableView* t, IndexPath i, int width) override {
        // Counts every request by row, which lets a test prove that scrolling measures nothing
        // again.
        ++heightAsked[i];
        return height ? height(i) : TableViewDataSource::heightForRow(t, i, width);
    }
    int heightForHeader(TableView*, int s) override { return s < headerHeights.size() ? headerHeights[s] : 0; }
    QWidget* viewForHeader(TableView*, int s) override {
        // A section without a header height gets no view and leaves no entry in `headersMade`. The
        // height override ignores its table argument, so null will do.
        if (heightForHeader(nullptr, s) == 0)
            return nullptr;
        headersMade.append(s);
        auto* l = new QLabel(QStringLiteral("header %1").arg(s));
        l->setObjectName(QStringLiteral("header%1").arg(s));
        return l;
    }
};

QList<QString> numbered(int n) {
    QList<QString> out;
    for (int i = 0; i < n; ++i)
        out.append(QStringLiteral("record %1").arg(i));
    return out;
}

// SetUp() does not load any rows: each test fills `records` and then calls reloadData() itself.
class TableTest : public testing::Test {
protected:
    void SetUp() override {
        table = new TableView(window());
        table->setGeometry(0, 64, 375, 500);
        table->setRowHeight(80);
        table->setDataSource(&records);
        table->show();
    }
    void TearDown() override { delete table; }
    // Finds hidden cells too, so cells kept for reuse count towards the bound as well as those in
    // view.
    int rowWidgets() const { return int(table->viewport()->findChildren<TableViewCell*>().size()); }
    QString titleOf(IndexPath i) const {
        TableViewCell* c = table->cellForRow(i);
        return c ? c->textLabel()->text() : QStringLiteral("(not live)");
    }

    Records records;
    TableView* table = nullptr;
};

TEST_F(TableTest, OnlyRowsInViewAreLiveAndEachShowsItsOwnRecord) {
    records.sections = {numbered(10000)};
    table->reloadData();
    EXPECT_EQ(table->contentSize().height(), 800000);
    // 500 pt of 80-pt rows: at most 8 rows touch the view.
    const int bound = 500 / 80 + 2;
    // 79 and 80 lie on either side of a row boundary, and 799500 is the largest offset, 800000 -
    // 500. The last value, 3000, is where the wheel loop below starts.
    for (int y : {0, 40, 79, 80, 12345, 400000, 799500, 3000}) {
        table->setContentOffset(QPoint(0, y));
        const auto shown = table->indexPathsForVisibleRows();
        ASSERT_FALSE(shown.isEmpty());
        EXPECT_EQ(shown.first().row, y / 80) << y;
        EXPECT_LE(shown.size(), bound) << y;
        for (const IndexPath& i : shown) {
            EXPECT_EQ(titleOf(i), records.sections[0][i.row]);
            // Cells are placed in viewport coordinates. At offset 12345 the first row is 154,
            // whose top at 12320 gives y -25.
            EXPECT_EQ(table->cellForRow(i)->geometry(), QRect(0, i.row * 80 - y, 375, 80));
        }
    }
    EXPECT_LE(rowWidgets(), bound);
    EXPECT_LE(records.created, bound);
    // Scrolling row by row with the wheel makes no new rows either.
    for (int i = 0; i < 50; ++i)
        wheel(table->viewport(), -1);
    EXPECT_LE(records.created, bound);
    // Each wheel step moves 40, so 50 of them lead from 3000 to 5000, where row 62 is the first in
    // view.
    EXPECT_EQ(table->indexPathsForVisibleRows().first().row, (3000 + 50 * 40) / 80);
}

TEST_F(TableTest, ReusedRowKeepsNothingOfItsPreviousRecord) {
    records.sections = {numbered(40)};
    records.sections[0][20] = ""; // fills no title
    table->reloadData();
    // Marks a cell that is about to be reused for another row.
    click(table->cellForRow({0, 0}));
    ASSERT_TRUE(table->cellForRow({0, 0})->isSelected());

    table->setContentOffset(QPoint(0, 20 * 80));
    TableViewCell* reused = table->cellForRow({0, 20});
    ASSERT_NE(reused, nullptr);
    // Rows 0 to 6 were in view and rows 20 to 26 are now. Seven cells made in all means that each
    // of them was used again.
    EXPECT_EQ(records.created, table->visibleCells().size()) << "rows are reused, not made anew";
    EXPECT_EQ(reused->textLabel()->text(), "") << "no title of an earlier record";
    // Selection belongs to the row, not the widget: row 0 stays selected out of view, and no cell
    // in view may show it.
    for (TableViewCell* c : table->visibleCells())
        EXPECT_FALSE(c->isSelected());

    // Back at the top, row 0 is selected again, in whichever widget shows it.
    table->setContentOffset(QPoint(0, 0));
    EXPECT_TRUE(table->cellForRow({0, 0})->isSelected());
    EXPECT_EQ(titleOf({0, 0}), "record 0");
}

TEST_F(TableTest, SectionsHeadersAndHeightsFromTheDataSource) {
    records.sections = {numbered(3), {}, numbered(200)};
    records.headerHeights = {44, 44, 30};
    // Section 0 runs from its header's 44 through rows of 50, 60 and 70 to 224. Section 1 has no
    // rows but still takes its 44 for a header, and with the next header's 30 section 2 starts its
    // rows at 298.
    records.height = [](IndexPath i) { return i.section == 0 ? 50 + 10 * i.row : 90; };
    table->reloadData();

    const struct {
        IndexPath index;
        QRect rect;
    } rows[] = {
        {{0, 0}, {0, 44, 375, 50}},
        {{0, 2}, {0, 154, 375, 70}},
        {{2, 0}, {0, 224 + 44 + 30, 375, 90}},
        {{2, 199}, {0, 298 + 199 * 90, 375, 90}},
    };
    for (const auto& r : rows) {
        EXPECT_EQ(table->rectForRow(r.index), r.rect) << r.index.section << "/" << r.index.row;
        // The lookup takes a viewport point, so the offset is taken off the content rectangle. It
        // also has to answer for the last row, thousands of points below the visible part.
        const auto hit = table->indexPathForRowAt(r.rect.center() - QPoint(0, table->contentOffset().y()));
        ASSERT_TRUE(hit.has_value());
        EXPECT_EQ(*hit, r.index);
    }
    EXPECT_EQ(table->contentSize().height(), 298 + 200 * 90);
    // Headers in view only; a point on a header is no row.
    EXPECT_EQ(records.headersMade, (QList<int>{0, 1, 2}));
    EXPECT_FALSE(table->indexPathForRowAt(QPoint(10, 10)).has_value());
    ASSERT_NE(byName<QLabel>("header1", table), nullptr);
    EXPECT_EQ(byName<QLabel>("header1", table)->geometry(), QRect(0, 224, 375, 44));

    // Scrolling asks no height again; heights are measured once per reload.
    table->setContentOffset(QPoint(0, 5000));
    table->setContentOffset(QPoint(0, 0));
    for (auto it = records.heightAsked.cbegin(); it != records.heightAsked.cend(); ++it)
        ASSERT_EQ(it.value(), 1);
    EXPECT_EQ(records.headersMade, (QList<int>{0, 1, 2, 0, 1, 2})) << "headers come back when in view";
    table->resize(300, 500);
    EXPECT_EQ(records.heightAsked.value({0, 0}), 2) << "a new width measures again";
}

TEST(RowHeightCacheTest, MeasuresOncePerRecordAndWidth) {
    RowHeightCache cache;
    int measured = 0;
    // Equal values at two addresses: `b` gets a measurement of its own, so the cache goes by the
    // record's address and not by its content.
    const int a = 0, b = 0;
    // Gives a new number on each call, so the result shows whether it ran: a repeated 41 came from
    // the cache, and 44 after clear() shows that the old entry is gone.
    auto measure = [&] { return 40 + ++measured; };
    EXPECT_EQ(cache.height(&a, 375, measure), 41);
    EXPECT_EQ(cache.height(&a, 375, measure), 41);
    EXPECT_EQ(cache.height(&b, 375, measure), 42);
    EXPECT_EQ(cache.height(&a, 320, measure), 43);
    cache.clear();
    EXPECT_EQ(cache.height(&a, 375, measure), 44);
}

TEST_F(TableTest, TapSelectsTheRowUnderThePointerButADragDoesNot) {
    records.sections = {numbered(30)};
    table->reloadData();
    QSignalSpy selected(table, &TableView::didSelectRow);
    table->setContentOffset(QPoint(0, 400));
    click(table->cellForRow({0, 6}));
    ASSERT_EQ(selected.size(), 1);
    EXPECT_EQ(selected[0][0].value<IndexPath>(), (IndexPath{0, 6}));
    EXPECT_EQ(table->indexPathForSelectedRow(), (IndexPath{0, 6}));

    drag(table->viewport(), QPoint(100, 300), QPoint(100, 150));
    EXPECT_EQ(selected.size(), 1);
    // The finger moved up by 150, so 400 becomes 550 exactly. Row 6 spans 480 to 560 and keeps its
    // last 10 points in view, which the cellForRow() call below needs to get a live cell.
    EXPECT_EQ(table->contentOffset().y(), 550);

    table->deselectRow({0, 6});
    EXPECT_FALSE(table->indexPathForSelectedRow().has_value());
    EXPECT_FALSE(table->cellForRow({0, 6})->isSelected());
}

TEST_F(TableTest, ScrollPositionFollowsRequestsAndStaysInRange) {
    records.sections = {numbered(30)}; // 2400 pt of rows in a 500-pt view
    table->reloadData();
    // Row 10 starts at 800. Middle takes off half the spare height, (500 - 80) / 2 = 210, and
    // Bottom all 420 of it. Row 0 at the bottom would give -420 and is held at 0; row 29 at the
    // top would give 2320 and is held at 2400 - 500 = 1900.
    const struct {
        int row;
        TableView::ScrollPosition at;
        int offset;
    } cases[] = {
        {10, TableView::ScrollPosition::Top, 800},    {10, TableView::ScrollPosition::Middle, 590},
        {10, TableView::ScrollPosition::Bottom, 380}, {0, TableView::ScrollPosition::Bottom, 0},
        {29, TableView::ScrollPosition::Top, 1900},
    };
    for (const auto& c : cases) {
        table->scrollToRow({0, c.row}, c.at);
        EXPECT_EQ(table->contentOffset().y(), c.offset) << c.row;
    }
    // Fewer rows after a reload: the offset comes back into range.
    records.sections = {numbered(8)};
    table->reloadData();
    // Eight rows make 640, so the largest offset is 140. Row 0 is then out of view and rows 1 to 7
    // remain.
    EXPECT_EQ(table->contentOffset().y(), 140);
    EXPECT_EQ(table->indexPathsForVisibleRows().size(), 7);
    // Records dropped before the reload: rows coming into view meanwhile are
    // not asked for.
    table->setContentOffset(QPoint(0, 0));
    records.sections[0].resize(2);
    // The table still counts eight rows here. Row 7 starts at 560, so this scroll is what brings
    // it into view, and its record no longer exists.
    table->setContentOffset(QPoint(0, 140));
    EXPECT_EQ(table->cellForRow({0, 7}), nullptr);
    table->reloadData();
    EXPECT_EQ(table->indexPathsForVisibleRows().size(), 2);
    // A drag past the top springs back.
    drag(table->viewport(), QPoint(100, 100), QPoint(100, 400));
    EXPECT_EQ(table->contentOffset().y(), 0);
}

} // namespace
