// The message list: deleting in the edit mode and by a row's delete, opening
// and marking read, and the unread count and badge that follow.
#include <gtest/gtest.h>

#include "MeTab.h"
#include "member/KVRMessageListTableViewCell.h"
#include "member/KVRMsgDetailsViewController.h"
#include "platform/Application.h"
#include "platform/Images.h"
#include "platform/Widgets.h"

using namespace kvr;
using namespace kvr::test;
using Reply = kvr::test::Answer;

namespace {

// Reaches the message list through the Me tab, as a user would, so the tests can also check what a
// change does to the list that the tab holds.
class MessagesTest : public MeTabTest {
protected:
    // The unread count and the badge are set by hand after the tab has loaded, because its loads
    // do not change them. The default of 2 matches the unread messages m1 and m3 in
    // threeMessages(); a test with other messages passes its own number.
    KVRMessageListViewController* open(const QJsonArray& messages = threeMessages(), int unreadCount = 2) {
        answerLoads(messages);
        openMeTab();
        app->session()->setUnreadCount(unreadCount);
        Application::shared()->setApplicationIconBadgeNumber(unreadCount);
        list = openMessages();
        EXPECT_TRUE(list);
        return list;
    }
    TableView* table() { return list->listView(); }
    KVRMessageListTableViewCell* row(int r) {
        // The cast is unchecked, so the row must be one that the table really has.
        return static_cast<KVRMessageListTableViewCell*>(table()->cellForRow({0, r}));
    }
    bool tapRow(int r) { return click(row(r), QPoint(150, 34)); }
    bool dotShown(int r) { return row(r)->unRead()->isVisibleTo(row(r)); }
    bool tapRightBtn() { return click(list->rightBtn()); }
    // The ids of one request are a single text joined by commas, such as "m3,m1,m2". The index
    // picks the request, not the id within it.
    QString deletedIds(int i = 0) { return fake.commands("70002").value(i).json["messageId"].toString(); }
    int badge() { return Application::shared()->applicationIconBadgeNumber(); }
    // A failed assertion in here ends only this helper, and the calling test goes on.
    void returnToList() {
        back();
        ASSERT_EQ(top(), list.data());
    }

    // Does not own the screen and turns null when the screen is destroyed, so it does not dangle
    // after going back to the Me tab.
    QPointer<KVRMessageListViewController> list;
};

} // namespace

// The rows are tapped in the order 2, 0, 1, which must give "m3,m1,m2". Sorting by row or by id
// would give "m1,m2,m3".
TEST_F(MessagesTest, ChosenRowsAreSentInChoiceOrderAndTheButtonTurnsBackAtOnce) {
    open({message("m1", "0"), message("m2", "0"), message("m3", "0")});
    // Holding the reply separates what the confirming tap does at once from what the server's
    // answer brings.
    fake.answerCmd("70002", Reply::ok().held("delete"));
    ASSERT_TRUE(tapRightBtn());
    EXPECT_EQ(list->rightBtn()->title(), "确定");
    EXPECT_TRUE(table()->isEditing());
    for (int r : {2, 0, 1})
        ASSERT_TRUE(tapRow(r));
    ASSERT_TRUE(tapRightBtn());
    ASSERT_TRUE(waitForCommand("70002"));
    EXPECT_EQ(deletedIds(), "m3,m1,m2");
    const RecordedRequest r = fake.commands("70002").first();
    EXPECT_EQ(r.json["memberId"].toString(), "M100");
    EXPECT_EQ(list->rightBtn()->title(), "删除") << "before the answer";
    EXPECT_FALSE(table()->isEditing());
    EXPECT_TRUE(list->selectedDic().isEmpty());
    // A row tapped twice is no longer chosen.
    fake.release("delete");
    settle();
    // The second edit taps rows 0, 1 and 0 again, which leaves row 1 chosen. Something is still
    // selected, so the confirming tap sends a request and raises no alert.
    ASSERT_TRUE(tapRightBtn());
    ASSERT_TRUE(tapRow(0));
    ASSERT_TRUE(tapRow(1));
    ASSERT_TRUE(tapRow(0));
    ASSERT_TRUE(tapRightBtn());
    ASSERT_TRUE(waitForCommand("70002", 2));
    EXPECT_TRUE(AlertView::visibleAlerts().isEmpty()) << "a second edit after a delete asks nothing";
}

// Confirming an empty choice raises an alert instead of a request. One button keeps the edit mode
// for a new choice and the other leaves it.
TEST_F(MessagesTest, ConfirmingWithNothingChosenAsksAndEachButtonDoesItsOwnThing) {
    open();
    struct Case {
        const char* button;
        bool editingAfter;
    } cases[] = {{"重新选择", true}, {"取消", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.button);
        // The order of the cases matters: "重新选择" leaves the table in the edit mode, so the second
        // round skips this tap. Tapping here again would already confirm.
        if (!table()->isEditing())
            ASSERT_TRUE(tapRightBtn());
        ASSERT_TRUE(tapRightBtn());
        AlertView* alert = topAlert();
        ASSERT_TRUE(alert);
        EXPECT_EQ(alert->title(), "提示");
        EXPECT_EQ(alert->message(), "未选中任何消息!");
        EXPECT_EQ(alert->buttonTitles(), (QStringList{"取消", "重新选择"}));
        ASSERT_TRUE(pressAlertButton(c.button));
        EXPECT_EQ(table()->isEditing(), c.editingAfter);
        EXPECT_EQ(list->rightBtn()->title(), c.editingAfter ? "确定" : "删除");
    }
    EXPECT_TRUE(fake.commands("70002").isEmpty());
}

// With two unread among the three deleted, 5 becomes 3. A count of 1 would become -1 and has to
// stop at 0.
TEST_F(MessagesTest, DeletingLowersTheCountByTheUnreadOnesBeforeTheReloadAndNeverBelowZero) {
    struct Case {
        const char* name;
        int countBefore;
        int countAfter;
    } cases[] = {{"two unread among three", 5, 3}, {"the floor", 1, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (!list) {
            open(threeMessages(), c.countBefore);
        } else {
            // Back on the Me tab, which loads the three again, and into a new list.
            fake.answerCmd("70001", listAnswer(threeMessages()));
            // Counted before going back, since the return itself sends the load that is waited
            // for.
            const int loads = fake.commands("70001").size();
            back();
            ASSERT_TRUE(waitForCommand("70001", loads + 1));
            settle();
            // The round before left its own result in the count, so the starting value is set
            // again before the list is opened.
            app->session()->setUnreadCount(c.countBefore);
            list = openMessages();
            ASSERT_TRUE(list);
        }
        fake.answerCmd("70002", Reply::ok());
        // The reload is held so that the count can be read between the delete's answer and the new
        // list. It replaces the three messages scripted for this round's opening.
        fake.answerCmd("70001", listAnswer({}).held("reload"));
        const int reloads = fake.commands("70001").size();
        if (!table()->isEditing())
            ASSERT_TRUE(tapRightBtn());
        for (int r : {0, 1, 2})
            ASSERT_TRUE(tapRow(r));
        ASSERT_TRUE(tapRightBtn());
        ASSERT_TRUE(waitForCommand("70001", reloads + 1));
        EXPECT_EQ(app->newMessageCount(), c.countAfter);
        EXPECT_EQ(badge(), c.countAfter) << "set before the reload answers";
        // The deleted rows are still shown while the count has already dropped, so the count
        // cannot have been worked out from the reloaded list.
        EXPECT_EQ(table()->numberOfRows(0), 3);
        fake.release("reload");
        settle();
        EXPECT_EQ(table()->numberOfRows(0), 0);
        EXPECT_EQ(me->messageList()->size(), 0) << "the Me tab's own list";
    }
}

// A refused delete leaves the messages and the count alone, but the choice is not restored for
// another attempt.
TEST_F(MessagesTest, AFailedDeleteToastsKeepsTheCountAndForgetsTheChoice) {
    open();
    fake.answerCmd("70002", Reply::fail("删除失败"));
    ASSERT_TRUE(tapRightBtn());
    ASSERT_TRUE(tapRow(0));
    ASSERT_TRUE(tapRightBtn());
    ASSERT_TRUE(waitForCommand("70002"));
    settle();
    EXPECT_EQ(toasts(), QStringList{"删除失败"});
    EXPECT_EQ(app->newMessageCount(), 2);
    EXPECT_EQ(table()->numberOfRows(0), 3);
    // The first tap enters the edit mode and the second confirms at once. If the failed choice
    // were still kept, this would send a second request instead of raising the alert.
    ASSERT_TRUE(tapRightBtn());
    ASSERT_TRUE(tapRightBtn());
    EXPECT_TRUE(topAlert()) << "nothing is chosen any more";
    EXPECT_EQ(fake.commands("70002").size(), 1);
}

// A reload replaces the records while an edit is in progress. Chosen records have to be matched
// with the new list by their id, as the row numbers no longer fit.
TEST_F(MessagesTest, ARefillDropsChosenRecordsThatAreGone) {
    open({message("m1", "0"), message("m2", "0"), message("m3", "0")});
    fake.answerCmd("70002", Reply::ok().held("swipe"));
    // The reload has neither m1 nor m2, moves m3 from row 2 to row 0 and adds m9, which was never
    // chosen.
    fake.answerCmd("70001", listAnswer({message("m3", "0"), message("m9", "0")}));
    // A row's delete of m1 is under way while m2 and m3 are chosen.
    const QPoint p = row(0)->mapTo(table(), QPoint(200, 34));
    ASSERT_TRUE(drag(table(), p, p - QPoint(120, 0)));
    ASSERT_TRUE(click(byName<QWidget>("deleteButton", table())));
    heartbeatAnswers();
    ASSERT_TRUE(tapRightBtn());
    ASSERT_TRUE(tapRow(1));
    ASSERT_TRUE(tapRow(2));
    fake.release("swipe");
    ASSERT_TRUE(waitForCommand("70001", 2));
    settle();
    // Of the chosen m2 and m3 only m3 is in the new list, so one record remains. Keeping m2 would
    // send the id of a message that is no longer shown.
    ASSERT_EQ(list->selectedDic().size(), 1);
    EXPECT_EQ(list->selectedDic().first()->I_D(), "m3");
    EXPECT_TRUE(table()->isRowChecked({0, 0})) << "the mark moved with its record";
    ASSERT_TRUE(tapRightBtn());
    ASSERT_TRUE(waitForCommand("70002", 2));
    EXPECT_EQ(deletedIds(0), "m1");
    EXPECT_EQ(deletedIds(1), "m3");
}

// Both ways of revealing a row's delete button are tried, the drag on row 1 and the right-click on
// row 2. Neither needs the edit mode, and only the button itself sends the request.
TEST_F(MessagesTest, ARowsDeleteSendsThatMessageAlone) {
    open();
    fake.answerCmd("70002", Reply::ok());
    struct Case {
        const char* gesture;
        int row;
        const char* id;
    } cases[] = {{"leftward drag", 1, "m2"}, {"right-click", 2, "m3"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.gesture);
        const int before = fake.commands("70002").size();
        const QPoint p = row(c.row)->mapTo(table(), QPoint(200, 34));
        if (c.row == 1)
            ASSERT_TRUE(drag(table(), p, p - QPoint(120, 0)));
        else
            ASSERT_TRUE(rightClick(table(), p));
        EXPECT_EQ(table()->numberOfRows(0), 3) << "revealing sends nothing";
        ASSERT_TRUE(click(byName<QWidget>("deleteButton", table())));
        ASSERT_TRUE(waitForCommand("70002", before + 1));
        // The number of earlier requests is also the index of the new one, so this reads the
        // request that the current round sent.
        EXPECT_EQ(deletedIds(before), c.id);
        // Lets the reload finish before the next gesture. The fake goes on answering with the same
        // three messages, so row 2 is still m3 in the second round.
        settle();
    }
    EXPECT_EQ(app->newMessageCount(), 1) << "m3 was unread, m2 read";
}

// The message is opened three times: before the mark is sent, while it is on its way and after the
// server has agreed. Only the first opening may send a request.
TEST_F(MessagesTest, OpeningAnUnreadMessageMarksItOnceAndItsDotFollowsTheRecord) {
    open();
    fake.answerCmd("70005", Reply::ok().held("read"));
    ASSERT_TRUE(dotShown(0));
    ASSERT_TRUE(tapRow(0));
    auto* details = qobject_cast<KVRMsgDetailsViewController*>(top());
    ASSERT_TRUE(details);
    EXPECT_EQ(details->titleLabStr(), "消息详情");
    EXPECT_EQ(details->msgModel()->I_D(), "m1");
    ASSERT_TRUE(waitForCommand("70005"));
    EXPECT_EQ(fake.commands("70005").first().json["messageId"].toString(), "m1");
    EXPECT_EQ(fake.commands("70005").first().json["memberId"].toString(), "M100");
    heartbeatAnswers();
    returnToList();
    ASSERT_TRUE(tapRow(0)); // a quick second opening while the mark is on its way
    returnToList();
    // Events get 100 ms before the count is taken, so that a wrongly sent second request would
    // have time to arrive and be seen.
    processEvents(100);
    EXPECT_EQ(fake.commands("70005").size(), 1);
    EXPECT_TRUE(dotShown(0)) << "still unread until the server agrees";
    fake.release("read");
    settle();
    EXPECT_FALSE(dotShown(0));
    // The Me tab's record changes along with the row, and with it the unread count goes from 2 to
    // 1.
    EXPECT_EQ(me->messageList()->at(0)->isRead(), "0");
    EXPECT_EQ(app->newMessageCount(), 1);
    EXPECT_EQ(badge(), 1);
    ASSERT_TRUE(tapRow(0));
    returnToList();
    processEvents(100);
    EXPECT_EQ(fake.commands("70005").size(), 1) << "a read message is opened without a request";
    EXPECT_EQ(app->newMessageCount(), 1);
}

// Delete and read mark both lower the count for an unread message, and here both concern m1. The
// delete's answer comes first and takes 2 to 1, after which the mark's answer must find nothing
// left to count.
TEST_F(MessagesTest, AMessageDeletedWhileItsReadMarkIsOnItsWayLowersTheCountOnce) {
    open();
    fake.answerCmd("70005", Reply::ok().held("read"));
    fake.answerCmd("70002", Reply::ok());
    ASSERT_TRUE(tapRow(0));
    ASSERT_TRUE(waitForCommand("70005"));
    heartbeatAnswers(); // its answer takes the overlay the held mark keeps
    returnToList();
    const QPoint p = row(0)->mapTo(table(), QPoint(200, 34));
    ASSERT_TRUE(rightClick(table(), p));
    ASSERT_TRUE(click(byName<QWidget>("deleteButton", table())));
    ASSERT_TRUE(waitForCommand("70002"));
    settle();
    EXPECT_EQ(app->newMessageCount(), 1) << "the delete counted m1";
    fake.release("read");
    settle();
    // The remaining 1 stands for m3, which is still unread. Counting m1 twice would give 0.
    EXPECT_EQ(app->newMessageCount(), 1) << "the late read mark must not count m1 again";
    EXPECT_EQ(badge(), 1);
}

TEST_F(MessagesTest, AFailedReadMarkKeepsTheDotAndTriesAgainNextTime) {
    open();
    // The queued failure serves the first request only. After that the standing answer below
    // applies, so the second opening succeeds.
    fake.queueCmd("70005", Reply::fail("忙"));
    fake.answerCmd("70005", Reply::ok());
    ASSERT_TRUE(tapRow(2));
    returnToList();
    ASSERT_TRUE(waitForCommand("70005"));
    settle();
    EXPECT_TRUE(dotShown(2));
    EXPECT_EQ(app->newMessageCount(), 2);
    // A failed delete shows a toast, but the user never asked for the read mark, so its failure
    // shows only in the dot that stays.
    EXPECT_TRUE(toasts().isEmpty()) << "silent";
    ASSERT_TRUE(tapRow(2));
    returnToList();
    ASSERT_TRUE(waitForCommand("70005", 2));
    settle();
    EXPECT_FALSE(dotShown(2));
    EXPECT_EQ(app->newMessageCount(), 1);
}

// Besides "0", an empty text, a null and the unknown value "2" count as read. A test for "not 0"
// instead of "is 1" would light four dots instead of one.
TEST_F(MessagesTest, OnlyIsReadOneIsUnread) {
    open({message("a", "1"), message("b", "0"), message("c", ""), message("d", nullptr), message("e", "2")}, 1);
    fake.answerCmd("70005", Reply::ok());
    const bool dots[] = {true, false, false, false, false};
    for (int r = 0; r < 5; ++r)
        EXPECT_EQ(dotShown(r), dots[r]) << r;
    // Row 0 is left out because opening the one unread message would rightly send a mark and spoil
    // the check for no requests.
    for (int r = 1; r < 5; ++r) {
        ASSERT_TRUE(tapRow(r));
        returnToList();
    }
    processEvents(100);
    EXPECT_TRUE(fake.commands("70005").isEmpty()) << "read ones are never marked";
    // isHidden() asks for the dot's own state, which stays meaningful while the message list
    // covers the tab.
    EXPECT_FALSE(byName<QWidget>("unRead", me)->isHidden()) << "the Me tab's dot: one unread";
}

// The server's text contains tags and an ampersand that must appear as they are, both in the row
// and on the details screen. The labels' plain text format keeps Qt from rendering the tags.
TEST_F(MessagesTest, RowsShowServerTextAsTypedAndTheTimeToTheMinute) {
    QJsonObject markup = message("x", "0", "<b>活动</b>");
    markup.insert("content", "<a href=\"u\">点此</a> & 报名");
    QJsonObject shortTime = message("y", "0");
    // This date has 10 characters, fewer than the 16 of a time to the minute, and has to be shown
    // unchanged.
    shortTime.insert("createTime", "2016-05-01");
    open({markup, shortTime}, 0);
    EXPECT_EQ(byName<QLabel>("titleLable", row(0))->text(), "<b>活动</b>");
    EXPECT_EQ(byName<QLabel>("detailLable", row(0))->text(), "<a href=\"u\">点此</a> & 报名");
    EXPECT_EQ(byName<QLabel>("detailLable", row(0))->textFormat(), Qt::PlainText);
    EXPECT_EQ(byName<QLabel>("timeLable", row(0))->text(), "2026-12-16 18:42");
    EXPECT_EQ(byName<QLabel>("timeLable", row(1))->text(), "2016-05-01");
    ASSERT_TRUE(tapRow(0));
    auto* details = qobject_cast<KVRMsgDetailsViewController*>(top());
    ASSERT_TRUE(details);
    EXPECT_EQ(byName<QLabel>("titleLable", details)->text(), "<b>活动</b>");
    EXPECT_EQ(byName<QLabel>("detailLable", details)->textFormat(), Qt::PlainText);
    EXPECT_EQ(byName<QLabel>("timeLable", details)->text(), "2026-12-16 18:42");
}

// Each case says whether its content must be shortened. Text can be too long by wrapping, by its
// own line breaks or by one word of 24 * 12 = 288 letters that offers no place to break.
TEST_F(MessagesTest, RowsShowTheirPictureAndAtMostTwoLinesOfContent) {
    const QString longText =
        QString("充电站将于本周六凌晨进行设备检修，期间暂停服务，给您带来不便敬请谅解。").repeated(4);
    const struct {
        QString content;
        bool cut;
    } cases[] = {
        {"短消息", false},
        {longText, true},
        {"第一行\n第二行\n第三行", true},
        {"第一行\n第二行", false},
        {QString("longwordwithoutanyspaces").repeated(12), true},
    };
    QJsonArray messages;
    for (int i = 0; i < int(std::size(cases)); ++i) {
        QJsonObject m = message(QString::number(i), "1");
        m.insert("content", cases[i].content);
        messages.append(m);
    }
    // All the messages are unread, so the count passed on is the number of cases.
    open(messages, int(std::size(cases)));
    for (int i = 0; i < int(std::size(cases)); ++i) {
        SCOPED_TRACE(i);
        auto* picture = byName<ImageView>("headImageView", row(i));
        EXPECT_EQ(picture->imageName(), "my_list_icon");
        EXPECT_FALSE(Images::named(picture->imageName()).isNull()) << "the picture exists";
        EXPECT_EQ(picture->size(), QSize(30, 30));
        EXPECT_FALSE(Images::named(row(i)->unRead()->imageName()).isNull());
        auto* content = byName<QLabel>("detailLable", row(i));
        const QString shown = content->text();
        // Shortening changes only what the label shows. The complete content must still be
        // available from it, whether it was cut or not.
        EXPECT_EQ(wholeText(content), cases[i].content);
        EXPECT_LE(shown.count('\n'), 1) << shown.toStdString();
        // The character is the ellipsis. It must end a shortened text and must not appear after
        // one that fits, such as the content with exactly two lines.
        EXPECT_EQ(shown.endsWith(QChar(0x2026)), cases[i].cut) << shown.toStdString();
        if (!cases[i].cut)
            EXPECT_EQ(shown, cases[i].content);
        // As the label wraps it, the text takes two lines at most and fits the label's height.
        const QRect needed = content->fontMetrics().boundingRect(content->contentsRect(), Qt::TextWordWrap, shown);
        // Counting line breaks is not enough, since a line can wrap. The text is therefore
        // measured with the label's own font and width, and the height it needs is compared with
        // the label's height and with two lines.
        EXPECT_LE(needed.height(), content->height()) << shown.toStdString();
        EXPECT_LE(needed.height(), 2 * content->fontMetrics().lineSpacing());
    }
}

TEST_F(MessagesTest, AnEmptyListSaysSoAndHidesTheEditButtonUntilMessagesCome) {
    open({}, 0);
    EXPECT_TRUE(byName<QLabel>("lable", list)->isVisibleTo(list));
    EXPECT_EQ(byName<QLabel>("lable", list)->text(), "没有消息");
    EXPECT_FALSE(list->rightBtn()->isVisibleTo(list));
    // Refills the Me tab's list directly, without a request, and the open screen has to react by
    // itself. The record is a read one, so it is having a message at all, not an unread one, that
    // brings the button back.
    me->messageList()->refill({std::make_shared<KVRMessageModel>(QVariantMap{{"id", "z"}, {"isRead", "0"}})});
    EXPECT_FALSE(byName<QLabel>("lable", list)->isVisibleTo(list));
    EXPECT_TRUE(list->rightBtn()->isVisibleTo(list));
}
