// The voucher list: what it asks for, the cards it shows, the notice, and answers that
// come late or fail.
#include <gtest/gtest.h>

#include <QImage>
#include <QJsonArray>
#include <algorithm>

#include "Drawn.h"
#include "ServiceTest.h"
#include "platform/ActivityOverlay.h"
#include "platform/NavigationController.h"
#include "platform/RefreshControl.h"
#include "platform/TableView.h"
#include "rental/KVRCouponTableViewCell.h"
#include "rental/KVRCouponViewController.h"

using namespace kvr;
using namespace kvr::test;
using Reply = kvr::test::Answer;

namespace {

// Drives the voucher list screen against a scripted server. Apart from the reused-card test, which
// fills a cell directly, the tests put answers to command 20010 in place, open the screen, wait
// for the overlay to go, and then read the cards, the notice and the model list. An answer has to
// be set before the action that asks for it. The open() and pull() helpers count the 20010
// requests already sent and wait for one more, so they can be called in sequence within a test.
QJsonObject voucher(const QString& id, const QString& type, const QString& amount, const QString& isExpired = "0") {
    return QJsonObject{{"id", id},
                       {"type", type},
                       {"amount", amount},
                       {"leftAmount", "45"},
                       {"dailyLimit", "30"},
                       {"dailyConsume", "0"},
                       {"expirationDate", "2016-06-30"},
                       {"isExpired", isExpired},
                       {"areaName", "南京市"}};
}
// Puts the items under the "list" key of a successful answer. A bare Reply::ok() therefore stands
// for an answer without that key, a case the refill test covers separately.
Reply list(const QJsonArray& items) {
    return Reply::ok(QJsonObject{{"list", items}});
}

class CouponsTest : public ServiceTest {
protected:
    void SetUp() override {
        ServiceTest::SetUp();
        signIn();
    }
    KVRCouponViewController* open() {
        // Counted before the push, because opening the screen sends the request. A count taken
        // afterwards could already include it, and the wait would be for one more that never
        // comes.
        const int sent = int(fake.commands("20010").size());
        nav = new NavigationController(new KVRMyBaseViewController);
        window()->setRootViewController(nav);
        screen = new KVRCouponViewController;
        screen->setTitleLabStr(QStringLiteral("代金代时券"));
        nav->pushViewController(screen, false);
        // EXPECT rather than ASSERT: a gtest ASSERT returns without a value, which does not
        // compile in a function that returns the screen.
        EXPECT_TRUE(waitForCommand("20010", sent + 1));
        return screen;
    }
    // Waits up to two seconds for the overlay to go, then lets pending events run. A timeout is
    // not reported here; it shows only through the checks that follow.
    void settle() {
        waitUntil([] { return !ActivityOverlay::isVisible(); }, 2000);
        processEvents(20);
    }
    // Pulls the list down and lets go: another 20010.
    void pull() {
        const int sent = int(fake.commands("20010").size());
        TableView* t = screen->listView();
        ASSERT_TRUE(drag(t, QPoint(180, 20), QPoint(180, 200)));
        ASSERT_TRUE(waitForCommand("20010", sent + 1));
    }
    // Returns the visible cards from top to bottom. findChildren also yields hidden cells and
    // follows child order rather than screen position, so without the filter and the sort r[0]
    // need not be the first voucher.
    QList<KVRCouponTableViewCell*> rows() {
        QList<KVRCouponTableViewCell*> out;
        for (auto* c : screen->listView()->findChildren<KVRCouponTableViewCell*>())
            if (c->isVisible())
                out << c;
        std::sort(out.begin(), out.end(), [](auto* a, auto* b) { return a->y() < b->y(); });
        return out;
    }
    bool noticeShown() { return screen->lable()->isVisible(); }

    NavigationController* nav = nullptr;
    // Null until open() runs, so pull(), rows() and noticeShown() may only be called after it.
    KVRCouponViewController* screen = nullptr;
};

TEST_F(CouponsTest, AsksForTheWholeListOfTheSessionsMember) {
    fake.answerCmd("20010", list({}));
    open();
    const QJsonObject sent = fake.commands("20010").first().json;
    // Compares the whole object, so an extra key fails as well as a wrong value. The numbers
    // travel as strings.
    EXPECT_EQ(sent, (QJsonObject{{"cmd", "20010"}, {"paging", "2"}, {"type", "0"}, {"memberID", "M100"}}));
    settle();
    pull();
    EXPECT_EQ(fake.commands("20010").last().json, sent);
}

TEST_F(CouponsTest, NoticeShowsUnderTheRefreshingHeaderBeforeTheFirstAnswer) {
    // The held answer stays back until release("first"), which leaves time to look at the screen
    // between request and answer.
    fake.queueCmd("20010", list({voucher("1", "1", "60")}).held("first"));
    open();
    EXPECT_TRUE(screen->header()->isRefreshing());
    EXPECT_TRUE(noticeShown());
    EXPECT_EQ(screen->lable()->text(), "没有可用的代金代时劵！");
    EXPECT_GE(screen->lable()->y(), RefreshHeader::Height) << "under the header, not behind it";
    fake.release("first");
    settle();
    EXPECT_FALSE(screen->header()->isRefreshing());
    EXPECT_FALSE(noticeShown());
    EXPECT_EQ(rows().size(), 1);
}

TEST_F(CouponsTest, CardsShowEachVoucherKind) {
    QJsonObject time = voucher("1", "1", "60");
    QJsonObject cashZero = voucher("2", "0", "20");
    // Must come out as "12.50" with its trailing zero, which a round trip through a number would
    // lose.
    cashZero["leftAmount"] = "12.50";
    cashZero["dailyLimit"] = "10";
    // Type 2 is shown like type 0, as a cash voucher in 元; of the three, only type 1 counts in
    // minutes. It keeps the default 45 left and 30 a day.
    QJsonObject cashTwo = voucher("3", "2", "5", "1");
    fake.answerCmd("20010", list({time, cashZero, cashTwo}));
    open();
    settle();
    const QList<KVRCouponTableViewCell*> r = rows();
    ASSERT_EQ(r.size(), 3);
    struct Case {
        const char* title;
        const char* amount;
        const char* unit;
        const char* left;
        const char* limit;
        bool expired;
    } cases[] = {
        {"代时券", "60", "分钟", "剩余：45 分钟", "每日限 30 分钟", false},
        {"代金券", "20", "元", "剩余：12.50 元", "每日限 10 元", false},
        {"代金券", "5", "元", "剩余：45 元", "每日限 30 元", true},
    };
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        const Case& c = cases[i];
        auto text = [&](const char* name) { return byName<QLabel>(name, r[i])->text(); };
        EXPECT_EQ(text("titleLabel"), c.title);
        EXPECT_EQ(text("amountLabel"), c.amount);
        EXPECT_EQ(text("unitLabel"), c.unit);
        EXPECT_EQ(text("leftLabel"), c.left);
        EXPECT_EQ(text("limitLabel"), c.limit);
        EXPECT_EQ(text("dateLabel"), "有效期至：2016-06-30");
        // isVisibleTo() asks whether the label would show if its card did, so the result does not
        // depend on the window's state.
        EXPECT_EQ(byName<QLabel>("expiredLabel", r[i])->isVisibleTo(r[i]), c.expired);
        EXPECT_EQ(r[i]->cardColor(), c.expired ? QColor(232, 232, 232) : QColor(Qt::white));
        EXPECT_EQ(byName<QLabel>("unitLabel", r[i])->width(), QString(c.unit) == "分钟" ? 30 : 18);
    }
    // Rows of 100, and 115 for the last.
    EXPECT_EQ(r[1]->y() - r[0]->y(), 100);
    EXPECT_EQ(r[2]->y() - r[1]->y(), 100);
    EXPECT_EQ(r[2]->height(), 115);
}

TEST_F(CouponsTest, CardsLieOnGreyAndTheirFiguresKeepEveryDigit) {
    QJsonObject big = voucher("1", "1", "1000000000");
    big["leftAmount"] = "999999999.99";
    big["dailyLimit"] = "1000000000";
    big["expirationDate"] = "2016-06-30 23:59:59 以及很长很长很长很长很长的说明";
    // A copy with the same long figures, turned into an expired cash voucher, so both kinds are
    // tried at full width.
    QJsonObject bigExpired = big;
    bigExpired["id"] = "2";
    bigExpired["type"] = "0";
    bigExpired["isExpired"] = "1";
    fake.answerCmd("20010", list({voucher("3", "0", "5"), big, bigExpired}));
    open();
    settle();
    const QList<KVRCouponTableViewCell*> r = rows();
    ASSERT_EQ(r.size(), 3);
    const QColor grey(244, 244, 244);
    for (KVRCouponTableViewCell* cell : r) {
        SCOPED_TRACE(cell->model()->_id().toStdString());
        const QImage image = cell->grab().toImage();
        // Left edge, right edge and the strip above the card.
        for (const QPoint at : {QPoint(3, 50), QPoint(cell->width() - 3, 50), QPoint(cell->width() / 2, 5)})
            EXPECT_EQ(image.pixelColor(at), grey) << "around the card " << at.x() << "," << at.y();
        // At y 95 in a row 100 high the card still covers the point, while y 5 is grey: the gap
        // between cards lies above each card.
        EXPECT_EQ(image.pixelColor(cell->width() / 2, 15 + 80), cell->cardColor()) << "the card itself";
        QList<QLabel*> shown;
        for (QLabel* l : cell->findChildren<QLabel*>())
            if (l->isVisibleTo(cell)) {
                EXPECT_EQ(unfit(l), "") << l->objectName().toStdString();
                EXPECT_TRUE(insideParent(l)) << l->objectName().toStdString();
                shown << l;
            }
        // What is left sits 2 pt into the title, a time voucher's 60-pt face value 2 pt into the last line.
        const auto overlapByDesign = [](QLabel* a, QLabel* b) {
            const QStringList pair{a->objectName(), b->objectName()};
            return (pair.contains("titleLabel") && pair.contains("leftLabel"))
                   || (pair.contains("amountLabel") && (pair.contains("dateLabel") || pair.contains("limitLabel")));
        };
        // Takes each pair once. geometry() is relative to the parent, so the comparison relies on
        // the labels sharing one.
        for (qsizetype i = 0; i < shown.size(); ++i)
            for (qsizetype j = i + 1; j < shown.size(); ++j)
                EXPECT_FALSE(!overlapByDesign(shown[i], shown[j])
                             && shown[i]->geometry().intersects(shown[j]->geometry()))
                    << shown[i]->objectName().toStdString() << " / " << shown[j]->objectName().toStdString();
    }
    auto text = [&](int row, const char* name) { return byName<QLabel>(name, r[row])->text(); };
    EXPECT_EQ(text(1, "amountLabel"), "1000000000");
    EXPECT_EQ(text(1, "leftLabel"), "剩余：999999999.99 分钟");
    EXPECT_EQ(text(2, "limitLabel"), "每日限 1000000000 元");
    // The date text may be cut with an ellipsis; the figures above must stay whole.
    EXPECT_TRUE(text(2, "dateLabel").endsWith(QChar(0x2026)));
}

TEST_F(CouponsTest, AReusedCardFollowsItsNewVoucher) {
    KVRCouponTableViewCell cell(QStringLiteral("c"));
    cell.resize(375, 100);
    // The first voucher is an expired time voucher, the second a valid cash one, so colour,
    // expired mark, title, unit and unit width all have to change back.
    cell.setModel(std::make_shared<KVRCouponModel>(voucher("1", "1", "120", "1").toVariantMap()));
    cell.setModel(std::make_shared<KVRCouponModel>(voucher("2", "0", "8", "0").toVariantMap()));
    EXPECT_EQ(cell.cardColor(), QColor(Qt::white));
    EXPECT_FALSE(byName<QLabel>("expiredLabel", &cell)->isVisibleTo(&cell));
    EXPECT_EQ(byName<QLabel>("titleLabel", &cell)->text(), "代金券");
    EXPECT_EQ(byName<QLabel>("unitLabel", &cell)->text(), "元");
    EXPECT_EQ(byName<QLabel>("unitLabel", &cell)->width(), 18);
    EXPECT_EQ(byName<QLabel>("amountLabel", &cell)->height(), 50);
    EXPECT_EQ(cell.model()->_id(), "2");
}

TEST_F(CouponsTest, RefillsEmptyAnswersAndFailures) {
    struct Step {
        const char* name;
        Reply answer;
        int rows;
        bool notice;
        QStringList toasts;
    };
    // Order matters, as each step starts from the rows the previous one left: the failure expects
    // 2 because "two" loaded 2. In the mixed list only vouchers 4 and 6 count; voucher 5 sits
    // inside a nested array and is not unpacked.
    const QList<Step> steps = {
        {"two", list({voucher("1", "1", "60"), voucher("2", "0", "20")}), 2, false, {}},
        {"failure keeps rows", Reply::fail("系统繁忙"), 2, false, {"系统繁忙"}},
        {"empty after full", list({}), 0, true, {}},
        {"one", list({voucher("3", "1", "30")}), 1, false, {}},
        {"no list key", Reply::ok(), 0, true, {}},
        // elements that are no vouchers show no blank cards
        {"vouchers among other elements",
         list({1, voucher("4", "1", "30"), QJsonValue(), "x", QJsonArray{voucher("5", "0", "5")}, true,
               voucher("6", "0", "8")}),
         2,
         false,
         {}},
        {"no voucher among them", list({QJsonValue(), "x", QJsonArray{}}), 0, true, {}},
    };
    fake.queueCmd("20010", steps.first().answer);
    open();
    for (int i = 0; i < steps.size(); ++i) {
        const Step& s = steps[i];
        SCOPED_TRACE(s.name);
        if (i > 0) {
            settle();
            fake.queueCmd("20010", s.answer);
            // Cleared after the previous step has settled and before the pull, so toasts() holds
            // this step's messages alone.
            clearToasts();
            pull();
        }
        settle();
        EXPECT_FALSE(screen->header()->isRefreshing());
        EXPECT_EQ(int(screen->dataList().size()), s.rows);
        // Checked apart from dataList(), since cards could stay visible after the data is gone.
        EXPECT_EQ(rows().size(), s.rows);
        EXPECT_EQ(noticeShown(), s.notice);
        EXPECT_EQ(toasts(), s.toasts);
    }
}

TEST_F(CouponsTest, ASupersededAnswerIsDropped) {
    // Answers are handed out in queue order: the opening request gets the held "old", the refresh
    // gets the two new vouchers.
    fake.queueCmd("20010", list({voucher("old", "1", "60")}).held("old"));
    fake.queueCmd("20010", list({voucher("new1", "0", "5"), voucher("new2", "0", "6")}));
    open();
    // The first request is still out: a second one (as a pull would) supersedes it.
    screen->refreshAction();
    ASSERT_TRUE(waitForCommand("20010", 2));
    settle();
    ASSERT_EQ(screen->dataList().size(), 2);
    fake.release("old");
    // Gives the late answer time to arrive. Without this the checks would pass before it could do
    // anything; if it were applied, the list would shrink to the single "old".
    processEvents(200);
    ASSERT_EQ(screen->dataList().size(), 2);
    EXPECT_EQ(screen->dataList().first()->_id(), "new1");
}

} // namespace
