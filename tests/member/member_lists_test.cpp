// The member's shared lists on their own: what a load fills (and the split of
// reservations into cars and piles), which answer counts when loads overlap,
// a failure, and a change of session.
#include <gtest/gtest.h>

#include <QSignalSpy>

#include "MeTab.h"
#include "member/MemberLists.h"

using namespace kvr;
using namespace kvr::test;
using Reply = kvr::test::Answer;
using List = MemberLists::List;

namespace {

// Signs in without opening the Me tab, so the loads that reach the fake are the ones a test starts
// itself and their numbers can be checked exactly.
class MemberListsTest : public MeTabTest {
protected:
    void SetUp() override {
        MeTabTest::SetUp();
        signIn();
        lists = MemberLists::shared();
    }
    // Loads `list` and records what its waiter heard.
    void load(List list, QStringList* heard, const QString& tag = QString()) {
        // The tag is copied into the waiter, but `heard` is a pointer, so the caller's list must
        // outlive the load. The answer's type is written with its namespace because both imported
        // namespaces have an Answer.
        lists->load(list, [heard, tag](bool ok, const kvr::Answer& answer) {
            heard->append(tag + (ok ? "ok" : "fail:" + answer.value("msg").toString()));
        });
    }
    // The auto parameter makes this a template, so one helper serves the message, car and pile
    // lists. The ids keep the order of the records.
    QStringList ids(const auto& list) {
        QStringList out;
        for (const auto& r : list->records())
            out << r->I_D();
        return out;
    }

    MemberLists* lists = nullptr;
};

} // namespace

// Three loads fill four lists, since the reservations divide into cars and piles. A reservation
// without a type counts as a car, and an element that is not an object is skipped.
TEST_F(MemberListsTest, ALoadFillsItsListAndReservationsSplitIntoCarsAndPiles) {
    fake.answerCmd("70001", listAnswer({message("m1", "1"), message("m2", "0")}));
    fake.answerCmd("60004", listAnswer({QJsonObject{{"rentNum", "R1"}}}));
    // The server's time is the hold's start: the pile has two minutes left.
    fake.answerCmd("60001", listAnswer({QJsonObject{{"id", "c1"}, {"type", "0"}}, QJsonObject{{"id", "c2"}},
                                        QJsonObject{{"id", "p1"},
                                                    {"type", "1"},
                                                    {"currentTime", "2026-12-17 10:00:00"},
                                                    {"endTime", "2026-12-17 10:02:00"}},
                                        QJsonValue("junk")}));
    QSignalSpy loaded(lists, &MemberLists::loaded);
    QStringList heard;
    for (List l : {List::Messages, List::Reservations, List::Rentals})
        load(l, &heard);
    ASSERT_TRUE(waitUntil([&] { return heard.size() == 3; }));
    EXPECT_EQ(heard, (QStringList{"ok", "ok", "ok"}));
    EXPECT_EQ(loaded.size(), 3);
    for (const char* cmd : {"70001", "60001", "60004"}) {
        SCOPED_TRACE(cmd);
        ASSERT_EQ(fake.commands(cmd).size(), 1);
        EXPECT_EQ(fake.commands(cmd).first().json["memberId"].toString(), "M100");
    }
    EXPECT_EQ(ids(lists->messages()), (QStringList{"m1", "m2"}));
    EXPECT_TRUE(lists->messages()->at(0)->isUnread());
    EXPECT_EQ(ids(lists->cars()), (QStringList{"c1", "c2"}));
    EXPECT_EQ(ids(lists->piles()), QStringList{"p1"});
    // From 10:00:00 to 10:02:00 are 120 seconds, shown as 2 minutes and 0 seconds. Measured
    // against another clock, the fixed dates would not give this text.
    EXPECT_EQ(lists->piles()->at(0)->remainingText(), "剩余时间：2 分钟 0 秒") << "counted from the answer's times";
    ASSERT_EQ(lists->rentals()->size(), 1);
    EXPECT_EQ(lists->rentals()->at(0)->rentNum(), "R1");
}

TEST_F(MemberListsTest, ANewerLoadSupersedesAnOlderAndItsAnswerReachesEveryWaiterOnce) {
    // Watches the list object itself, so the number of refills can be compared with the number of
    // loads: two loads may cause only one refill.
    QSignalSpy refilled(lists->messages().get(), &SharedListSignals::refilled);
    QStringList heard;
    fake.answerCmd("70001", listAnswer({message("old", "0")}).held("old"));
    load(List::Messages, &heard, "first:");
    ASSERT_TRUE(waitForCommand("70001"));
    // The second answer is scripted only after the first request has reached the fake. Otherwise
    // the first load could pick up the "new" reply and the overlap would be lost.
    fake.answerCmd("70001", listAnswer({message("new", "0")}).held("new"));
    load(List::Messages, &heard, "second:");
    ASSERT_TRUE(waitForCommand("70001", 2));
    ASSERT_TRUE(waitForAnswers());
    EXPECT_EQ(fake.release("new"), 1);
    ASSERT_TRUE(waitUntil([&] { return heard.size() == 2; }));
    // The newer answer serves the older load's waiter too, and the waiters run in the order in
    // which they were added. Nobody is left waiting for the superseded answer.
    EXPECT_EQ(heard, (QStringList{"first:ok", "second:ok"}));
    EXPECT_EQ(ids(lists->messages()), QStringList{"new"});
    // The older answer comes last and changes nothing.
    EXPECT_EQ(fake.release("old"), 1);
    ASSERT_TRUE(waitForAnswers());
    EXPECT_EQ(ids(lists->messages()), QStringList{"new"});
    EXPECT_EQ(refilled.size(), 1);
    EXPECT_EQ(heard.size(), 2);
}

// The lists are filled first, so that each failure has a car and a pile to keep. The waiter must
// hear of the failure, and the loaded signal must carry it as well.
TEST_F(MemberListsTest, AFailedLoadKeepsTheListsAndTellsItsWaiter) {
    fake.answerCmd("60001", listAnswer({QJsonObject{{"id", "c1"}}, QJsonObject{{"id", "p1"}, {"type", "1"}}}));
    QStringList heard;
    load(List::Reservations, &heard);
    ASSERT_TRUE(waitUntil([&] { return heard.size() == 1; }));
    struct Case {
        const char* what;
        Reply reply;
        // A null here means that the wording of the failure is left open, and only the "fail:"
        // prefix is checked.
        const char* heard;
    } cases[] = {{"refused", Reply::fail("服务忙"), "fail:服务忙"}, {"server error", Reply::status(500), nullptr}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fake.answerCmd("60001", c.reply);
        // A new spy in each round counts that round's signal alone. Its second argument is the
        // success flag, checked below.
        QSignalSpy loaded(lists, &MemberLists::loaded);
        heard.clear();
        load(List::Reservations, &heard);
        ASSERT_TRUE(waitUntil([&] { return heard.size() == 1; }));
        EXPECT_TRUE(heard.first().startsWith("fail:"));
        if (c.heard)
            EXPECT_EQ(heard.first(), c.heard);
        ASSERT_EQ(loaded.size(), 1);
        EXPECT_FALSE(loaded.first().at(1).toBool());
        EXPECT_EQ(ids(lists->cars()), QStringList{"c1"});
        EXPECT_EQ(ids(lists->piles()), QStringList{"p1"});
    }
}

// One load fills the rentals, and a second one is on its way when the session ends. Both the
// stored cars and the pending answer belong to the old session.
TEST_F(MemberListsTest, ASessionChangeEmptiesTheListsAndDropsTheLoadsOnTheirWay) {
    fake.answerCmd("60004", listAnswer({QJsonObject{{"rentNum", "R1"}}}));
    QStringList heard;
    load(List::Rentals, &heard);
    ASSERT_TRUE(waitUntil([&] { return heard.size() == 1; }));
    fake.answerCmd("60004", listAnswer({QJsonObject{{"rentNum", "R2"}}}).held("late"));
    load(List::Rentals, &heard);
    ASSERT_TRUE(waitForCommand("60004", 2));
    app->session()->endKeepingData();
    EXPECT_TRUE(lists->rentals()->isEmpty()) << "the last member's cars never show to the next";
    // Signing in again before the release matters: the late answer then meets a signed-in member,
    // so it has to be dropped for belonging to the earlier session and not just because nobody is
    // signed in.
    signIn();
    fake.release("late");
    ASSERT_TRUE(waitForAnswers());
    EXPECT_TRUE(lists->rentals()->isEmpty());
    EXPECT_EQ(heard.size(), 1) << "the dropped load's waiter never runs";
    EXPECT_EQ(lists, MemberLists::shared()) << "one object for the run";
}
