// The fee calculator: tabs and pages, the minutes typed, the area preselected
// or picked, and what the result shows for each answer.
#include <gtest/gtest.h>

#include "ServiceTest.h"
#include "app/core/DataService.h"
#include "map/KVRPriceViewController.h"
#include "map/SlideMenuPrice.h"
#include "platform/ActivityOverlay.h"
#include "platform/NavigationController.h"
#include "platform/PagingScrollView.h"
#include "platform/PickerView.h"
#include "platform/Widgets.h"

#include <QAbstractButton>
#include <QJsonArray>
#include <QLabel>

using namespace kvr;
using namespace kvr::test;
using Reply = kvr::test::Answer;

namespace {

// The code and the name are what the tests tell areas apart by. The other two values are the same
// for each area.
QJsonObject area(const QString& code, const QString& name) {
    return {{"areaCode", code}, {"areaName", name}, {"head", "经理"}, {"remindAmount", "20"}};
}

// The order matters: the first entry is the fallback when no area matches, and the picker tests
// tap rows 1 and 3, which are 秦淮区 and 建邺区.
QJsonArray fourAreas() {
    return {area("320102", "玄武区"), area("320104", "秦淮区"), area("320106", "鼓楼区"), area("320105", "建邺区")};
}

Reply areaAnswer(const QJsonArray& list) {
    return Reply::ok(QJsonObject{{"list", list}});
}

// The amount is passed as text, so a test can also send an empty or malformed one.
Reply fee(const QString& amount) {
    return Reply::ok(QJsonObject{{"normalPayAmount", amount}});
}

class PriceTest : public ServiceTest {
protected:
    void SetUp() override {
        ServiceTest::SetUp();
        signIn();
    }
    // Pushes the calculator for a car of that area; waits for the areas when they are answered.
    void open(const QString& areaId = "320106", const Reply& areas = areaAnswer(fourAreas()), bool wait = true) {
        // The answer must be in place before the push, because the screen asks for the areas by
        // itself once it is opened.
        fake.answerCmd("40003", areas);
        auto* nav = new NavigationController(new KVRMyBaseViewController);
        window()->setRootViewController(nav);
        screen = new KVRPriceViewController;
        screen->setTitleLabStr("费用计算");
        // The area id is set before the push, so that it is known when the areas arrive and one is
        // preselected.
        screen->setAreaId(areaId);
        nav->pushViewController(screen, false);
        processEvents();
        // Callers pass wait = false when the areas are held back, refused or unusable, since the
        // wait could then fail.
        if (wait)
            ASSERT_TRUE(waitUntil([&] { return screen->areaList().has_value(); }));
    }
    template <class T = QWidget>
    T* part(const QString& name) {
        return byName<T>(name, screen);
    }
    QLabel* result() { return part<QLabel>("jsjgLab"); }
    QString areaLabel(int page) { return part<QLabel>(QString("labArr%1").arg(page))->text(); }
    QStringList areaLabels() {
        QStringList out;
        for (int i = 0; i < 4; ++i)
            out << areaLabel(i);
        return out;
    }
    TextField* minutes(int page) { return part<TextField>(QString("tFArr%1").arg(page)); }
    SlideMenuPrice* menu() { return part<SlideMenuPrice>("menu"); }
    bool tapTab(int i) { return click(menu()->button(i), QPoint(menu()->button(i)->width() / 2, 20)); }
    // Each page has an area row of its own, so the name is built from the page now on show.
    bool tapAreaRow() { return click(part(QString("areaRow%1").arg(screen->currentPage()))); }
    bool tapBackground() { return click(result()); }
    // Raised means that the picker's lower part ends at the bottom of the screen, lowered that its
    // top lies just beyond it. While there is no picker, both this and pickerLowered() answer
    // false.
    bool pickerRaised() {
        PickerView* p = screen->pickerView();
        return p && p->y() == screen->height() - screen->pickerViewH();
    }
    bool pickerLowered() {
        PickerView* p = screen->pickerView();
        return p && p->y() == screen->height();
    }
    bool tapPickerRow(int row) {
        PickerView* p = screen->pickerView();
        return click(p, p->rowRect(row).center());
    }
    // Taps "开始计算" and returns the 50009 request it sent; unless its answer is
    // held, waits for the answer to lift the activity overlay.
    RecordedRequest compute(bool held = false) {
        // The earlier requests are counted first, so the new one is found by its index: after two
        // calculations it waits for a third and returns entry 2.
        const int before = int(fake.commands("50009").size());
        EXPECT_TRUE(click(part("jsBut")));
        EXPECT_TRUE(waitForCommand("50009", before + 1));
        // A held answer does not arrive until the test releases it, so waiting for it here would
        // run into the time limit.
        if (!held)
            EXPECT_TRUE(waitForAnswers());
        return fake.commands("50009").value(before);
    }
    // Another request of the client ends meanwhile: its answer lifts the
    // overlay that a held calculation put up, so the button can be tapped again.
    void backgroundRequestEnds() {
        fake.answerCmd("10005", Reply::ok());
        bool done = false;
        DataService::requestData(DataService::urlFor(DataService::ServicePath), {{"cmd", "10005"}},
                                 [&done](bool, const kvr::Answer&) { done = true; });
        // Waits for the callback as well as the overlay, because the callback writes to the local
        // done and must have run before this method returns.
        EXPECT_TRUE(waitUntil([&] { return done && !ActivityOverlay::isVisible(); }));
    }
    bool showsSoon(const QString& text) {
        return waitUntil([&] { return result()->text() == text; });
    }

    // A QPointer turns null when the screen is destroyed, which is how the test that leaves the
    // page knows that it is gone.
    QPointer<KVRPriceViewController> screen;
};

} // namespace

// Nothing is typed or picked here, so the request carries the placeholder 36, the type of the
// opening page (page 1 sends "2") and the area of the car. The amount "3.6" is shown with two
// decimals.
TEST_F(PriceTest, OpensOnCarReservationAndAnImmediateCalculationSendsThePlaceholder) {
    fake.answerCmd("50009", fee("3.6"));
    open();
    EXPECT_EQ(fake.commands("40003").first().json["paging"].toString(), "2");
    EXPECT_EQ(screen->currentPage(), 1);
    EXPECT_EQ(menu()->selectedIndex(), 1);
    EXPECT_EQ(part<PagingScrollView>("scrollView")->currentPage(), 1);
    EXPECT_EQ(result()->text(), "暂未计算");
    const RecordedRequest r = compute();
    EXPECT_EQ(r.json["minutes"].toString(), "36");
    EXPECT_EQ(r.json["type"].toString(), "2");
    EXPECT_EQ(r.json["areaCode"].toString(), "320106");
    EXPECT_TRUE(showsSoon("3.60 元"));
}

// Checks the layout by pixels. The view is 72 high: the strip with the indicator ends at 52, the
// titles lie in the white band below it, and the last row, 71, is the grey bottom line.
TEST_F(PriceTest, TheStripSitsOnTheWhiteListViewWithItsTitlesBelowTheIndicatorAndEveryLineShows) {
    open();
    processEvents(500); // the indicator has glided to its tab
    QWidget* listView = part("listView");
    EXPECT_EQ(listView->height(), 72);
    EXPECT_LE(menu()->height(), 72);
    ImageView* indicator = menu()->indicator();
    ASSERT_TRUE(indicator);
    // QRect::bottom() is the last row inside the rectangle, so one is added to get the edge
    // itself.
    EXPECT_LE(indicator->geometry().bottom() + 1, 52) << "the indicator stays in the strip";
    // The window is grabbed rather than the menu, so that anything lying over the titles or the
    // bottom line is in the picture too.
    const QImage strip = window()->grab(QRect(listView->mapTo(window(), QPoint(0, 0)), listView->size())).toImage();
    for (int i = 0; i < menu()->count(); ++i) {
        SCOPED_TRACE(i);
        const QRect tab(menu()->button(i)->mapTo(listView, QPoint(0, 0)), menu()->button(i)->size());
        // The title's ink lies in the white band under the strip.
        int top = -1, bottom = -1;
        // Rows are scanned from top to bottom, so the first one with ink becomes the top and the
        // last one the bottom. A tab without any ink keeps -1 and fails the check for the top.
        for (int y = 0; y < 72; ++y)
            for (int x = tab.left() + 4; x < tab.right() - 4; ++x) {
                const QColor c = strip.pixelColor(x, y);
                // Ink is whatever in the lower band is neither the white background nor the grey
                // of the line, so the title's own colour need not be known.
                const bool titleInk = y >= 52 && c != QColor(Qt::white) && c != QColor(232, 232, 232);
                if (titleInk) {
                    if (top < 0)
                        top = y;
                    bottom = y;
                }
            }
        EXPECT_GE(top, 53) << "a title under the strip";
        EXPECT_LE(bottom, 70) << "and above the bottom line";
        EXPECT_EQ(strip.pixelColor(tab.center().x(), 53), QColor(Qt::white)) << "on white";
        EXPECT_EQ(strip.pixelColor(tab.center().x(), 71), QColor(232, 232, 232)) << "the bottom line shows";
    }
    // The lines of each page show across its width; the minutes field leaves the top one whole.
    for (int page = 0; page < 4; ++page) {
        SCOPED_TRACE(page);
        QWidget* panel = part(QString("rentCarView%1").arg(page));
        // The panel is grabbed directly, so pages that are not on show can be checked without
        // turning to them.
        const QImage image = panel->grab().toImage();
        for (int y : {0, 40, 79})
            for (int x : {5, panel->width() / 2 + 10, panel->width() - 40})
                EXPECT_EQ(image.pixelColor(x, y), QColor(232, 232, 232)) << x << "," << y;
        // The top line occupies row 0, so a field that starts at 1 or lower leaves it uncovered.
        EXPECT_GE(minutes(page)->y(), 1);
    }
}

// The type sent is the tab's index plus one, and the indicator picture carries the same number.
// The tabs are visited out of order, so the type must come from the tab chosen and not from a
// count of the steps.
TEST_F(PriceTest, EachTabSendsItsTypeWithTheMinutesTypedOnItsOwnPage) {
    fake.answerCmd("50009", fee("1"));
    open();
    const struct {
        int tab;
        const char* typed;
        const char* type;
        const char* indicator;
    } cases[] = {
        {3, "90", "4", "list_down4"},
        {0, "15", "1", "list_down1"},
        {2, "", "3", "list_down3"},
        {1, "5", "2", "list_down2"},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.tab);
        ASSERT_TRUE(tapTab(k.tab));
        EXPECT_EQ(screen->currentPage(), k.tab);
        EXPECT_EQ(part<PagingScrollView>("scrollView")->currentPage(), k.tab);
        ASSERT_TRUE(menu()->indicator());
        EXPECT_EQ(menu()->indicator()->imageName(), k.indicator);
        EXPECT_EQ(menu()->indicator()->x(), menu()->button(k.tab)->x());
        // An empty string means that nothing is typed on this page, in which case the request
        // should carry the placeholder 36.
        if (*k.typed)
            type(minutes(k.tab), k.typed);
        const RecordedRequest r = compute();
        EXPECT_EQ(r.json["type"].toString(), k.type);
        EXPECT_EQ(r.json["minutes"].toString(), *k.typed ? k.typed : "36");
    }
    // This page was filled first and three others were used since, so a field shared between the
    // pages would no longer hold 90.
    EXPECT_EQ(minutes(3)->text(), "90") << "each page keeps its own minutes";
}

// Characters that do not fit are dropped one by one and the rest is kept: "1.5" becomes "15",
// "090" becomes "90" and "123456" stops after five digits. A field that stays empty sends the
// placeholder 36.
TEST_F(PriceTest, MinutesTakeOneToFiveDigitsWithoutALeadingZero) {
    fake.answerCmd("50009", fee("1"));
    open();
    const struct {
        const char* keys;
        const char* field;
        const char* sent;
    } cases[] = {
        {"90", "90", "90"},           {"0", "", "36"},  {"090", "90", "90"},
        {"123456", "12345", "12345"}, {"-5", "5", "5"}, {"1.5", "15", "15"},
        {"a1b2", "12", "12"},         {"", "", "36"},   {" 7", "7", "7"},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.keys);
        // The same field serves all the cases, so the text must replace what the previous case
        // left behind.
        setText(minutes(1), k.keys);
        EXPECT_EQ(minutes(1)->text(), k.field);
        EXPECT_EQ(compute().json["minutes"].toString(), k.sent);
    }
}

// Compares the name on the pages with the code in the request for each way the preselection can
// go. Where two areas share the code "1", the code cannot tell them apart, and the name 丙 shows
// that the last one was taken.
TEST_F(PriceTest, TheAreaShownIsAlwaysTheAreaSent) {
    const struct {
        const char* name;
        QJsonArray list;
        const char* areaId;
        const char* shown;
        const char* sent;
    } cases[] = {
        {"the third area matches", fourAreas(), "320106", "鼓楼区", "320106"},
        {"no match: the first area", fourAreas(), "320199", "玄武区", "320102"},
        {"no area id: the first area", fourAreas(), "", "玄武区", "320102"},
        {"two match: the last wins", {area("1", "甲"), area("2", "乙"), area("1", "丙")}, "1", "丙", "1"},
        {"entries that are not areas do not shift the pick",
         {QJsonValue("x"), 7, area("1", "甲"), QJsonValue(), area("2", "乙")},
         "2",
         "乙",
         "2"},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.name);
        fake.clearRequests();
        fake.answerCmd("50009", fee("1"));
        open(k.areaId, areaAnswer(k.list));
        // The list holds the same name four times, once for each page.
        EXPECT_EQ(areaLabels(), QStringList(4, k.shown));
        EXPECT_EQ(compute().json["areaCode"].toString(), k.sent);
        // The picker must offer the same areas that the screen keeps. If it also counted the
        // entries that are not areas, a tapped row would stand for a different area.
        EXPECT_EQ(screen->pickerView()->rowCount(), screen->areaList()->size());
    }
}

// Holds the area answer back, so that the labels can be read before it arrives, and then lets it
// through.
TEST_F(PriceTest, AreaLabelsShowTheDefaultUntilTheAreasArrive) {
    open("320104", areaAnswer(fourAreas()).held("areas"), false);
    ASSERT_TRUE(waitForCommand("40003"));
    EXPECT_EQ(areaLabels(), QStringList(4, KVRPriceViewController::defaultAreaName()));
    fake.release("areas");
    EXPECT_TRUE(waitUntil([&] { return areaLabel(3) == "秦淮区"; }));
}

TEST_F(PriceTest, PickingAnAreaChangesEveryPageAndTheCodeSent) {
    fake.answerCmd("50009", fee("1"));
    // This code matches no area, so the screen starts on the first one and both picks below are
    // real changes.
    open("320199");
    EXPECT_TRUE(pickerLowered());
    ASSERT_TRUE(tapAreaRow());
    EXPECT_TRUE(pickerRaised());
    EXPECT_TRUE(screen->pickerUpDown());
    ASSERT_TRUE(tapPickerRow(3));
    EXPECT_EQ(areaLabels(), QStringList(4, "建邺区"));
    EXPECT_TRUE(pickerRaised()) << "the picker stays up after a pick";
    ASSERT_TRUE(tapPickerRow(1));
    EXPECT_EQ(areaLabels(), QStringList(4, "秦淮区"));
    // Switching tabs after the pick must not bring back the preselected area, neither in the label
    // nor in the code sent.
    ASSERT_TRUE(tapTab(3));
    EXPECT_EQ(areaLabel(3), "秦淮区");
    EXPECT_EQ(compute().json["areaCode"].toString(), "320104");
    EXPECT_TRUE(pickerLowered()) << "开始计算 lowers the picker";
    EXPECT_FALSE(screen->pickerUpDown());
}

// One chain of taps on a single screen: the row toggles the picker, while the background lowers it
// and does nothing more when it is already down. The last tap shows that the row still raises it
// afterwards.
TEST_F(PriceTest, TheAreaRowRaisesAndLowersThePickerAndTheBackgroundLowersIt) {
    open();
    // Typing gives the field the focus, which the tap on the area row must then take away.
    type(minutes(1), "12");
    ASSERT_TRUE(minutes(1)->hasFocus());
    ASSERT_TRUE(tapAreaRow());
    EXPECT_TRUE(pickerRaised());
    EXPECT_FALSE(minutes(1)->hasFocus()) << "editing ends";
    ASSERT_TRUE(tapAreaRow());
    EXPECT_TRUE(pickerLowered());
    ASSERT_TRUE(tapAreaRow());
    ASSERT_TRUE(tapBackground());
    EXPECT_TRUE(pickerLowered());
    EXPECT_FALSE(screen->pickerUpDown());
    ASSERT_TRUE(tapBackground());
    EXPECT_TRUE(pickerLowered()) << "a second touch leaves it down";
    ASSERT_TRUE(tapAreaRow());
    EXPECT_TRUE(pickerRaised());
}

// There is no area code to send in any of these cases, so the button must send no request, show no
// message and still lower the picker. The refused area query stays silent as well, since toasts
// are cleared before the screen opens.
TEST_F(PriceTest, WithoutAreasTheButtonSendsNothingAndLowersThePicker) {
    const struct {
        const char* name;
        Reply areas;
    } cases[] = {
        {"held", areaAnswer(fourAreas()).held("never")},
        {"failed", Reply::fail("区域查询失败")},
        {"empty", areaAnswer({})},
        {"only entries that are not areas", areaAnswer({QJsonValue("x"), 3})},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.name);
        fake.clearRequests();
        clearToasts();
        open("320106", k.areas, false);
        ASSERT_TRUE(waitForCommand("40003"));
        processEvents(50);
        // The held area request leaves the activity overlay up. It has to go before the taps below
        // can reach the page.
        if (ActivityOverlay::isVisible())
            backgroundRequestEnds();
        ASSERT_TRUE(tapAreaRow());
        ASSERT_TRUE(click(part("jsBut")));
        processEvents(100);
        EXPECT_TRUE(fake.commands("50009").isEmpty());
        EXPECT_FALSE(screen->pickerUpDown());
        EXPECT_TRUE(toasts().isEmpty()) << toasts().join("|").toStdString();
        EXPECT_EQ(result()->text(), "暂未计算");
    }
}

// Each case begins with a successful 1.25, so a failure has to clear a visible result and cannot
// pass because nothing was shown before. A fee of zero is a valid result and must not be treated
// as a failure.
TEST_F(PriceTest, AResultIsShownWithCentsAndEveryFailureAfterASuccessResetsIt) {
    open();
    const struct {
        const char* name;
        Reply answer;
        const char* shown;
        const char* toast;
    } cases[] = {
        {"cents", fee("12.5"), "12.50 元", nullptr},
        {"whole", fee("90"), "90.00 元", nullptr},
        {"zero is a fee", fee("0"), "0.00 元", nullptr},
        {"refused", Reply::fail("区域不存在"), "暂未计算", "区域不存在"},
        {"refused without a message", Reply::fail(""), "暂未计算", ""},
        {"empty amount", fee(""), "暂未计算", "费用计算失败"},
        {"amount not a number", fee("12.5元"), "暂未计算", "费用计算失败"},
        {"no amount", Reply::ok(QJsonObject{{"other", "1"}}), "暂未计算", "费用计算失败"},
        {"data not an object", Reply::ok(QJsonValue("12.5")), "暂未计算", "费用计算失败"},
        {"server error", Reply::status(500), "暂未计算", "网络错误"},
    };
    setText(minutes(1), "25");
    for (const auto& k : cases) {
        SCOPED_TRACE(k.name);
        fake.answerCmd("50009", fee("1.25"));
        compute();
        ASSERT_TRUE(showsSoon("1.25 元"));
        clearToasts();
        fake.answerCmd("50009", k.answer);
        compute();
        ASSERT_TRUE(showsSoon(k.shown)) << result()->text().toStdString();
        // A null toast means that no message may appear, while an empty string stands for a toast
        // with empty text, as after a refusal without a message.
        if (k.toast)
            EXPECT_TRUE(waitUntil([&] { return toasts() == QStringList{k.toast}; }))
                << toasts().join("|").toStdString();
        else
            EXPECT_TRUE(toasts().isEmpty());
        EXPECT_EQ(minutes(1)->text(), "25") << "typed minutes stay";
        EXPECT_TRUE(part("jsBut")->isEnabled());
    }
}

TEST_F(PriceTest, TheResultStaysAcrossTabs) {
    fake.answerCmd("50009", fee("12.5"));
    open();
    compute();
    ASSERT_TRUE(showsSoon("12.50 元"));
    ASSERT_TRUE(tapTab(0));
    EXPECT_EQ(result()->text(), "12.50 元");
}

// Sends two calculations and lets the second answer first. The older answer arriving later must
// not overwrite it, and the same is then tried with a late failure.
TEST_F(PriceTest, OnlyTheLatestAnswerIsShown) {
    open();
    fake.answerCmd("50009", fee("10").held("first"));
    compute(true);
    // The overlay of the held calculation would block the next tap, so another request has to end
    // first.
    backgroundRequestEnds();
    fake.answerCmd("50009", fee("20").held("second"));
    compute(true);
    fake.release("second");
    ASSERT_TRUE(showsSoon("20.00 元"));
    fake.release("first");
    // Gives the late answer time to be handled, since an unchanged text right after the release
    // would prove nothing.
    processEvents(200);
    EXPECT_EQ(result()->text(), "20.00 元");

    // A late failure neither resets the result nor toasts.
    fake.answerCmd("50009", Reply::fail("区域不存在").held("late"));
    compute(true);
    backgroundRequestEnds();
    fake.answerCmd("50009", fee("30"));
    compute();
    ASSERT_TRUE(showsSoon("30.00 元"));
    clearToasts();
    fake.release("late");
    processEvents(200);
    EXPECT_EQ(result()->text(), "30.00 元");
    EXPECT_TRUE(toasts().isEmpty());
}

// The answer is released only after the screen has been destroyed, so handling it must neither
// reach the dead screen nor show a toast.
TEST_F(PriceTest, AnAnswerAfterLeavingTouchesNothing) {
    open();
    fake.answerCmd("50009", fee("10").held("fee"));
    compute(true);
    backgroundRequestEnds();
    ASSERT_TRUE(click(screen->naviBackButton()));
    ASSERT_TRUE(waitUntil([&] { return !screen; }));
    fake.release("fee");
    processEvents(200);
    EXPECT_TRUE(toasts().isEmpty());
}

// The calculator opens on page 1, so two drags of 260 px to the left lead over page 2 to page 3.
// The tab and the type sent, "4", must follow although no tab was tapped.
TEST_F(PriceTest, DraggingThePagesToTheLastSelectsItsTab) {
    fake.answerCmd("50009", fee("1"));
    open();
    auto* pager = part<PagingScrollView>("scrollView");
    for (int step = 0; step < 2; ++step)
        ASSERT_TRUE(drag(pager, QPoint(300, 90), QPoint(40, 90)));
    EXPECT_EQ(pager->currentPage(), 3);
    EXPECT_EQ(menu()->selectedIndex(), 3);
    EXPECT_EQ(screen->currentPage(), 3);
    EXPECT_EQ(compute().json["type"].toString(), "4");
}
