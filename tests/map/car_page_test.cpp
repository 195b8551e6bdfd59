// The car page against the fake service: what it shows of the car and its
// answers, which buttons the car's state allows, the reserve and rent flows
// with their alerts and prompts, the reservation "导航找车" hands on, the
// renter's phone, and answers that land after the page has gone.
#include <gtest/gtest.h>

#include <QJsonArray>
#include <QSignalSpy>

#include "ServiceTest.h"
#include "map/KVRCarCommentCell.h"
#include "map/KVRCarDetailsViewController.h"
#include "rental/KVRAppointmentViewController.h"
#include "map/KVRMoreCommentViewController.h"
#include "platform/ActivityOverlay.h"
#include "platform/AttributedLabel.h"
#include "platform/NavigationController.h"
#include "platform/Speech.h"
#include "platform/StarRatingView.h"
#include "platform/TelephoneLink.h"
#include "platform/Widgets.h"

using namespace kvr;
using namespace kvr::test;
using Reply = kvr::test::Answer;

namespace {

// Shared by the car, the reservations and the request checks, so a reservation belongs to this car
// exactly when its vin equals this text.
const QString kVin = "VIN-CAR-1";

// Numbers are sent as strings too. The defaults describe an idle car: state "0" is the one value
// that enables both buttons, and areaId comes back in the 40009 request.
QJsonObject carPageJson(const QString& state = "0", const QString& plate = "苏A·D1234") {
    return {{"vin", kVin},         {"state", state},        {"numberPlate", plate},
            {"electricity", "86"}, {"mileage", "152.5"},    {"address", "鼓楼区中山路"},
            {"areaId", "320106"},  {"baiduLat", "32.0617"}, {"baiduLng", "118.7798"}};
}

QJsonObject comment(const QString& nick, const QString& value, const QString& txt) {
    return {{"createDT", "2026-12-16 09:00:00"}, {"nickName", nick}, {"reViewValue", value}, {"reViewTxt", txt}};
}

// The average is given by the caller and not worked out from the list, so a case can pair 7 or "高"
// with no comments at all.
Reply comments(const QString& avg, const QJsonArray& list) {
    return Reply::ok(QJsonObject{{"avgReViewValue", avg}, {"list", list}});
}

// Name and mobile sit one level down, under "member". An empty argument still sends the field,
// which is how the cases without a phone or a name are made.
Reply renter(const QString& name, const QString& mobile) {
    return Reply::ok(QJsonObject{{"member", QJsonObject{{"vName", name}, {"mobile", mobile}}}});
}

// Type "0" marks a record that guidance may choose; "1", an empty type and " 0" are passed over.
// The times are the same in every record, a span of 30 minutes whose current time equals its
// start, so the choice can rest only on id, type and vin.
QJsonObject hold(const QString& id, const QString& type, const QString& vin) {
    return {{"id", id},
            {"type", type},
            {"vin", vin},
            {"startTime", "2026-12-17 10:00:00"},
            {"endTime", "2026-12-17 10:30:00"},
            {"currentTime", "2026-12-17 10:00:00"}};
}

// SetUp registers answers that let each flow succeed, and a test overrides one by registering the
// same command again. For 40009, 70003 and 70006 that must happen before open(), because the page
// sends them on loading; for 50001, 50003 and 60001 it is enough to do it before the tap that
// sends them. An override stays in force until it is replaced, also for the later cases of a loop.
class CarPageTest : public ServiceTest {
protected:
    void SetUp() override {
        ServiceTest::SetUp();
        signIn();
        fake.answerCmd("40009", Reply::ok(QJsonObject{{"pickUpTime", "15"}}));
        fake.answerCmd("70003", comments("3.2", {comment("小澜", "4", "车很干净"), comment("阿明", "3", "")}));
        fake.answerCmd("70006", renter("陈立新", "18900001111"));
        fake.answerCmd("50001", Reply::ok(QJsonObject{{"id", "77"}}, "预约成功"));
        fake.answerCmd("50003", Reply::ok(QJsonObject(), "开锁成功"));
        fake.answerCmd("60001", Reply::ok(QJsonObject{{"list", QJsonArray{hold("77", "0", kVin)}}}));
        // The speaker is a shared instance, so the connection must not outlive the fixture. With
        // ctx as its context object Qt drops it when the fixture is destroyed; otherwise the
        // lambda would write through a dangling this.
        QObject::connect(Speech::instance(), &Speech::started, &ctx, [this](const QString& t) { spoken << t; });
    }

    // The map home's stack with the page pushed for that car, all loads answered.
    KVRCarDetailsViewController* open(const QJsonObject& car = carPageJson(), const QString& cardType = "0") {
        // Tests call open() many times in a loop. Clearing before the push makes the request
        // count, the toasts and the spoken texts belong to this page alone; clearing after it
        // could lose the page's own loads.
        fake.clearRequests();
        clearToasts();
        spoken.clear();
        nav = new NavigationController(new KVRMyBaseViewController);
        window()->setRootViewController(nav);
        page = new KVRCarDetailsViewController;
        // The car and the card type are set before the push, since the loads it starts need the
        // vin, the area and the decision whether to ask for the renter.
        page->setCarModel(std::make_shared<KVRCarModel>(car.toVariantMap()));
        page->setCardType(cardType);
        nav->pushViewController(page, false);
        // 40009 and 70003 are sent for each car; 70006 joins them only for card type "1". A load
        // added to the page has to be counted here too.
        const int loads = cardType == "1" ? 3 : 2;
        // EXPECT and not ASSERT, because the ASSERT macros return without a value and so cannot be
        // used in a function that returns a pointer.
        EXPECT_TRUE(waitForRequests(loads));
        waitIdle();
        return page.data();
    }
    void waitIdle() { EXPECT_TRUE(waitForAnswers()); }
    // Searches below the current page only, so a widget of the same name on a page opened earlier
    // or pushed over it is not picked up.
    template <class T = QWidget>
    T* part(const char* name) {
        return byName<T>(QString::fromLatin1(name), page);
    }
    Button* yuyue() { return part<Button>("yuyueBut"); }
    Button* zuche() { return part<Button>("zucheBut"); }
    AttributedLabel* period() { return part<AttributedLabel>("periodLabel"); }
    // Gives an empty string when no alert is up, so a missing alert shows as a failed comparison
    // instead of a null dereference.
    QString alertText() { return topAlert() ? topAlert()->message() : QString(); }
    // Taps "预约此车" and confirms.
    void reserve() {
        // Needs an idle car, as the button is disabled otherwise. A failed ASSERT leaves this
        // helper but not the calling test, which then goes on to its next check.
        ASSERT_TRUE(click(yuyue()));
        ASSERT_TRUE(topAlert());
        ASSERT_TRUE(pressAlertButton("确定"));
    }
    // The counterpart for "立即租车" style renting: it answers the question with "确定" and returns
    // without waiting for 50003 to be answered.
    void rent() {
        ASSERT_TRUE(click(zuche()));
        ASSERT_TRUE(topAlert());
        ASSERT_TRUE(pressAlertButton("确定"));
    }
    // Both helpers tie the enabled flag to the colour, so a button that is enabled but drawn grey,
    // or disabled but drawn green, passes neither of them.
    static bool green(Button* b) { return b->isEnabled() && b->shownBackground() == Colors::green(); }
    static bool grey(Button* b) { return !b->isEnabled() && b->shownBackground() == Button::disabledColor(); }

    QPointer<NavigationController> nav;
    // A QPointer turns null when the page is deleted; the tests about leaving use that to prove
    // the page is really gone.
    QPointer<KVRCarDetailsViewController> page;
    QObject ctx;
    QStringList spoken;
};

// ---- what the page shows ----------------------------------------------------------

TEST_F(CarPageTest, OnlyAnIdleCarCanBeReservedOrRented) {
    // The state is matched as exact text: "00" would equal 0 as a number, yet it keeps both
    // buttons closed, as do an empty and an unknown state.
    const struct {
        QString state;
        bool enabled;
    } cases[] = {
        {"0", true}, {"1", false}, {"2", false}, {"3", false}, {"6", false}, {"", false}, {"00", false}, {"x", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.state.toStdString());
        open(carPageJson(c.state));
        for (Button* b : {yuyue(), zuche()})
            EXPECT_TRUE(c.enabled ? green(b) : grey(b)) << b->objectName().toStdString();
        if (!c.enabled) {
            // The results of these taps are dropped on purpose. What counts is that no question
            // comes up, whether or not the tap reached the button.
            click(yuyue());
            click(zuche());
            EXPECT_EQ(topAlert(), nullptr) << "no question can be reached";
        }
    }
}

TEST_F(CarPageTest, TheStaffCardSeesTheRenterOthersAskForNone) {
    const struct {
        const char* name;
        QString cardType;
        std::optional<Reply> answer;   // nullopt: 70006 is not asked
        QString shownName, shownPhone; // empty: hidden
    } cases[] = {
        {"staff card", "1", renter("陈立新", "18900001111"), "陈立新", "18900001111"},
        {"no phone", "1", renter("陈立新", ""), "陈立新", ""},
        {"no name", "1", renter("", "内线8001"), "", "内线8001"},
        {"failure", "1", Reply::fail("无权查看"), "", ""},
        {"no member object", "1", Reply::ok(QJsonObject{{"member", "陈立新"}}), "", ""},
        {"data not an object", "1", Reply::ok(QJsonValue("x")), "", ""},
        {"card type 0", "0", std::nullopt, "", ""},
        {"no card type", "", std::nullopt, "", ""},
        {"card type 2", "2", std::nullopt, "", ""},
    };
    // In the cases with nullopt the answer of an earlier case is still registered, so a request
    // sent by mistake would be answered quietly. The request count of 0 is what would reveal it.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.answer)
            fake.answerCmd("70006", *c.answer);
        open(carPageJson(), c.cardType);
        const QList<RecordedRequest> asked = fake.commands("70006");
        ASSERT_EQ(asked.size(), c.answer ? 1 : 0);
        if (c.answer)
            EXPECT_EQ(asked.first().json["vin"].toString(), kVin);
        auto* name = page->findChild<QLabel*>("nameLabel");
        auto* phone = page->findChild<Button*>("telBut");
        // isVisibleTo(page) asks whether the widget would show if the page did, so the result does
        // not depend on the page itself being on screen. Name and phone are checked apart, because
        // either can be missing alone.
        EXPECT_EQ(name->isVisibleTo(page), !c.shownName.isEmpty());
        EXPECT_EQ(phone->isVisibleTo(page), !c.shownPhone.isEmpty());
        if (!c.shownName.isEmpty())
            EXPECT_EQ(name->text(), c.shownName);
        if (!c.shownPhone.isEmpty()) {
            EXPECT_EQ(phone->title(), c.shownPhone);
            EXPECT_EQ(phone->backgroundColor(), Colors::separator());
        }
        // Covers the refused answer "无权查看" as well: the name and phone just stay hidden.
        EXPECT_TRUE(toasts().isEmpty()) << "renter answers are never toasted";
    }
}

TEST_F(CarPageTest, TheStartPeriodShowsItsFigureLargeAndOrange) {
    // The text the label starts with. A refusal or a status 500 leaves it in place, without any
    // coloured range, whereas a successful answer lacking the figure shows 0.
    const QString loading = "   起时间  加载中...";
    const struct {
        const char* name;
        Reply answer;
        QString text;
        QString figure; // empty: no range
    } cases[] = {
        {"minutes", Reply::ok(QJsonObject{{"pickUpTime", "15"}}), "   起步时间 15 分钟", "15"},
        {"empty", Reply::ok(QJsonObject{{"pickUpTime", ""}}), "   起步时间 0 分钟", "0"},
        {"missing", Reply::ok(QJsonObject{{"areaName", "鼓楼"}}), "   起步时间 0 分钟", "0"},
        {"data not an object", Reply::ok(QJsonValue("x")), "   起步时间 0 分钟", "0"},
        {"markup stays text", Reply::ok(QJsonObject{{"pickUpTime", "<b>9</b>"}}), "   起步时间 <b>9</b> 分钟",
         "<b>9</b>"},
        {"failure", Reply::fail("区域不存在"), loading, ""},
        {"no answer", Reply::status(500), loading, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        fake.answerCmd("40009", c.answer);
        open();
        // value(0) yields an empty record when nothing was asked, so the checks below fail cleanly
        // where first() would be undefined.
        const RecordedRequest asked = fake.commands("40009").value(0);
        EXPECT_EQ(asked.json["memberId"].toString(), "M100");
        EXPECT_EQ(asked.json["areaId"].toString(), "320106");
        AttributedLabel* l = period();
        EXPECT_EQ(l->text(), c.text);
        if (c.figure.isEmpty()) {
            EXPECT_TRUE(l->ranges().isEmpty());
            continue;
        }
        // The figure starts at index 8: three spaces, the four characters of "起步时间" and one space
        // come before it. For "15" the loop checks 8 and 9; for "<b>9</b>" it runs from 8 to 15,
        // so the tags are shown as part of the figure.
        for (int i = 8; i < 8 + c.figure.size(); ++i) {
            EXPECT_EQ(l->colorAt(i), Colors::orange()) << i;
            EXPECT_EQ(l->fontAt(i).family(), "Arial") << i;
            EXPECT_EQ(l->fontAt(i).pixelSize(), 28) << i;
        }
        // Samples the plain text on both sides: 3 is the first character of the label, 7 the space
        // before the figure, and the last one the first character of "分钟". With "15" that is 8 + 2
        // + 1 = 11.
        for (int i : {3, 7, int(8 + c.figure.size() + 1)}) {
            EXPECT_EQ(l->colorAt(i), Colors::primaryText()) << i;
            EXPECT_EQ(l->fontAt(i).pixelSize(), 16) << i;
        }
        EXPECT_TRUE(toasts().isEmpty());
    }
}

TEST_F(CarPageTest, ThePreviewShowsTheAverageAndTheFirstComment) {
    const QString longTxt = QString("车况很好，下次还来").repeated(8);
    // Stars are the average divided by 5 and held between 0 and 1, so 0.5 gives 0.1, 3 gives 0.6,
    // 7 gives 1 and -2 gives 0. The label is not held to that range and shows "7.0" and "-2.0".
    // Text that is no number counts as 0 and reads "0.0", while an answer without an average reads
    // "0".
    const struct {
        const char* name;
        Reply answer;
        QString score;
        QColor scoreColor;
        qreal stars;
        int rows;
        QString footer;
    } cases[] = {
        {"half a star", comments("0.5", {comment("小澜", "1", "好")}), "0.5", Colors::secondaryText(), 0.1, 1,
         "更多评价"},
        {"three", comments("3", {comment("", "3", longTxt), comment("阿明", "3", "")}), "3.0", Colors::orange(), 0.6, 1,
         "更多评价"},
        {"none", comments("0", {}), "0.0", Colors::secondaryText(), 0, 0, "暂无评价"},
        {"over five", comments("7", {}), "7.0", Colors::orange(), 1, 0, "暂无评价"},
        {"negative", comments("-2", {}), "-2.0", Colors::secondaryText(), 0, 0, "暂无评价"},
        {"not a number", comments("高", {}), "0.0", Colors::secondaryText(), 0, 0, "暂无评价"},
        {"non-object entries", comments("4", {"x", comment("小澜", "4", "")}), "4.0", Colors::orange(), 0.8, 1,
         "更多评价"},
        {"empty data", Reply::ok(QJsonObject()), "0", Colors::secondaryText(), 0, 0, "暂无评价"},
        {"failure", Reply::fail("服务器错误"), "0", Colors::secondaryText(), 0, 0, "暂无评价"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        fake.answerCmd("70003", c.answer);
        open();
        // The page asks for two comments but shows one row at most, as the case "three" proves:
        // two are sent and one row is expected.
        const RecordedRequest asked = fake.commands("70003").value(0);
        EXPECT_EQ(asked.json["vin"].toString(), kVin);
        EXPECT_EQ(asked.json["pageIndex"].toString(), "1");
        EXPECT_EQ(asked.json["pageSize"].toString(), "2");
        auto* score = part<QLabel>("scoreLabel");
        EXPECT_EQ(score->text(), c.score);
        EXPECT_EQ(score->palette().color(QPalette::WindowText), c.scoreColor);
        // Compared with a tolerance of a few rounding steps, since fractions such as 0.6 have no
        // exact binary form.
        EXPECT_DOUBLE_EQ(part<StarRatingView>("starView")->fraction(), c.stars);
        auto* table = part<TableView>("tableView");
        ASSERT_EQ(table->numberOfRows(0), c.rows);
        EXPECT_EQ(part<Button>("commentBut")->title(), c.footer);
        if (c.rows) {
            auto* cell = static_cast<KVRCarCommentCell*>(table->cellForRow({0, 0}));
            ASSERT_TRUE(cell);
            // Taken from the page's parsed list and not from the JSON, so in the case with the
            // stray "x" the first comment is the one after it.
            const KVRCarCommentModelPtr first = page->commentList().first();
            EXPECT_EQ(cell->commentModel(), first);
            // The row height must come from the same measure as the cell: 290 wide and wrapped by
            // words. The list of all comments wraps by characters instead, so the two are not
            // interchangeable.
            EXPECT_EQ(table->rectForRow({0, 0}).height(),
                      KVRCarCommentCell::rowHeight(first->reViewTxt(), 290, KVRCarCommentCell::Wrap::Words));
            // Reached in the case "non-object entries", whose comment has no text; 42 is then the
            // whole height of the row.
            if (first->reViewTxt().isEmpty())
                EXPECT_EQ(table->rectForRow({0, 0}).height(), 42);
            // QRect::bottom() is top + height - 1, so a footer that starts directly under the
            // table passes. Both values are relative to the parent, which makes the comparison
            // valid only while the two widgets share one.
            EXPECT_GE(part<Button>("commentBut")->y(), table->geometry().bottom()) << "the footer follows the row";
        }
        EXPECT_TRUE(toasts().isEmpty());
    }
}

TEST_F(CarPageTest, MoreCommentsOpensTheListOfThisCarAndNoCommentsOpensNothing) {
    fake.answerCmd("70003", comments("0", {}));
    open();
    ASSERT_TRUE(click(part<Button>("commentBut")));
    // Gives a push that should not happen the time to show before the stack is checked.
    processEvents(10);
    EXPECT_EQ(nav->topViewController(), page.data());

    // Registered before the second open(), because the comments are fetched once on loading and
    // the button acts on what that answer brought.
    fake.answerCmd("70003", comments("3", {comment("小澜", "3", "好")}));
    open();
    ASSERT_TRUE(click(part<Button>("commentBut")));
    auto* list = qobject_cast<KVRMoreCommentViewController*>(nav->topViewController());
    ASSERT_TRUE(list);
    EXPECT_EQ(list->carVin(), kVin);
    EXPECT_TRUE(list->hidesBottomBarWhenPushed());
}

TEST_F(CarPageTest, CarFieldsShowAsSentWithThePlatesNoteCutOff) {
    const struct {
        QString plate, shown;
    } cases[] = {
        {"苏A·D1234", "苏A·D1234"},
        {"苏A·D1234(备用)", "苏A·D1234"},
        {"苏A·D1234（试驾）", "苏A·D1234"},
        {"苏A·D1234（白）(蓝)", "苏A·D1234"},
        {"(备用)", ""},
        {"<i>苏A</i>", "<i>苏A</i>"},
    };
    // The plate ends at the first bracket, whether ASCII or full width. In "苏A·D1234（白）(蓝)" the
    // full width one comes first and takes the rest with it, and a plate that starts with a
    // bracket becomes empty. Markup is neither stripped nor escaped.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.plate.toStdString());
        open(carPageJson("0", c.plate));
        EXPECT_EQ(part<QLabel>("plateLabel")->text(), c.shown);
    }
    EXPECT_EQ(part<QLabel>("powerLabel")->text(), "   剩余电量：86%        可续航里程：152.5km");
    EXPECT_EQ(part<QLabel>("addressLabel")->text(), "鼓楼区中山路");
}

TEST_F(CarPageTest, TheHeaderPictureLetsTheBackTapThrough) {
    open();
    // The tap goes to the back button's place on screen, where the header picture could catch it.
    // One controller left on the stack shows that the page was popped.
    ASSERT_TRUE(click(page->naviBackButton()));
    processEvents(10);
    EXPECT_EQ(nav->viewControllers().size(), 1);
}

// ---- reserve, rent ----------------------------------------------------------------

TEST_F(CarPageTest, ReservingAsksSpeaksSendsAndThenOffersTheListOrGuidance) {
    open();
    ASSERT_TRUE(click(yuyue()));
    ASSERT_TRUE(topAlert());
    // The tags tell the page's alerts apart: 100 is the question before reserving, 101 the one
    // before renting, and 102 the choice after a reservation.
    EXPECT_EQ(topAlert()->tag(), 100);
    EXPECT_EQ(topAlert()->title(), "提示");
    EXPECT_EQ(alertText(), "此次预约车成功后将为您保留30分钟！");
    EXPECT_EQ(topAlert()->buttonTitles(), (QStringList{"取消", "确定"}));
    EXPECT_EQ(spoken, QStringList{"此次预约车成功后将为您保留30分钟！"});
    ASSERT_TRUE(pressAlertButton("取消"));
    // Lets events run after "取消", so that a request sent by mistake would be recorded before the
    // check for none.
    processEvents(50);
    EXPECT_TRUE(fake.commands("50001").isEmpty());

    // Held back until release("reserve"), which keeps the request on its way while the buttons are
    // examined. Registering it after open() is early enough, as 50001 goes out only on "确定".
    fake.answerCmd("50001", Reply::ok(QJsonObject{{"id", "77"}}).held("reserve"));
    reserve();
    ASSERT_TRUE(waitForCommand("50001"));
    const RecordedRequest sent = fake.commands("50001").first();
    EXPECT_EQ(sent.json["memberId"].toString(), "M100");
    EXPECT_EQ(sent.json["vin"].toString(), kVin);
    // Must agree with the 30 minutes promised in the question.
    EXPECT_EQ(sent.json["scheduleTime"].toString(), "30");
    // A second tap while it is on its way reaches nothing that sends.
    EXPECT_FALSE(yuyue()->isEnabled());
    EXPECT_FALSE(zuche()->isEnabled());
    EXPECT_NE(widgetHitAt(yuyue()), yuyue());
    // The return value counts the answers let go, so 1 also shows that a single request was
    // waiting under this name.
    EXPECT_EQ(fake.release("reserve"), 1);
    ASSERT_TRUE(waitUntil([&] { return topAlert() && topAlert()->tag() == 102; }));
    EXPECT_EQ(alertText(), "预约车辆成功！");
    EXPECT_EQ(topAlert()->buttonTitles(), (QStringList{"进入预约", "导航找车"}));
    EXPECT_TRUE(grey(yuyue()));
    EXPECT_TRUE(green(zuche())) << "renting stays open after a reservation";
    EXPECT_EQ(fake.commands("50001").size(), 1);
    // Set before the tap, since the reservation list asks for 60001 as soon as it opens and would
    // otherwise receive the record from SetUp.
    fake.answerCmd("60001", Reply::ok(QJsonObject{{"list", QJsonArray{}}}));
    ASSERT_TRUE(pressAlertButton("进入预约"));
    processEvents(50);
    auto* list = qobject_cast<KVRAppointmentViewController*>(nav->topViewController());
    ASSERT_TRUE(list) << "the reservation list opens over the car page";
    EXPECT_EQ(list->titleLabStr(), "我的预约");
    EXPECT_TRUE(waitForCommand("60001"));
    EXPECT_TRUE(toasts().isEmpty());
}

TEST_F(CarPageTest, AFailedReservationToastsAndLeavesTheButtonsAsTheyWere) {
    const struct {
        const char* name;
        Reply answer;
        QString toast;
    } cases[] = {
        {"refused", Reply::fail("车辆已被预约"), "车辆已被预约"},
        {"success without id", Reply::ok(QJsonObject{{"id", ""}}, "预约失败"), "预约失败"},
        {"success without data", Reply::ok(QJsonValue::Null, "没有编号"), "没有编号"},
        {"no answer", Reply::status(500), "网络错误"},
    };
    // A success answer is not enough: without an id the reservation counts as failed, and the
    // answer's own message is toasted. A status 500 carries no such message and gives "网络错误".
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        fake.answerCmd("50001", c.answer);
        open();
        reserve();
        ASSERT_TRUE(waitUntil([&] { return !toasts().isEmpty(); }));
        // The wait above ends at the first toast. Letting the remaining answers finish first makes
        // the exact comparison catch a second toast too.
        waitIdle();
        EXPECT_EQ(toasts(), QStringList{c.toast});
        EXPECT_EQ(topAlert(), nullptr);
        EXPECT_TRUE(green(yuyue()));
        EXPECT_TRUE(green(zuche()));
    }
}

TEST_F(CarPageTest, RentingAtOnceOpensTheLockAndClosesBothButtons) {
    const QString done = "门锁已开启，请3分钟内在车机上输入租车密码，3分钟后将取消此次预约！";
    const struct {
        const char* name;
        bool reservedFirst;
    } cases[] = {{"idle car", false}, {"after reserving", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        open();
        if (c.reservedFirst) {
            reserve();
            ASSERT_TRUE(waitUntil([&] { return topAlert() && topAlert()->tag() == 102; }));
            // Guidance opens the route map; back from it to the page.
            fake.answerCmd("60001", Reply::ok(QJsonObject{{"list", QJsonArray{}}}));
            ASSERT_TRUE(pressAlertButton("导航找车"));
            ASSERT_TRUE(waitForCommand("60001"));
            ASSERT_TRUE(waitUntil([&] { return nav->topViewController() != page.data(); }));
            nav->popViewController(false);
            waitIdle();
            // Reserving and guidance have both spoken by now; the check below expects the rental
            // question alone.
            spoken.clear();
        }
        ASSERT_TRUE(click(zuche()));
        ASSERT_TRUE(topAlert());
        EXPECT_EQ(topAlert()->tag(), 101);
        EXPECT_EQ(alertText(), "车门锁将开启，请确定车牌号！");
        EXPECT_EQ(spoken, QStringList{"车门锁将开启，请确定车牌号！"});
        fake.answerCmd("50003", Reply::ok(QJsonObject(), "开锁成功").held("rent"));
        ASSERT_TRUE(pressAlertButton("确定"));
        ASSERT_TRUE(waitForCommand("50003"));
        const RecordedRequest sent = fake.commands("50003").first();
        EXPECT_EQ(sent.json["memberId"].toString(), "M100");
        EXPECT_EQ(sent.json["vin"].toString(), kVin);
        // Both buttons are closed while the unlock is on its way, so neither a second rental nor a
        // reservation can start in between.
        EXPECT_FALSE(zuche()->isEnabled());
        EXPECT_FALSE(yuyue()->isEnabled());
        EXPECT_EQ(fake.release("rent"), 1);
        // The question closed with "确定", so the next alert to appear is the result.
        ASSERT_TRUE(waitUntil([&] { return topAlert() != nullptr; }));
        EXPECT_EQ(alertText(), done);
        EXPECT_EQ(topAlert()->buttonTitles(), QStringList{"确定"});
        EXPECT_EQ(spoken.last(), done);
        EXPECT_TRUE(grey(yuyue()));
        EXPECT_TRUE(grey(zuche()));
        ASSERT_TRUE(pressAlertButton("确定"));
        // Counted after the last alert is closed: that "确定" must not send a second unlock.
        EXPECT_EQ(fake.commands("50003").size(), 1);
        EXPECT_TRUE(toasts().isEmpty());
    }
}

TEST_F(CarPageTest, AFailedRentalToastsAndBothButtonsStayOpen) {
    fake.answerCmd("50003", Reply::fail("车辆离线，无法开锁"));
    open();
    rent();
    ASSERT_TRUE(waitUntil([&] { return !toasts().isEmpty(); }));
    waitIdle();
    EXPECT_EQ(toasts(), QStringList{"车辆离线，无法开锁"});
    EXPECT_EQ(topAlert(), nullptr);
    // Unlike a rental that succeeds, a refused one leaves the car open for both actions, so the
    // member can try again.
    EXPECT_TRUE(green(yuyue()));
    EXPECT_TRUE(green(zuche()));
}

// ---- the reservation "导航找车" hands on -----------------------------------------------

TEST_F(CarPageTest, GuidanceHandsOnTheReservationJustMade) {
    // The choice goes in steps. Records whose type is not exactly "0" drop out first, which is why
    // id "77" with type "1" is not taken. Then the id returned by 50001, "77" from SetUp, wins
    // even if a later record has the same vin. Without it the last record of this vin is used, so
    // of "5" and "6" it is "6". With no match guidance still opens, but without a record.
    const struct {
        const char* name;
        Reply answer;
        std::optional<QString> chosen; // nullopt: guidance not opened; "": opened without a record
    } cases[] = {
        {"the new id", Reply::ok(QJsonObject{{"list", QJsonArray{hold("77", "0", kVin), hold("78", "0", kVin)}}}),
         "77"},
        {"same vin, last one",
         Reply::ok(
             QJsonObject{{"list", QJsonArray{hold("5", "0", kVin), hold("6", "0", kVin), hold("7", "0", "OTHER")}}}),
         "6"},
        {"piles only", Reply::ok(QJsonObject{{"list", QJsonArray{hold("77", "1", kVin), hold("9", "1", "")}}}), ""},
        {"type empty", Reply::ok(QJsonObject{{"list", QJsonArray{hold("77", "", kVin)}}}), ""},
        {"type not exactly 0", Reply::ok(QJsonObject{{"list", QJsonArray{hold("77", " 0", kVin)}}}), ""},
        {"other cars only", Reply::ok(QJsonObject{{"list", QJsonArray{hold("8", "0", "OTHER")}}}), ""},
        {"non-object entries", Reply::ok(QJsonObject{{"list", QJsonArray{"77", 77, hold("77", "0", kVin)}}}), "77"},
        {"no list", Reply::ok(QJsonObject{{"list", "x"}}), ""},
        {"failure", Reply::fail("查询失败"), std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        fake.answerCmd("60001", c.answer);
        open();
        reserve();
        ASSERT_TRUE(waitUntil([&] { return topAlert() && topAlert()->tag() == 102; }));
        // Drops the reservation question spoken earlier, so that the list below holds just what
        // guidance says.
        spoken.clear();
        ASSERT_TRUE(pressAlertButton("导航找车"));
        ASSERT_TRUE(waitForCommand("60001"));
        EXPECT_EQ(fake.commands("60001").first().json["memberId"].toString(), "M100");
        waitIdle();
        // Two levels of absence: an empty optional means guidance was not opened, and a null
        // pointer inside it means it opened without a record.
        const auto& record = page->guidanceRecord();
        // Has to be an ASSERT, because the code below dereferences the optional, which is
        // undefined when it is empty.
        ASSERT_EQ(record.has_value(), c.chosen.has_value());
        if (!c.chosen) {
            EXPECT_EQ(toasts(), QStringList{"查询失败"});
            EXPECT_TRUE(spoken.isEmpty());
            continue;
        }
        EXPECT_EQ(*record ? (*record)->I_D() : QString(), *c.chosen);
        EXPECT_EQ(spoken, QStringList{"预约成功，欢迎使用澜途达电动车！"});
        EXPECT_TRUE(toasts().isEmpty());
    }
}

// ---- the renter's phone, leaving ---------------------------------------------------

TEST_F(CarPageTest, TheRentersPhoneGoesThroughTheTelephoneLink) {
    const struct {
        QString mobile;
        bool asked;
        QStringList toasts;
    } cases[] = {
        {"18900001111", true, {}},
        {"内线8001", false, {TelephoneLink::invalidNumberText()}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mobile.toStdString());
        fake.answerCmd("70006", renter("陈立新", c.mobile));
        // State "1" closes both buttons, which shows that the renter's phone works independently
        // of them. Card type "1" is needed for the phone to be loaded at all.
        open(carPageJson("1"), "1");
        ASSERT_TRUE(click(part<Button>("telBut")));
        EXPECT_EQ(topAlert() != nullptr, c.asked);
        if (c.asked) {
            EXPECT_EQ(topAlert()->buttonTitles(), (QStringList{"取消", "确定"}));
            EXPECT_TRUE(alertText().contains(c.mobile));
            // Closes the prompt without calling, and leaves no alert behind for the next case.
            ASSERT_TRUE(pressAlertButton("取消"));
        }
        EXPECT_EQ(toasts(), c.toasts);
    }
}

TEST_F(CarPageTest, AnswersAfterLeavingTouchNothing) {
    // All three loads share the name "load", so one release lets them go together. open() cannot
    // be used here, since it waits for the very answers that are held.
    fake.answerCmd("40009", Reply::ok(QJsonObject{{"pickUpTime", "15"}}).held("load"));
    fake.answerCmd("70003", comments("3", {comment("小澜", "3", "好")}).held("load"));
    fake.answerCmd("70006", renter("陈立新", "18900001111").held("load"));
    nav = new NavigationController(new KVRMyBaseViewController);
    window()->setRootViewController(nav);
    page = new KVRCarDetailsViewController;
    page->setCarModel(std::make_shared<KVRCarModel>(carPageJson().toVariantMap()));
    page->setCardType("1");
    nav->pushViewController(page, false);
    // The three requests must be out before the page is popped; otherwise there would be no late
    // answer to test.
    ASSERT_TRUE(waitForRequests(3));
    nav->popViewController(false);
    processEvents(20);
    // Checked before the release: if the page were still alive, its handlers would run normally
    // and the test would prove nothing about late answers.
    ASSERT_TRUE(page.isNull()) << "the popped page is deleted";
    EXPECT_EQ(fake.release("load"), 3);
    processEvents(200);
    EXPECT_EQ(topAlert(), nullptr);
    EXPECT_TRUE(toasts().isEmpty());
}

TEST_F(CarPageTest, AReservationAnsweredAfterLeavingShowsNoAlert) {
    open();
    // Held only after open(), so the page's own loads are finished and the reservation is the one
    // answer still due when the page goes.
    fake.answerCmd("50001", Reply::ok(QJsonObject{{"id", "77"}}).held("reserve"));
    reserve();
    ASSERT_TRUE(waitForCommand("50001"));
    nav->popViewController(false);
    processEvents(20);
    ASSERT_TRUE(page.isNull()) << "the popped page is deleted";
    EXPECT_EQ(fake.release("reserve"), 1);
    processEvents(200);
    EXPECT_EQ(topAlert(), nullptr);
}

} // namespace
