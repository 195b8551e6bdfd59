// "我的消息": an unread message opened, one deleted by its row's "删除" and two
// chosen in the edit mode: the server's read flags and list after each step,
// and the unread count the client shows beside the server's.
#include "OwnServer.h"

#include "app/core/KVRBaseViewController.h"
#include "member/KVRMessageListViewController.h"
#include "member/KVRMsgDetailsViewController.h"
#include "platform/Application.h"

using namespace kvr;
using namespace kvr::test;

namespace {

class MessagesFlowTest : public OwnServerTest {
protected:
    // The server's message of that id; an empty object when it has none.
    QJsonObject message(const QString& id) {
        const QList<QJsonObject> found = withValue(member()->messages, "id", id);
        return found.isEmpty() ? QJsonObject() : found.first();
    }
    QString title(const QString& id) { return message(id).value("title").toString(); }
    // The server's unread ones ("1"), oldest last as it lists them.
    QStringList unreadIds() {
        QStringList out;
        for (const QJsonObject& m : withValue(member()->messages, "isRead", "1"))
            out << server::valueText(m.value("id"));
        return out;
    }
    QStringList readIds() {
        QStringList out;
        for (const QJsonObject& m : withValue(member()->messages, "isRead", "0"))
            out << server::valueText(m.value("id"));
        return out;
    }
    TableViewCell* row(const QString& id) { return rowShowing(list->listView(), 0, title(id)); }
    static int badge() { return Application::shared()->applicationIconBadgeNumber(); }

    QPointer<KVRMessageListViewController> list;
};

} // namespace

TEST_F(MessagesFlowTest, MessagesReadAndDeletedOnTheScreensAreReadAndGoneOnTheServer) {
    logIn();
    // A heartbeat tells the client how many are unread.
    advance(30000);
    settle();
    ASSERT_GE(unreadIds().size(), 2) << "the sample member has unread messages";
    ASSERT_GE(readIds().size(), 2);
    EXPECT_EQ(badge(), member()->unreadMsgCount());
    const int before = int(member()->messages.size());

    tab(3);
    ASSERT_TRUE(click(byName<QWidget>("myMessageButton")));
    list = waitForTop<KVRMessageListViewController>();
    ASSERT_TRUE(list) << "the message list did not open";
    EXPECT_EQ(list->listView()->numberOfRows(0), before);

    // An unread message opened is read on the server.
    const QString opened = unreadIds().first();
    TableViewCell* r = row(opened);
    ASSERT_TRUE(r) << "message " << opened.toStdString() << " is not listed";
    ASSERT_TRUE(click(r, QPoint(150, 34)));
    auto* details = waitForTop<KVRMsgDetailsViewController>();
    ASSERT_TRUE(details) << "the message did not open";
    EXPECT_EQ(server::valueText(message(opened).value("isRead")), "0") << "still unread on the server";
    EXPECT_EQ(badge(), member()->unreadMsgCount());
    ASSERT_TRUE(click(details->naviBackButton()));
    ASSERT_EQ(waitForTop<KVRMessageListViewController>(), list.data());

    // Another unread one deleted by its row's "删除" (a right-click shows it).
    const QString swiped = unreadIds().first();
    r = row(swiped);
    ASSERT_TRUE(r);
    ASSERT_TRUE(rightClick(list->listView(), r->mapTo(list->listView(), QPoint(200, 34))));
    ASSERT_TRUE(click(byName<QWidget>("deleteButton", list->listView())));
    settle();
    EXPECT_TRUE(message(swiped).isEmpty()) << "still on the server";
    EXPECT_EQ(member()->messages.size(), before - 1);
    EXPECT_EQ(badge(), member()->unreadMsgCount());

    // Two read ones chosen in the edit mode and confirmed; the one opened stays.
    QStringList chosen = readIds();
    chosen.removeAll(opened);
    chosen = chosen.mid(0, 2);
    ASSERT_EQ(chosen.size(), 2);
    ASSERT_TRUE(click(list->rightBtn()));
    for (const QString& id : chosen) {
        r = row(id);
        ASSERT_TRUE(r) << id.toStdString();
        ASSERT_TRUE(click(r, QPoint(150, 34)));
    }
    ASSERT_TRUE(click(list->rightBtn()));
    settle();
    for (const QString& id : chosen)
        EXPECT_TRUE(message(id).isEmpty()) << id.toStdString() << " still on the server";
    EXPECT_EQ(member()->messages.size(), before - 3);
    EXPECT_EQ(message(opened).value("isRead").toString(), "0") << "the one opened stays, read";

    // What the list shows is what the server holds.
    EXPECT_EQ(list->listView()->numberOfRows(0), member()->messages.size());
    for (const QJsonValue& m : std::as_const(member()->messages))
        EXPECT_TRUE(row(server::valueText(m.toObject().value("id"))))
            << "not listed: " << m.toObject().value("id").toString().toStdString();
    EXPECT_EQ(badge(), member()->unreadMsgCount());
}
