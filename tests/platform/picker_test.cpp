// The one-column wheel: which row is chosen after a tap, a drag or the wheel,
// and the slide in and out.
#include <gtest/gtest.h>

#include <QSignalSpy>

#include "Ui.h"
#include "platform/PickerView.h"

using namespace kvr;
using namespace kvr::test;

namespace {

class PickerTest : public testing::Test {
protected:
    void SetUp() override {
        picker = new PickerView(window());
        // The picker is 375 by 283, so its middle is x 187 and y 141 in whole pixels. The tests
        // use 187 and about 140 for the same spot.
        picker->setGeometry(0, 384, 375, 283);
        picker->setRows({"玄武区", "秦淮区", "鼓楼区", "建邺区", "浦口区", "栖霞区", "雨花台区", "江宁区"});
        picker->show();
        processEvents();
    }
    // The picker is a child of the window, which other tests use too, so it is deleted here
    // instead of being left on it.
    void TearDown() override { delete picker; }
    // The row whose band holds the wheel's middle.
    int rowAtMiddle() {
        for (int r = 0; r < picker->rowCount(); ++r)
            if (picker->rowRect(r).contains(QPoint(187, picker->height() / 2)))
                return r;
        return -1;
    }
    // The chosen row's middle is the wheel's middle.
    bool restsOnARow() {
        // One pixel of slack is needed because QRect::center rounds down. A row 40 high starting
        // at 121 has its centre at 140, while the wheel's middle is 141.
        const int r = rowAtMiddle();
        return r >= 0 && std::abs(picker->rowRect(r).center().y() - picker->height() / 2) <= 1;
    }

    PickerView* picker = nullptr;
};

} // namespace

TEST_F(PickerTest, StartsOnTheFirstRowAtTheMiddle) {
    EXPECT_EQ(picker->selectedRow(), 0);
    EXPECT_EQ(rowAtMiddle(), 0);
}

TEST_F(PickerTest, ATappedRowTurnsToTheMiddleAndIsReported) {
    QSignalSpy picked(picker, &PickerView::didSelectRow);
    // The order goes both down and up the wheel. Neighbouring rows in the list differ, so the
    // previous tap's report can't satisfy the wait for the next one.
    for (int row : {2, 0, 4, 3}) {
        SCOPED_TRACE(row);
        // The row's rectangle is asked for again at each tap, because the last tap has moved the
        // rows.
        ASSERT_TRUE(click(picker, picker->rowRect(row).center()));
        ASSERT_TRUE(waitUntil([&] { return picked.size() > 0 && picked.last().at(0).toInt() == row; }));
        EXPECT_EQ(picker->selectedRow(), row);
        EXPECT_EQ(rowAtMiddle(), row);
    }
}

TEST_F(PickerTest, TheWheelTurnsOneRowANotchAndStopsAtTheEnds) {
    QSignalSpy picked(picker, &PickerView::didSelectRow);
    // The reports are running totals over the steps. The first notch pushes upwards at row 0, so
    // it changes nothing and must not be reported either.
    const struct {
        int notches;
        int row;
        int reports;
    } steps[] = {
        {1, 0, 0}, // already at the top
        {-1, 1, 1},
        {-1, 2, 2},
        {1, 1, 3},
    };
    for (const auto& s : steps) {
        wheel(picker, QPoint(187, 140), s.notches);
        processEvents();
        EXPECT_EQ(picker->selectedRow(), s.row);
        EXPECT_EQ(rowAtMiddle(), s.row);
        EXPECT_EQ(picked.size(), s.reports);
    }
}

TEST_F(PickerTest, ADragComesToRestOnTheRowAtTheMiddle) {
    QSignalSpy picked(picker, &PickerView::didSelectRow);
    // The pointer moves up by 90, which brings later rows to the middle. Which row it ends on is
    // left open; the test asks only that it is past the first and that report, selection and
    // position agree.
    ASSERT_TRUE(drag(picker, QPoint(187, 200), QPoint(187, 110), 12));
    ASSERT_TRUE(waitUntil([&] { return picked.size() > 0; }));
    const int row = picked.last().at(0).toInt();
    EXPECT_GT(row, 0);
    EXPECT_EQ(picker->selectedRow(), row);
    // The report may come while the wheel is still settling, so the resting place is waited for
    // rather than checked at once.
    EXPECT_TRUE(waitUntil([&] { return rowAtMiddle() == row && restsOnARow(); }));
}

TEST_F(PickerTest, NewRowsStartAgainAtTheFirst) {
    // Row 5 doesn't exist in the two-row list that follows, so a selection carried over would
    // show. With false the row is in the middle straight away, without waiting.
    picker->selectRow(5, false);
    EXPECT_EQ(rowAtMiddle(), 5);
    picker->setRows({"甲", "乙"});
    EXPECT_EQ(picker->selectedRow(), 0);
    EXPECT_EQ(rowAtMiddle(), 0);
}

TEST_F(PickerTest, SlidesToTheTopItIsGiven) {
    // 667 is 384 + 283, just below the place the picker has in the fixture. Each slide has reached
    // its target by the time slideTo returns here.
    picker->slideTo(667);
    EXPECT_EQ(picker->y(), 667);
    picker->slideTo(384);
    EXPECT_EQ(picker->y(), 384);
}
