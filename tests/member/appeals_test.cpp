// Appeals: the form sent from an order, the list of the member's appeals with
// rows as tall as their text, and an appeal's detail.
#include <gtest/gtest.h>

#include "MeTab.h"
#include "member/KVRAppealTableViewCell.h"
#include "member/KVRAppealViewController.h"
#include "member/KVRComplaintDetailViewController.h"
#include "member/KVRComplaintViewController.h"
#include "platform/TextView.h"
#include "platform/WrappedLabel.h"

using namespace kvr;
using namespace kvr::test;
using Reply = kvr::test::Answer;

namespace {

// Runs the appeal screens against the fake service, starting from the me tab. A test queues its
// answer for 60006, the list request, or 70004, the send request, before it opens a screen, since
// the list asks as soon as it opens. openList() taps through the menu and stores the screen in
// list, which row() and emptyShown() read, so they work only after it; openForm() pushes the form
// directly. Held answers let a test look at the form, or leave it, while its request is in flight.
const QString kLong = QString("还车时停车场道闸故障，车辆无法进入站点，我在现场等候了很久。").repeated(6);

class AppealsTest : public MeTabTest {
protected:
    static QJsonObject appeal(const QString& sourceNum, const QJsonValue& isHandle,
                              const QString& text = "车辆计费异常，请核实此单的费用") {
        QJsonObject a{{"sourceNum", sourceNum},
                      {"createDT", "2026-12-15 10:00:00"},
                      {"reViewTxt", text},
                      {"handleDT", "2026-12-16 10:00:00"},
                      {"handleReply", "已退还多收费用"}};
        // An undefined isHandle stands for a server that leaves the key out, which is not the same
        // as sending an empty text.
        if (!isHandle.isUndefined())
            a.insert("isHandle", isHandle);
        return a;
    }
    // Uses EXPECT because gtest's ASSERT macros need a void function. The result is null when the
    // tap led to another screen, so callers assert list before they go on.
    KVRComplaintViewController* openList() {
        answerLoads();
        openMeTab();
        settle();
        EXPECT_TRUE(click(menuRow(0, 1)));
        list = qobject_cast<KVRComplaintViewController*>(top());
        EXPECT_TRUE(waitForCommand("60006"));
        return list;
    }
    KVRAppealViewController* openForm(const QString& rentNum = "R1") {
        answerLoads();
        openMeTab();
        settle();
        auto* form = new KVRAppealViewController;
        form->setRentNum(rentNum);
        form->setTitleLabStr("申诉");
        meNav()->pushViewController(form, false);
        return form;
    }
    // Inserts at the cursor and does not replace, so a view that already holds text must be
    // cleared first.
    static void enter(TextView* view, const QString& text) {
        EXPECT_TRUE(click(view));
        view->insertPlainText(text);
    }
    // A null cell stays null through the static_cast, so tests can assert the result before they
    // look inside it.
    KVRAppealTableViewCell* row(int r) {
        return static_cast<KVRAppealTableViewCell*>(list->listView()->cellForRow({0, r}));
    }
    // A missing label gives "(none)", so that a check for an empty text cannot pass just because
    // the label is absent.
    QString text(QWidget* root, const char* name) {
        auto* l = byName<QLabel>(name, root);
        return l ? l->text() : QString("(none)");
    }
    // isVisibleTo() asks about the label relative to the list screen, whatever the state of the
    // windows above it.
    bool emptyShown() { return byName<QLabel>("emptyLabel", list)->isVisibleTo(list); }

    QPointer<KVRComplaintViewController> list;
};

// The limit counts UTF-16 units, in which the emoji takes two: twelve characters and the emoji
// make 14 and are turned down, thirteen and the emoji make 15 and are sent, though a reader sees
// only 14 characters.
TEST_F(AppealsTest, AnAppealNeedsFifteenUnitsAnEmojiCountingTwo) {
    fake.answerCmd("70004", Reply::ok());
    QPointer<KVRAppealViewController> form = openForm("R5");
    const QString fourteen = QString("一二三四五六七八九十一二") + QString::fromUtf8("😀");
    const QString fifteen = QString("一二三四五六七八九十一二三") + QString::fromUtf8("😀");
    ASSERT_EQ(fourteen.size(), 14);
    enter(form->textView(), fourteen);
    ASSERT_TRUE(click(form->submitButton()));
    AlertView* alert = topAlert();
    ASSERT_TRUE(alert);
    EXPECT_EQ(alert->message(), "请输入至少15个字");
    ASSERT_TRUE(pressAlertButton("确定"));
    processEvents(50);
    // The pause before this gives a request sent in spite of the alert time to show up.
    EXPECT_TRUE(fake.commands("70004").isEmpty());
    EXPECT_EQ(form->textView()->toPlainText(), fourteen);

    form->textView()->clear();
    enter(form->textView(), fifteen);
    ASSERT_TRUE(click(form->submitButton()));
    ASSERT_TRUE(waitForCommand("70004"));
    const QJsonObject sent = fake.commands("70004").first().json;
    // The whole object is compared, so an additional key fails as well as a missing one. The souce
    // keys are spelled as the request carries them.
    const QJsonObject expected{{"cmd", "70004"},       {"souceType", "2"}, {"reViewValue", "0"},
                               {"reViewTxt", fifteen}, {"souceNum", "R5"}, {"memberId", "M100"}};
    EXPECT_EQ(sent, expected);
    ASSERT_TRUE(waitUntil([&] { return !form; })) << "the form pops";
    EXPECT_TRUE(toasts().contains("申诉成功"));
}

TEST_F(AppealsTest, ARefusedAppealSaysSoInItsOwnWordsAndKeepsTheText) {
    // The answer is held so that the disabled button can be seen before the refusal enables it
    // again. Its message differs from the expected toast, which shows whose words the form uses.
    fake.answerCmd("70004", Reply::fail("申诉内容至少15个字").held("refuse"));
    QPointer<KVRAppealViewController> form = openForm();
    const QString words = "车辆在还车后仍在计费，请帮忙核实处理一下";
    enter(form->textView(), words);
    ASSERT_TRUE(click(form->submitButton()));
    ASSERT_TRUE(waitForCommand("70004"));
    EXPECT_FALSE(form->submitButton()->isEnabled());
    fake.release("refuse");
    ASSERT_TRUE(waitUntil([] { return toasts().contains("申诉失败"); }));
    EXPECT_FALSE(toasts().contains("申诉内容至少15个字"));
    EXPECT_EQ(top(), form.data());
    EXPECT_TRUE(form->submitButton()->isEnabled());
    EXPECT_EQ(form->textView()->toPlainText(), words);
}

// The form is popped while its request is open. The success toast proves that the answer was still
// handled, and the pause after it gives a wrong pop time to happen; the me screen must remain as
// the only one on the stack.
TEST_F(AppealsTest, AnAnswerAfterTheFormLeftToastsAndPopsNothing) {
    fake.answerCmd("70004", Reply::ok().held("late"));
    QPointer<KVRAppealViewController> form = openForm();
    enter(form->textView(), "车辆在还车后仍在计费，请帮忙核实处理一下");
    ASSERT_TRUE(click(form->submitButton()));
    ASSERT_TRUE(waitForCommand("70004"));
    heartbeatAnswers();
    back();
    ASSERT_EQ(top(), me.data());
    fake.release("late");
    ASSERT_TRUE(waitUntil([] { return toasts().contains("申诉成功"); }));
    processEvents(100);
    EXPECT_EQ(top(), me.data());
    EXPECT_EQ(meNav()->viewControllers().size(), 1);
}

TEST_F(AppealsTest, TheListAsksForAllAppealsAndCountsOddListsAsEmpty) {
    struct Case {
        const char* name;
        Reply answer;
        int rows;
    };
    const QList<Case> cases = {
        {"empty", listAnswer({}), 0},
        {"missing", Reply::ok(QJsonObject{}), 0},
        {"not an array", Reply::ok(QJsonObject{{"list", "x"}}), 0},
        {"not objects", listAnswer({"a", 3, appeal("R1", "0"), QJsonValue::Null}), 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fake.answerCmd("60006", c.answer);
        // Requests pile up over the rounds, so each later round waits for one more than it found;
        // otherwise an earlier request would end the wait at once.
        const int before = int(fake.commands("60006").size());
        if (!list) {
            openList();
        } else {
            back();
            settle();
            ASSERT_TRUE(click(menuRow(0, 1)));
            list = qobject_cast<KVRComplaintViewController*>(top());
            ASSERT_TRUE(waitForCommand("60006", before + 1));
        }
        ASSERT_TRUE(list);
        settle();
        // Comparing the full key list shows that nothing beyond the command and paging is sent,
        // not even a member id.
        QStringList keys = fake.commands("60006").last().json.keys();
        keys.sort();
        EXPECT_EQ(keys, (QStringList{"cmd", "paging"}));
        EXPECT_EQ(fake.commands("60006").last().json["paging"].toString(), "2");
        EXPECT_EQ(list->listView()->numberOfRows(0), c.rows);
        EXPECT_EQ(emptyShown(), c.rows == 0);
        EXPECT_EQ(byName<QLabel>("emptyLabel", list)->text(), "您还未提过宝贵的意见！");
    }
    EXPECT_TRUE(toasts().isEmpty());
}

// A row is the text's height at size 13 and width - 110, plus 90. At 375 the text is measured 265
// wide and at 320 only 210, so the long text may need more lines and the heights must follow the
// resize.
TEST_F(AppealsTest, RowsAreNeverShorterThanTheirText) {
    fake.answerCmd("60006", listAnswer({appeal("R1", "0", "短"), appeal("R2", "1", kLong)}));
    openList();
    ASSERT_TRUE(list);
    settle();
    for (int width : {375, 320}) {
        SCOPED_TRACE(width);
        list->listView()->resize(width, list->listView()->height());
        processEvents();
        for (int r = 0; r < 2; ++r) {
            SCOPED_TRACE(r);
            const QString txt = list->dataList().at(r)->reViewTxt();
            const int rowH = list->listView()->rectForRow({0, r}).height();
            EXPECT_GE(rowH, heightForString(txt, 13, width - 110) + 90);
            KVRAppealTableViewCell* cell = row(r);
            ASSERT_TRUE(cell);
            auto* textLabel = byName<WrappedLabel>("textLabel", cell);
            ASSERT_TRUE(textLabel);
            EXPECT_EQ(textLabel->text(), txt);
            // Measured at the label's real width, which need not be the width - 110 of the row
            // formula.
            EXPECT_GE(textLabel->height(), heightForString(txt, 13, textLabel->width())) << "no line lost";
            EXPECT_LE(textLabel->geometry().bottom(), rowH);
        }
        EXPECT_EQ(list->listView()->rectForRow({0, 0}).height(), heightForString("短", 13, width - 110) + 90)
            << "a short text keeps the list's own formula";
    }
}

// Only "1" and "2" count as handled here; "0", an empty text, an unknown text and a missing key
// all read as unhandled and red. Row and detail are checked against the same table, so the two
// cannot drift apart.
TEST_F(AppealsTest, IsHandleReadsOneWayInRowAndDetail) {
    struct Case {
        QJsonValue isHandle;
        const char* shown;
        bool red;
    } cases[] = {{"0", "未处理", true}, {"1", "已处理", false}, {"2", "已处理", false},
                 {"", "未处理", true},  {"x", "未处理", true},  {QJsonValue(QJsonValue::Undefined), "未处理", true}};
    QJsonArray appeals;
    // The size is read before the append, so the numbers run from R0 to R5 and match the row index
    // used below.
    for (const Case& c : cases)
        appeals.append(appeal("R" + QString::number(appeals.size()), c.isHandle));
    fake.answerCmd("60006", listAnswer(appeals));
    openList();
    ASSERT_TRUE(list);
    settle();
    ASSERT_EQ(list->listView()->numberOfRows(0), int(std::size(cases)));
    for (int i = 0; i < int(std::size(cases)); ++i) {
        const Case& c = cases[i];
        SCOPED_TRACE(i);
        // Brings the row into view before its cell is fetched and tapped.
        list->listView()->scrollToRow({0, i}, TableView::ScrollPosition::Top);
        KVRAppealTableViewCell* cell = row(i);
        ASSERT_TRUE(cell);
        auto* state = byName<QLabel>("stateLabel", cell);
        EXPECT_EQ(state->text(), c.shown);
        EXPECT_EQ(state->palette().color(QPalette::WindowText), c.red ? QColor(Qt::red) : Colors::primaryText());
        ASSERT_TRUE(click(cell, QPoint(150, 20)));
        auto* detail = qobject_cast<KVRComplaintDetailViewController*>(top());
        ASSERT_TRUE(detail);
        EXPECT_EQ(detail->shownTitle(), "申诉详情");
        EXPECT_EQ(text(detail, "stateLabel"), c.shown);
        EXPECT_EQ(text(detail, "sourceNumLabel"), "R" + QString::number(i));
        back();
        EXPECT_FALSE(list->listView()->indexPathForSelectedRow().has_value());
    }
    EXPECT_EQ(fake.commands("60006").size(), 1) << "not reloaded on the way back";
}

TEST_F(AppealsTest, TheDetailShowsServerTextsAsTypedAndAnEmptyReplyAsEmpty) {
    QJsonObject markup = appeal("<b>R1</b>", "0", "<i>车辆</i>计费&amp;异常，请核实此单的费用");
    markup.insert("handleDT", "");
    markup.insert("handleReply", "");
    fake.answerCmd("60006", listAnswer({markup, appeal("R2", "1", kLong)}));
    openList();
    ASSERT_TRUE(list);
    settle();
    EXPECT_EQ(text(row(0), "sourceNumLabel"), "<b>R1</b>");
    // QLabel's default format guesses rich text from tags, so without PlainText the number would
    // appear as a bold R1.
    EXPECT_EQ(byName<QLabel>("sourceNumLabel", row(0))->textFormat(), Qt::PlainText);
    ASSERT_TRUE(click(row(0), QPoint(150, 20)));
    auto* detail = qobject_cast<KVRComplaintDetailViewController*>(top());
    ASSERT_TRUE(detail);
    EXPECT_EQ(text(detail, "sourceNumLabel"), "<b>R1</b>");
    EXPECT_EQ(byName<WrappedLabel>("reViewTxtLabel", detail)->text(), "<i>车辆</i>计费&amp;异常，请核实此单的费用");
    EXPECT_EQ(text(detail, "handleDTLabel"), "");
    EXPECT_EQ(byName<WrappedLabel>("handleReplyLabel", detail)->text(), "");
    back();
    ASSERT_TRUE(click(row(1), QPoint(150, 20)));
    // The first detail page was left by back(), so the pointer must be fetched anew for the second
    // row.
    detail = qobject_cast<KVRComplaintDetailViewController*>(top());
    ASSERT_TRUE(detail);
    auto* content = byName<WrappedLabel>("reViewTxtLabel", detail);
    EXPECT_GE(content->height(), heightForString(kLong, 13, content->width())) << "the whole text";
    EXPECT_EQ(byName<WrappedLabel>("handleReplyLabel", detail)->text(), "已退还多收费用");
    // The reply has to move down with the long text above it and not stay at a fixed place.
    EXPECT_GT(byName<WrappedLabel>("handleReplyLabel", detail)->y(), content->geometry().bottom());
}

} // namespace
