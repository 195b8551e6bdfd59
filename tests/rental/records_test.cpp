// The rental records by period: the three windows on the wire, answers in any
// order, what a row shows, the menu and pages in step, opening an order.
#include <gtest/gtest.h>

#include <QTimeZone>

#include "Drawn.h"
#include "RentalScreens.h"
#include "platform/Clock.h"

using namespace kvr;
using namespace kvr::test;
using Reply = kvr::test::Answer;

namespace {

// The helpers below read the screen through records, so a test has to store what openRecords gives
// before it uses them. Scripts are set before the screen opens, because opening sends the three
// loads and the fake answers an unscripted command with 404.
class RecordsTest : public RentalScreensTest {
protected:
    // WindowsOnTheWireMeetEachOtherInEveryTimeZone sets TZ. Undoing it here works even when a
    // failed ASSERT leaves that test early, so the next test does not run in Berlin time.
    void TearDown() override {
        qunsetenv("TZ");
        RentalScreensTest::TearDown();
    }
    // An unchecked cast: i is 0 for the week, 1 for the month and 2 for the half year, and records
    // must be set.
    KVRRecordListView* tab(int i) { return static_cast<KVRRecordListView*>(records->scrollView()->page(i)); }
    // The row tests scroll the row into view before they call this and check the cell for null
    // before they use it.
    KVRRecordTableViewCell* row(int tabIndex, int r) {
        TableView* table = tab(tabIndex); // the table's own lookup, not the data source's
        return static_cast<KVRRecordTableViewCell*>(table->cellForRow({0, r}));
    }
    // Read from the tab's records and not from its cells, so rows out of view count too, and in
    // list order, so a test can also check the sequence.
    QStringList rentNums(int tabIndex) {
        QStringList out;
        for (const auto& r : tab(tabIndex)->records())
            out << r->rentNum();
        return out;
    }
    // isVisibleTo asks whether the label would show if its tab did, so the answer also holds for
    // the two pages that are not on screen.
    bool emptyShown(int tabIndex) { return tab(tabIndex)->emptyLabel()->isVisibleTo(tab(tabIndex)); }
    // Answers each tab's request (1 week, 2 month, 3 half year, told by its
    // start at the test clock) with what answerFor gives; requests may arrive
    // in any order.
    void answerTabs(std::function<Reply(int tab)> answerFor) {
        // The fake calls this script once for each load, so one script serves all three tabs
        // however their requests are ordered.
        fake.answerCmd("60002", [answerFor](const RecordedRequest& r) {
            const QString start = r.json["startTime"].toString();
            // At 2026-12-17 10:00, 7 days back is 10 December and 30 days back is 17 November. Any
            // other start counts as the half year, so a wrong window shows up as a tab filled with
            // the wrong answer.
            return answerFor(start == "2026-12-10 10:00:00" ? 1 : start == "2026-11-17 10:00:00" ? 2 : 3);
        });
    }

    // A QPointer turns null when the screen is destroyed, which AnswersAfterLeavingChangeNothing
    // waits for.
    QPointer<KVRRentCarRecordViewController> records;
};

// The windows must join without gap or overlap: each older one ends exactly where the next newer
// one starts, and the newest has an empty end.
TEST_F(RecordsTest, WindowsOnTheWireMeetEachOtherInEveryTimeZone) {
    struct Case {
        const char* zone;
        QDateTime now;
        // The three texts are the starts of the windows in local time; the ends follow from them.
        const char* week;
        const char* month;
        // 180 days back. From 5 April 2026 in Berlin this is 7 October 2025, still summer time, so
        // it reads 10:00, while the month's start on 6 March lies in winter time and reads 09:00.
        const char* halfYear;
    } cases[] = {
        {"Asia/Shanghai", QDateTime(QDate(2026, 12, 17), QTime(10, 0), QTimeZone("Asia/Shanghai")),
         "2026-12-10 10:00:00", "2026-11-17 10:00:00", "2026-06-20 10:00:00"},
        // Summer time began a week ago: days stay 86,400 s, so the older bounds read an hour off.
        {"Europe/Berlin", QDateTime(QDate(2026, 4, 5), QTime(10, 0), QTimeZone("Europe/Berlin")), "2026-03-29 10:00:00",
         "2026-03-06 09:00:00", "2025-10-07 10:00:00"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.zone);
        // Zone and clock are both set before the screen loads, since the load turns the clock's
        // time into local text.
        qputenv("TZ", c.zone);
        Clock::setManual(c.now);
        // The count of three below is then that of this zone alone.
        fake.clearRequests();
        // The first zone finds no shell and opens everything from the start; the second goes on in
        // the shell that is already running.
        if (!shell) {
            records = openRecords();
        } else {
            // Back to the Me tab, then the records again: one load per screen.
            back();
            settle();
            ASSERT_TRUE(click(menuRow(0, 0)));
            // Gives null when another screen is on top, which the ASSERT after the branch catches.
            records = qobject_cast<KVRRentCarRecordViewController*>(top());
            ASSERT_TRUE(waitForCommand("60002", 3));
        }
        ASSERT_TRUE(records);
        ASSERT_EQ(fake.commands("60002").size(), 3);
        QStringList windows;
        for (const RecordedRequest& r : fake.commands("60002")) {
            QStringList keys = r.json.keys();
            keys.sort();
            EXPECT_EQ(keys, (QStringList{"cmd", "endTime", "paging", "startTime"})) << "no member key";
            EXPECT_EQ(r.json["paging"].toString(), "2");
            // Start and end are joined into one text so that a right start with a wrong end does
            // not pass.
            windows << r.json["startTime"].toString() + " / " + r.json["endTime"].toString();
        }
        // The three requests may come in any order, so both lists are sorted before they are
        // compared.
        windows.sort();
        // For Shanghai the month's entry is "2026-11-17 10:00:00 / 2026-12-10 10:00:00", and the
        // week's ends after the slash because its end is empty.
        QStringList expected = {QString(c.week) + " / ", QString(c.month) + " / " + c.week,
                                QString(c.halfYear) + " / " + c.month};
        expected.sort();
        EXPECT_EQ(windows, expected);
        EXPECT_EQ(records->shownTitle(), "租车记录");
    }
}

// The answers are let go in the order half year, month, week, so a screen that matched answers to
// tabs by arrival would fill the wrong ones.
TEST_F(RecordsTest, AnswersInAnyOrderFillTheirOwnTabAndAFailureToastsOnlyItsOwn) {
    // Each answer waits under its own tag, which lets the test choose the order and look at the
    // tabs in between.
    answerTabs([](int t) {
        return t == 1   ? listAnswer({rental("W1"), rental("W2")}).held("week")
               : t == 2 ? Reply::fail("月记录读取失败").held("month")
                        : listAnswer({rental("H1")}).held("half");
    });
    records = openRecords();
    ASSERT_TRUE(records);
    for (int t = 0; t < 3; ++t)
        EXPECT_TRUE(emptyShown(t)) << "before any answer";
    // A result of 1 also proves that this tab's request had arrived and was being held.
    EXPECT_EQ(fake.release("half"), 1);
    ASSERT_TRUE(waitUntil([&] { return rentNums(2).size() == 1; }));
    // The half year is in while the week still waits, so its rows must not appear here.
    EXPECT_TRUE(rentNums(0).isEmpty());
    EXPECT_FALSE(emptyShown(2));
    EXPECT_EQ(fake.release("month"), 1);
    // The toast is awaited before the week is released, which keeps the failure strictly between
    // the two successes.
    ASSERT_TRUE(waitUntil([] { return toasts().contains("月记录读取失败"); }));
    EXPECT_EQ(fake.release("week"), 1);
    ASSERT_TRUE(waitUntil([&] { return rentNums(0).size() == 2; }));
    EXPECT_EQ(rentNums(0), (QStringList{"W1", "W2"}));
    EXPECT_EQ(rentNums(2), QStringList{"H1"});
    EXPECT_TRUE(rentNums(1).isEmpty());
    // A failed load leaves its tab as it was before any answer: no rows, and the empty label in
    // view.
    EXPECT_TRUE(emptyShown(1));
    EXPECT_EQ(tab(1)->emptyLabel()->text(), "近一个月没有租车记录");
    // The two checks together say that the message came once and that no other toast came with it.
    EXPECT_EQ(toasts().count("月记录读取失败"), 1);
    EXPECT_EQ(toasts().size(), 1);
}

// A successful answer of the wrong shape is treated as no records, not as a failure.
TEST_F(RecordsTest, ListsThatAreNotArraysLeaveTheTabAndEntriesThatAreNotObjectsAreSkipped) {
    answerTabs([](int t) {
        // The week gets three entries that are not objects between two rentals, the month a text
        // in place of the list, and the half year no list key at all.
        return t == 1   ? listAnswer({rental("W1"), "text", 7, QJsonArray{}, rental("W2")})
               : t == 2 ? Reply::ok(QJsonObject{{"list", "none"}})
                        : Reply::ok(QJsonObject{});
    });
    records = openRecords();
    ASSERT_TRUE(records);
    // Two of the tabs never change, so there is no row count to wait for.
    settle();
    EXPECT_EQ(rentNums(0), (QStringList{"W1", "W2"}));
    EXPECT_TRUE(rentNums(1).isEmpty());
    EXPECT_TRUE(emptyShown(1));
    EXPECT_TRUE(emptyShown(2));
    EXPECT_EQ(tab(2)->emptyLabel()->text(), "近半年没有租车记录");
    EXPECT_TRUE(toasts().isEmpty());
}

// The charge is cut to a whole number, so "84.5" reads 84%. A cost gets two decimals, so "12.5"
// reads 12.50, but an empty or absent one reads a plain 0.
TEST_F(RecordsTest, RowsShowPlateChargeCostOrderAndReturn) {
    struct Case {
        QJsonObject rental;
        const char* soc;
        const char* cost;
        const char* end;
    };
    // R2 lacks the key while R1 has it with an empty text; both must read "0 元".
    QJsonObject missingCost = rental("R2");
    missingCost.remove("totalCost");
    // An absent charge reads 0%, as the empty one of R3 does.
    QJsonObject missingSoc = rental("R6");
    missingSoc.remove("currentSOC");
    // In R5 the cost "x" is not a number and reads "0.00 元", unlike an empty cost, and the empty
    // endTime is replaced by the words for a car not yet returned.
    const QList<Case> cases = {
        {rental("R1", {{"totalCost", ""}, {"currentSOC", "84.5"}}), "电量：84%", "0 元", "2026-12-16 09:00:00"},
        {missingCost, "电量：71%", "0 元", "2026-12-16 09:00:00"},
        {rental("R3", {{"totalCost", "12.5"}, {"currentSOC", ""}}), "电量：0%", "12.50 元", "2026-12-16 09:00:00"},
        {rental("R4", {{"totalCost", "1234567.89"}, {"currentSOC", "100"}}), "电量：100%", "1234567.89 元",
         "2026-12-16 09:00:00"},
        {rental("R5", {{"endTime", ""}, {"rentState", "3"}, {"totalCost", "x"}}), "电量：71%", "0.00 元",
         "此单还未还车"},
        {missingSoc, "电量：0%", "8.00 元", "2026-12-16 09:00:00"},
    };
    QJsonArray list;
    for (const Case& c : cases)
        list.append(c.rental);
    answerTabs([list](int t) { return listAnswer(t == 1 ? list : QJsonArray{}); });
    records = openRecords();
    ASSERT_TRUE(records);
    ASSERT_TRUE(waitUntil([&] { return rentNums(0).size() == cases.size(); }));
    for (int i = 0; i < cases.size(); ++i) {
        const Case& c = cases[i];
        SCOPED_TRACE(c.rental["rentNum"].toString().toStdString());
        // The table keeps cells for rows in view, so the row is scrolled there first and its cell
        // is looked up anew in each round.
        tab(0)->scrollToRow({0, i}, TableView::ScrollPosition::Top);
        KVRRecordTableViewCell* cell = row(0, i);
        ASSERT_TRUE(cell);
        EXPECT_EQ(labelText(cell, "plateLabel"), c.rental["numberPlate"].toString());
        EXPECT_EQ(labelText(cell, "socLabel"), c.soc);
        EXPECT_EQ(labelText(cell, "costLabel"), c.cost);
        EXPECT_EQ(labelText(cell, "orderLabel"), "订单编号：" + c.rental["rentNum"].toString());
        EXPECT_EQ(labelText(cell, "endLabel"), c.end);
        EXPECT_EQ(tab(0)->rectForRow({0, i}).height(), 90);
    }
    EXPECT_LE(tab(0)->visibleCells().size(), 7) << "only the rows in view live";
}

// The figures must be shown whole, however long, while plate and end time give way and are
// shortened.
TEST_F(RecordsTest, AmountsKeepEveryDigitAndLongTextsEndInAnEllipsis) {
    // B1 to B4 show that an amount is neither grouped nor written with an exponent: 1000000000
    // reads 1000000000.00. The charge of B3 is the lowest 32-bit integer. B5 has a plate and an
    // end time too long for the row.
    const struct {
        QJsonObject rental;
        const char* cost;
        const char* soc;
    } cases[] = {
        {rental("B1", {{"totalCost", "1234.56"}}), "1234.56 元", "电量：71%"},
        {rental("B2", {{"totalCost", "999999999.99"}}), "999999999.99 元", "电量：71%"},
        {rental("B3", {{"totalCost", "1000000000"}, {"currentSOC", "-2147483648"}}), "1000000000.00 元",
         "电量：-2147483648%"},
        {rental("B4", {{"totalCost", "-1000000000"}}), "-1000000000.00 元", "电量：71%"},
        {rental("B5", {{"numberPlate", "苏A·D3456 (彳亍的长备注一直写到行尾)"},
                       {"endTime", "2026-12-16 09:00:00 以及服务器多送的很长很长很长很长的说明文字"}}),
         "8.00 元", "电量：71%"},
    };
    QJsonArray list;
    for (const auto& c : cases)
        list.append(c.rental);
    answerTabs([list](int t) { return listAnswer(t == 1 ? list : QJsonArray{}); });
    records = openRecords();
    ASSERT_TRUE(records);
    ASSERT_TRUE(waitUntil([&] { return rentNums(0).size() == int(std::size(cases)); }));
    for (int i = 0; i < int(std::size(cases)); ++i) {
        const auto& c = cases[i];
        SCOPED_TRACE(c.rental["rentNum"].toString().toStdString());
        tab(0)->scrollToRow({0, i}, TableView::ScrollPosition::Top);
        KVRRecordTableViewCell* cell = row(0, i);
        ASSERT_TRUE(cell);
        auto* cost = byName<QLabel>("costLabel", cell);
        auto* soc = byName<QLabel>("socLabel", cell);
        EXPECT_EQ(cost->text(), c.cost);
        EXPECT_EQ(soc->text(), c.soc);
        // unfit measures the text the label holds now, so a shortened text passes once its
        // ellipsis fits too.
        for (QLabel* l : cell->findChildren<QLabel*>()) {
            EXPECT_EQ(unfit(l), "") << l->objectName().toStdString();
            EXPECT_TRUE(insideParent(l)) << l->objectName().toStdString();
        }
        // QRect::right() is the last column inside the label, one less than its edge. In a row 375
        // wide it is 359, which leaves columns 360 to 374, that is 15, free.
        EXPECT_EQ(cost->geometry().right(), cell->width() - 16) << "15 pt from the right edge";
        EXPECT_LE(soc->geometry().right(), cost->geometry().left()) << "the figures never overlap";
        const QString plate = c.rental["numberPlate"].toString();
        auto* plateLabel = byName<QLabel>("plateLabel", cell);
        // The full plate must still be had from the label when the drawn text is shortened.
        EXPECT_EQ(wholeText(plateLabel), plate);
        // Whether a plate is shortened depends on the font. If it is, cutting off the last
        // character, the ellipsis, must leave a beginning of the real plate.
        if (plateLabel->text() != plate) {
            EXPECT_TRUE(plateLabel->text().endsWith(QChar(0x2026))) << plateLabel->text().toStdString();
            EXPECT_TRUE(plate.startsWith(plateLabel->text().chopped(1)));
        }
    }
    // The loop also accepts a plate shown whole, so here the ellipsis is demanded of both long
    // texts in B5.
    tab(0)->scrollToRow({0, 4}, TableView::ScrollPosition::Top);
    EXPECT_TRUE(byName<QLabel>("plateLabel", row(0, 4))->text().endsWith(QChar(0x2026)));
    EXPECT_TRUE(byName<QLabel>("endLabel", row(0, 4))->text().endsWith(QChar(0x2026)));
}

TEST_F(RecordsTest, MenuAndPagesMoveTogether) {
    fake.answerCmd("60002", listAnswer({}));
    records = openRecords();
    ASSERT_TRUE(records);
    // With the loads finished, no answer can come in between the taps and the swipe.
    ASSERT_TRUE(waitForAnswers()) << "the lists' loads answered";
    MenuBar* menu = records->menu();
    PagingScrollView* pages = records->scrollView();
    // A page is as wide as the viewport, so page n starts at the offset n * w.
    const int w = pages->viewport()->width();
    ASSERT_EQ(w, records->width());
    EXPECT_EQ(menu->selectedIndex(), 0);
    EXPECT_EQ(menu->geometry(), QRect(0, records->naviH(), records->width(), 44));
    ASSERT_TRUE(click(byText("近半年", menu)));
    EXPECT_EQ(pages->contentOffset().x(), 2 * w) << "animations are off: at once";
    EXPECT_EQ(menu->selectedIndex(), 2);
    // A swipe to the right turns back one page and marks its item.
    ASSERT_TRUE(drag(pages, QPoint(100, 200), QPoint(100 + w / 2 + 20, 200)));
    processEvents(50);
    // The swipe covers w / 2 + 20, more than half a page. With w = 400 it moves from 800 to 580,
    // which is nearer to page 1 at 400 than to page 2.
    EXPECT_EQ(pages->currentPage(), 1);
    EXPECT_EQ(menu->selectedIndex(), 1);
    ASSERT_TRUE(click(byText("近一周", menu)));
    EXPECT_EQ(pages->contentOffset().x(), 0);
}

TEST_F(RecordsTest, ATappedRowStaysUnselectedAndOpensThatRentalsOrder) {
    answerTabs([](int t) {
        return listAnswer(t == 1 ? QJsonArray{rental("W1"), rental("W2"), rental("W3")} : QJsonArray{});
    });
    // The order's answer is held, so the details screen is checked while its own load is still
    // open.
    fake.answerCmd("60003", Reply::ok(rental("W2")).held("order"));
    records = openRecords();
    ASSERT_TRUE(records);
    ASSERT_TRUE(waitUntil([&] { return rentNums(0).size() == 3; }));
    ASSERT_TRUE(click(row(0, 1)));
    auto* details = qobject_cast<KVRRentOrderDetailsViewController*>(top());
    ASSERT_TRUE(details);
    // The number is known before the answer, so it came from the tapped row.
    EXPECT_EQ(details->rentNum(), "W2");
    EXPECT_EQ(details->shownTitle(), "订单详情");
    EXPECT_TRUE(details->hidesBottomBarWhenPushed());
    ASSERT_TRUE(waitForCommand("60003"));
    const QJsonObject asked = fake.commands("60003").first().json;
    EXPECT_EQ(asked["rentNum"].toString(), "W2");
    EXPECT_EQ(asked["memberSysId"].toString(), "S200");
    // Checked while the order is on top and again after going back, so the selection is not merely
    // cleared on return.
    EXPECT_FALSE(tab(0)->indexPathForSelectedRow().has_value());
    fake.release("order");
    back();
    EXPECT_EQ(top(), records.data());
    EXPECT_FALSE(tab(0)->indexPathForSelectedRow().has_value());
}

TEST_F(RecordsTest, AnswersAfterLeavingChangeNothing) {
    // All three loads share one tag, so a single release lets them go and must return 3.
    fake.answerCmd("60002", listAnswer({rental("W1")}).held("late"));
    records = openRecords();
    ASSERT_TRUE(records);
    heartbeatAnswers();
    back();
    ASSERT_EQ(top(), me.data());
    EXPECT_EQ(fake.release("late"), 3);
    processEvents(200);
    // The late answers must not keep the screen that was left alive.
    EXPECT_TRUE(waitUntil([&] { return !records; }));
    EXPECT_EQ(top(), me.data());
    EXPECT_TRUE(toasts().isEmpty());
}

} // namespace
