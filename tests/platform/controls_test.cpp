// Star rating, menu bar with its pager, nested scrolling and transitions.
#include <gtest/gtest.h>

#include <QSignalSpy>
#include <cmath>

#include "Ui.h"
#include "platform/MenuBar.h"
#include "platform/PagingScrollView.h"
#include "platform/StarRatingView.h"
#include "platform/TableView.h"
#include "platform/Transitions.h"
#include "platform/Widgets.h"

using namespace kvr;
using namespace kvr::test;

namespace {

bool isOrange(const QColor& c) {
    return c.red() > 230 && c.green() > 100 && c.green() < 150 && c.blue() < 30;
}

// The view is 80 pt wide, so a fraction of 0.8 reaches x = 64: the fourth star's centre at 56 is
// filled, the fifth's at 72 is not. 0.09 reaches only 7.2, just short of the first centre at 8,
// and so counts as no star.
TEST(StarRatingTest, FractionIsClampedAndFillsFromTheLeft) {
    const struct {
        qreal given;
        qreal kept;
        int filledStars; // stars whose centre is filled
    } cases[] = {
        {0.8, 0.8, 4},          {0.0, 0.0, 0},   {-0.5, 0.0, 0}, {1.4, 1.0, 5},
        {std::nan(""), 0.0, 0}, {0.09, 0.09, 0}, {1.0, 1.0, 5},
    };
    StarRatingView stars(window());
    stars.setGeometry(10, 100, 80, 20); // five 16-pt stars
    stars.show();
    for (const auto& c : cases) {
        stars.setFraction(c.given);
        EXPECT_DOUBLE_EQ(stars.fraction(), c.kept) << c.given;
        for (int i = 0; i < StarRatingView::StarCount; ++i)
            EXPECT_EQ(isOrange(pixelAt(&stars, QPoint(i * 16 + 8, 11))), i < c.filledStars) << c.given << " star " << i;
    }
}

// Puts a two-item menu above a two-page pager on the same window and links them with keepInStep(),
// so that a test can act on either one and check the other.
class MenuPagerTest : public testing::Test {
protected:
    void SetUp() override {
        menu = new MenuBar(window());
        menu->setGeometry(0, 64, 375, 38);
        // The item widths 187 and 188 add up to the bar's 375, so the second item starts at x =
        // 187, the limit the underline checks use.
        menu->setItems({{"车辆列表", 187, {}}, {"站点列表", 188, {}}});
        pager = new PagingScrollView(window());
        pager->setGeometry(0, 102, 375, 500);
        for (int i = 0; i < 2; ++i) {
            // The fixture keeps no pointer to the lists; tests reach them through pager->page(i).
            auto* t = new TableView;
            t->setObjectName(QStringLiteral("list%1").arg(i));
            pager->addPage(t);
        }
        keepInStep(menu, pager);
        menu->show();
        pager->show();
    }
    // The window does not belong to the fixture, so the two views it put there are removed by
    // hand.
    void TearDown() override {
        delete menu;
        delete pager;
    }
    MenuBar* menu = nullptr;
    PagingScrollView* pager = nullptr;
};

TEST_F(MenuPagerTest, TappedItemTurnsThePagerAndADragMarksItsItem) {
    // The count is read again after the drags: selection made by the pager must change the menu
    // without emitting itemTapped.
    QSignalSpy tapped(menu, &MenuBar::itemTapped);
    click(byText("站点列表", menu));
    EXPECT_EQ(tapped.size(), 1);
    EXPECT_EQ(menu->selectedIndex(), 1);
    EXPECT_EQ(pager->contentOffset(), QPoint(375, 0));
    // Page geometry is relative to the pager, so an offset of 375 puts page 1 at x = 0 and page 0
    // one width to the left.
    EXPECT_EQ(pager->page(1)->geometry(), QRect(0, 0, 375, 500));
    EXPECT_EQ(pager->page(0)->geometry(), QRect(-375, 0, 375, 500));

    // Each drag starts from the page the one before left. From page 1 (offset 375), 150 leaves
    // 225, nearer to 375 than to 0, so the page stays; 200 leaves 175, below the half-way mark of
    // 187.5, so page 0 comes. From page 0, 100 is too little and 190 is enough. The last drag
    // pulls past the final page and must end on it again.
    const struct {
        int dragBy; // to the right: back towards page 0
        int page;
    } drags[] = {{150, 1}, {200, 0}, {-100, 0}, {-190, 1}, {-300, 1}};
    for (const auto& d : drags) {
        drag(pager->viewport(), QPoint(187 - d.dragBy / 2, 250), QPoint(187 + d.dragBy / 2, 250));
        EXPECT_EQ(pager->currentPage(), d.page) << d.dragBy;
        EXPECT_EQ(pager->contentOffset(), QPoint(375 * d.page, 0)) << d.dragBy;
        EXPECT_EQ(menu->selectedIndex(), d.page) << d.dragBy;
    }
    EXPECT_EQ(tapped.size(), 1) << "marking by the pager is not a tap";

    // The marked item is green and underlined.
    const QRect line = menu->underlineRect();
    EXPECT_GT(line.left(), 187);
    // QRect::bottom() is inclusive, so 37 is the last row of the 38-pt bar.
    EXPECT_EQ(line.bottom(), 37);
    EXPECT_EQ(pixelAt(menu, line.center()), Colors::green());
    click(byText("车辆列表", menu));
    EXPECT_EQ(pager->currentPage(), 0);
    EXPECT_LT(menu->underlineRect().right(), 187);
}

TEST_F(MenuPagerTest, DragsGoToTheScrollViewOfTheirDirection) {
    struct Rows : TableViewDataSource {
        int numberOfRows(TableView*, int) override { return 30; }
        // Both paths use the identifier "r", so a cell that scrolled out can serve a later row.
        TableViewCell* cellForRow(TableView* t, IndexPath) override {
            auto* c = t->dequeueReusableCell("r");
            return c ? c : new TableViewCell("r");
        }
    } rows;
    auto* list = static_cast<TableView*>(pager->page(0));
    list->setDataSource(&rows);
    list->reloadData();
    TableViewCell* cell = list->cellForRow({0, 3});
    // Stops the test here if the row has no cell, because the drag needs one as its target.
    ASSERT_NE(cell, nullptr);

    // The finger moves 200 up and 10 to the left. The list takes the full 200 and the pager takes
    // none of the 10.
    drag(cell, QPoint(200, 30), QPoint(190, -170)); // mostly up: the list scrolls
    EXPECT_EQ(list->contentOffset(), QPoint(0, 200));
    EXPECT_EQ(pager->contentOffset(), QPoint(0, 0));

    // 260 to the left is more than half a page, so the page turns; the 20 downwards must not move
    // the list from 200.
    drag(list->cellForRow({0, 4}), QPoint(300, 30), QPoint(40, 50)); // mostly left: the page turns
    EXPECT_EQ(list->contentOffset(), QPoint(0, 200));
    EXPECT_EQ(pager->currentPage(), 1);
    EXPECT_EQ(menu->selectedIndex(), 1);
}

TEST(TransitionTest, WithAnimationsOffEachCompletesBeforeReturning) {
    QWidget box(window());
    box.setGeometry(0, 0, 100, 90);
    box.show();
    // Declared after their parent, so they are destroyed first and box no longer has them as
    // children when it goes.
    QWidget front(&box), back(&box);
    front.show();
    back.show();

    int doneCalls = 0;
    // The event loop does not run between this call and the checks, so the callback must have been
    // called inside fade() in spite of the 150 given.
    Transitions::fade(&box, 0.0, 150, [&] { ++doneCalls; });
    EXPECT_EQ(doneCalls, 1);
    EXPECT_EQ(Transitions::alpha(&box), 0.0);
    EXPECT_FALSE(box.isVisible()) << "a transparent view takes no touches";
    Transitions::fade(&box, 1.0, 150, [&] { ++doneCalls; });
    EXPECT_EQ(doneCalls, 2);
    EXPECT_TRUE(box.isVisible());
    // Full opacity must leave no graphics effect behind on the widget.
    EXPECT_EQ(box.graphicsEffect(), nullptr);
    Transitions::setAlpha(&box, 0.5);
    EXPECT_EQ(Transitions::alpha(&box), 0.5);

    bool swapped = false;
    Transitions::flipFromLeft(&box, 700, [&] {
        back.raise();
        swapped = true;
    });
    EXPECT_TRUE(swapped);
    // Qt keeps a raised widget last among its parent's children, so this also shows that nothing
    // was left lying above back.
    EXPECT_EQ(box.children().last(), &back);
    EXPECT_EQ(box.findChild<QWidget*>("FlipOverlay"), nullptr);
}

} // namespace
