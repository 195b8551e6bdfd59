// An order's details (state, cost, the two actions) and its rating form.
#include <gtest/gtest.h>

#include "Drawn.h"
#include "RentalScreens.h"

using namespace kvr;
using namespace kvr::test;
using Reply = kvr::test::Answer;

namespace {

// The tests set the answer to "60003" before they open the details, which read the order from it.
// The rating form is opened from the details and sends "70004"; a success returns to them.
class OrderTest : public RentalScreensTest {
protected:
    // Also sets details, which the tests later use to check what lies under the form. The result
    // is null when another screen is on top, so callers assert it before use.
    KVRValuationViewController* openRating(const QString& rentNum = "R1") {
        fake.answerCmd("60003", Reply::ok(rental(rentNum)));
        details = openDetails(rentNum);
        settle();
        EXPECT_TRUE(click(details->commentButton()));
        auto* rating = qobject_cast<KVRValuationViewController*>(top());
        EXPECT_TRUE(rating);
        return rating;
    }
    // Details of R1 read again: the first opens the Me tab, later ones go back to it first.
    bool showOrder() {
        // Each call builds a new details controller, so the order is read again and a new answer
        // takes effect. The caller must set the answer to "60003" beforehand.
        if (details)
            back();
        if (!shell) {
            details = openDetails();
        } else {
            details = new KVRRentOrderDetailsViewController;
            details->setRentNum("R1");
            meNav()->pushViewController(details, false);
        }
        // Waiting on the number label lets the caller read the other labels straight afterwards,
        // and a false result stops its test.
        return waitUntil([&] { return labelText(details, "rentNumLabel") == "R1"; });
    }
    QString stateImage() { return byName<ImageView>("stateImage", details)->imageName(); }

    // Clears itself if the controller is destroyed, so showOrder() does not go back from a screen
    // that no longer exists.
    QPointer<KVRRentOrderDetailsViewController> details;
};

TEST_F(OrderTest, TheStatePictureAndTextFollowTheIntegerReadingOfRentState) {
    // The state is read as a leading integer. "2 " counts as 2, while "x", an empty text and a
    // missing key all count as 0 and show "已还车". For 0 and 3 the picture's name is the same as the
    // text.
    struct Case {
        const char* name;
        std::optional<const char*> rentState; // nullopt: the key is missing
        const char* image;
        const char* text;
    } cases[] = {
        {"normal", "1", "my_yes", "正常还车"}, {"irregular", "2", "my_no", "非法还车"},
        {"out", "3", "未还车", "未还车"},      {"zero", "0", "已还车", "已还车"},
        {"empty", "", "已还车", "已还车"},     {"missing", std::nullopt, "已还车", "已还车"},
        {"text", "x", "已还车", "已还车"},     {"leading digit", "2 ", "my_no", "非法还车"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QJsonObject order = rental("R1");
        // Removing the key makes the missing case independent of what rental() puts in by default;
        // an empty string is a case of its own.
        if (c.rentState)
            order.insert("rentState", *c.rentState);
        else
            order.remove("rentState");
        fake.answerCmd("60003", Reply::ok(order));
        ASSERT_TRUE(showOrder());
        EXPECT_EQ(stateImage(), c.image);
        EXPECT_EQ(labelText(details, "stateLabel"), c.text);
    }
}

TEST_F(OrderTest, TheCostReadsItsLeadingNumberWithCents) {
    // An empty or missing cost gives "0 元" without cents, but a text with no leading number is
    // read as zero and formatted, which gives "0.00 元". "7元" keeps its 7 and drops the rest.
    const std::pair<std::optional<const char*>, const char*> cases[] = {
        {"12.5", "12.50 元"}, {"", "0 元"},       {std::nullopt, "0 元"}, {"1234567.89", "1234567.89 元"},
        {"abc", "0.00 元"},   {"7元", "7.00 元"},
    };
    for (const auto& [cost, shown] : cases) {
        SCOPED_TRACE(shown);
        // totalCost is set to 999 in each case, so a label that fell back to it would show even
        // where cost is missing.
        QJsonObject order = rental("R1", {{"totalCost", "999"}});
        if (cost)
            order.insert("cost", *cost);
        fake.answerCmd("60003", Reply::ok(order));
        ASSERT_TRUE(showOrder());
        EXPECT_EQ(labelText(details, "costLabel"), shown) << "the order's cost, not its totalCost";
    }
}

TEST_F(OrderTest, TheCostIsLargeAtTheRightAndNoValueLosesADigitOrRunsOutOfItsRow) {
    // Too long for its row on purpose, so the label has to shorten it while the full name stays
    // available.
    const QString longStation = "南京市鼓楼区中山北路二百八十三号华东饭店东侧地下停车场B区3号桩";
    const std::pair<const char*, const char*> cases[] = {
        {"12.5", "12.50 元"}, {"1000000000", "1000000000.00 元"}, {"-999999999.99", "-999999999.99 元"}};
    for (const auto& [cost, shown] : cases) {
        SCOPED_TRACE(shown);
        fake.answerCmd("60003", Reply::ok(rental("R1", {{"cost", cost}, {"startStation", longStation}})));
        ASSERT_TRUE(showOrder());
        auto* label = byName<QLabel>("costLabel", details);
        EXPECT_EQ(label->text(), shown);
        EXPECT_TRUE(label->alignment() & Qt::AlignRight);
        // QRect::right() is the last pixel inside, one less than x plus width. On a screen 375
        // wide it is 359, which leaves pixels 360 to 374, 15 in all.
        EXPECT_EQ(label->geometry().right(), details->width() - 16) << "15 pt from the right edge";
        EXPECT_EQ(unfit(label), "");
        // Only "12.50 元", with 7 characters, has to keep the full size of 28. The two long amounts
        // have 15 each and may use a smaller font, as long as no digit is lost.
        if (QString(shown).size() < 10)
            EXPECT_EQ(label->font().pixelSize(), 28);
        EXPECT_GE(label->x(), 115) << "right of its title";
        EXPECT_GE(label->y(), 244);
        EXPECT_LE(label->geometry().bottom(), 302) << "between its two lines";
        auto* station = byName<QLabel>("startStationLabel", details);
        EXPECT_EQ(unfit(station), "");
        // U+2026 is the single ellipsis character, not three dots.
        EXPECT_TRUE(station->text().endsWith(QChar(0x2026)));
        EXPECT_EQ(wholeText(station), longStation);
    }
}

// After a failed read the labels keep their starting texts and no toast appears. The number passed
// on is the one the screen was opened with, so rating and appeal work without an answer.
TEST_F(OrderTest, AFailedReadIsSilentAndBothActionsStillCarryTheRentalNumber) {
    fake.answerCmd("60003", Reply::fail("订单不存在"));
    details = openDetails("R77");
    settle();
    EXPECT_TRUE(toasts().isEmpty());
    for (const char* name : {"startTimeLabel", "startStationLabel", "endTimeLabel", "endStationLabel"})
        EXPECT_EQ(labelText(details, name), "加载中...") << name;
    EXPECT_EQ(labelText(details, "costLabel"), "0 元");
    EXPECT_EQ(labelText(details, "stateLabel"), "已还车");
    EXPECT_EQ(labelText(details, "carTypeLabel"), "启岚电动车");

    ASSERT_TRUE(click(details->commentButton()));
    auto* rating = qobject_cast<KVRValuationViewController*>(top());
    ASSERT_TRUE(rating);
    EXPECT_EQ(rating->rentNum(), "R77");
    EXPECT_EQ(rating->shownTitle(), "评价");
    back();
    ASSERT_TRUE(click(details->appealButton()));
    auto* appeal = qobject_cast<KVRAppealViewController*>(top());
    ASSERT_TRUE(appeal);
    EXPECT_EQ(appeal->rentNum(), "R77");
    EXPECT_EQ(appeal->shownTitle(), "申诉");
    // Coming back from the rating form must not read the order again.
    EXPECT_EQ(fake.commands("60003").size(), 1) << "read once";
}

// Length is counted in UTF-16 units, where 😀 takes two. "好好😀" therefore has 4 and is refused,
// while "好好好😀" has 5 and is sent, although a reader sees only four characters.
TEST_F(OrderTest, ACommentOfFourUnitsOrFewerIsRefusedOnTheSpot) {
    fake.answerCmd("70004", Reply::ok());
    auto* rating = openRating();
    ASSERT_TRUE(rating);
    struct Case {
        const char* text;
        bool sent;
    } cases[] = {{"好好好好", false}, {"好好😀", false}, {"好好好😀", true}, {"五个字的话", true}};
    // Counts the accepted comments so far; a refused one must leave the number of recorded
    // commands at this value.
    int sent = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // A sent comment pops the form, so the next case has to open a new one. After a refusal
        // the same form is still on top.
        if (qobject_cast<KVRValuationViewController*>(top()) == nullptr) {
            ASSERT_TRUE(click(details->commentButton()));
            rating = qobject_cast<KVRValuationViewController*>(top());
            ASSERT_TRUE(rating);
        }
        // A refused text stays in the field, and without clearing it the next one would be added
        // to it.
        rating->textView()->clear();
        typeInto(rating->textView(), QString::fromUtf8(c.text));
        ASSERT_TRUE(click(rating->submitButton()));
        if (c.sent) {
            ASSERT_TRUE(waitForCommand("70004", ++sent));
            EXPECT_EQ(fake.commands("70004").last().json["reViewTxt"].toString(), QString::fromUtf8(c.text));
            ASSERT_TRUE(waitUntil([&] { return top() == details.data(); })) << "popped back to the details";
        } else {
            AlertView* alert = topAlert();
            ASSERT_TRUE(alert);
            EXPECT_EQ(alert->title(), "提示");
            EXPECT_EQ(alert->message(), "请输入至少5个字");
            EXPECT_EQ(alert->buttonTitles(), QStringList{"确定"});
            ASSERT_TRUE(pressAlertButton("确定"));
            EXPECT_EQ(rating->textView()->toPlainText(), QString::fromUtf8(c.text)) << "text kept";
            EXPECT_EQ(fake.commands("70004").size(), sent);
        }
    }
}

TEST_F(OrderTest, TheScoreIsFiveUntilTheStarsAreTouchedThenTheirWholeCount) {
    fake.answerCmd("70004", Reply::ok());
    auto* rating = openRating("R9");
    ASSERT_TRUE(rating);
    EXPECT_DOUBLE_EQ(rating->starView()->fraction(), 1.0) << "starts full";
    typeInto(rating->textView(), "很满意的一次");
    ASSERT_TRUE(click(rating->submitButton()));
    ASSERT_TRUE(waitForCommand("70004"));
    QJsonObject sent = fake.commands("70004").first().json;
    QStringList keys = sent.keys();
    keys.sort();
    // Compares the whole key list, so an added, missing or respelled key fails. The odd spellings
    // are the ones sent and must stay as they are.
    EXPECT_EQ(keys, (QStringList{"cmd", "memberId", "reViewTxt", "reViewValue", "souceNum", "souceType"}));
    EXPECT_EQ(sent["reViewValue"].toString(), "5");
    EXPECT_EQ(sent["souceType"].toString(), "1");
    EXPECT_EQ(sent["souceNum"].toString(), "R9");
    EXPECT_EQ(sent["memberId"].toString(), "M100");
    ASSERT_TRUE(waitUntil([&] { return top() == details.data(); }));
    // Read without waiting: the toast has to be there already when the form has been popped.
    EXPECT_TRUE(toasts().contains("评论成功"));

    // A second rating of the same rental: three stars by a tap on the third.
    ASSERT_TRUE(click(details->commentButton()));
    rating = qobject_cast<KVRValuationViewController*>(top());
    ASSERT_TRUE(rating);
    StarRatingView* stars = rating->starView();
    // Each star takes a square cell, counted from the left edge. In a view 200 wide and 30 high a
    // cell is 30, so the tap lands at x = 75, inside the third cell (60 to 89), and gives 3/5 =
    // 0.6.
    const int cell = std::min(stars->height(), stars->width() / 5);
    ASSERT_TRUE(click(stars, QPoint(cell * 2 + cell / 2, stars->height() / 2)));
    EXPECT_DOUBLE_EQ(stars->fraction(), 0.6);
    // A drag along the stars ends where it lets go.
    ASSERT_TRUE(drag(stars, QPoint(cell / 2, stars->height() / 2), QPoint(cell * 3 + cell / 2, stars->height() / 2)));
    // The drag starts in the first cell and ends in the middle of the fourth, so 4/5 counts and
    // not the place where it began.
    EXPECT_DOUBLE_EQ(stars->fraction(), 0.8);
    EXPECT_EQ(rating->newScoreStr(), "4");
    // Two pixels into the third star still count as the whole star, so the score sent is "3" and
    // not a fraction or 2.
    ASSERT_TRUE(click(stars, QPoint(cell * 2 + 2, stars->height() / 2)));
    typeInto(rating->textView(), "还可以的车辆");
    ASSERT_TRUE(click(rating->submitButton()));
    ASSERT_TRUE(waitForCommand("70004", 2));
    EXPECT_EQ(fake.commands("70004").last().json["reViewValue"].toString(), "3");
}

// The button is off from the click until the answer. A refusal turns it on again and keeps the
// form and its text, so the member can change the comment and send it again.
TEST_F(OrderTest, SubmitSendsOnceUntilTheAnswerAndARefusalKeepsTheForm) {
    fake.answerCmd("70004", Reply::fail("评价内容含有敏感词").held("refuse"));
    auto* rating = openRating();
    ASSERT_TRUE(rating);
    typeInto(rating->textView(), "这车非常干净");
    ASSERT_TRUE(click(rating->submitButton()));
    // Checked before the command is seen to arrive, so the button has to go off within the click
    // itself.
    EXPECT_FALSE(rating->submitButton()->isEnabled());
    ASSERT_TRUE(waitForCommand("70004"));
    // A heartbeat's answer takes the overlay away: a second click can reach the button.
    heartbeatAnswers();
    ASSERT_TRUE(click(rating->submitButton()));
    processEvents(100);
    // The count is the real check here: the second click reaches the button, yet no further
    // command may follow.
    EXPECT_EQ(fake.commands("70004").size(), 1);
    EXPECT_EQ(fake.release("refuse"), 1);
    ASSERT_TRUE(waitUntil([] { return toasts().contains("评价内容含有敏感词"); }));
    EXPECT_EQ(top(), rating);
    EXPECT_TRUE(rating->submitButton()->isEnabled());
    EXPECT_EQ(rating->textView()->toPlainText(), "这车非常干净");
}

TEST_F(OrderTest, AnAnswerAfterTheFormLeftStillToastsButPopsNothing) {
    fake.answerCmd("70004", Reply::ok().held("late"));
    auto* rating = openRating();
    ASSERT_TRUE(rating);
    typeInto(rating->textView(), "这车非常干净");
    ASSERT_TRUE(click(rating->submitButton()));
    ASSERT_TRUE(waitForCommand("70004"));
    heartbeatAnswers();
    // Leaves the form while its answer is still held, so the answer finds the details on top.
    back();
    ASSERT_EQ(top(), details.data());
    EXPECT_EQ(fake.release("late"), 1);
    ASSERT_TRUE(waitUntil([] { return toasts().contains("评论成功"); }));
    processEvents(100);
    // A pop that did not check which screen is on top would close the details here. The events
    // processed just before give such a pop time to happen.
    EXPECT_EQ(top(), details.data()) << "the details stay";
}

} // namespace
