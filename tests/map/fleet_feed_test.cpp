// The map home's feed alone, without its screen: the chain from a fix to the
// member record to the pages of both lists, against the fake service and
// scripted fixes.
#include "MainViewFixture.h"

#include <QSignalSpy>

#include "map/FleetFeed.h"

using namespace kvr;
using namespace kvr::test;

namespace {

using List = FleetFeed::List;

class FleetFeedTest : public MainViewTest {
public:
    void SetUp() override {
        MainViewTest::SetUp();
        feed = std::make_unique<FleetFeed>();
        answered = std::make_unique<QSignalSpy>(feed.get(), &FleetFeed::listAnswered);
        stopped = std::make_unique<QSignalSpy>(feed.get(), &FleetFeed::stopped);
    }
    void TearDown() override {
        answered.reset();
        stopped.reset();
        feed.reset();
        MainViewTest::TearDown();
    }

    // The last listAnswered of a list: changed, no more data.
    std::pair<bool, bool> lastAnswer(List list) const {
        for (qsizetype i = answered->size() - 1; i >= 0; --i)
            if (answered->at(i).at(0).value<List>() == list)
                return {answered->at(i).at(1).toBool(), answered->at(i).at(2).toBool()};
        ADD_FAILURE() << "no answer";
        return {};
    }
    QStringList vins() const {
        QStringList out;
        for (const auto& c : feed->cars())
            out << c->vin();
        return out;
    }
    QStringList commandOrder() const {
        QStringList out;
        for (const auto& r : fake.requests())
            out << r.cmd;
        return out;
    }

    std::unique_ptr<FleetFeed> feed;
    std::unique_ptr<QSignalSpy> answered, stopped;
};

TEST_F(FleetFeedTest, OneFixLoadsTheMemberThenTheFirstPagesAndEachTriggerItsPage) {
    QSignalSpy located(feed.get(), &FleetFeed::located);
    feed->begin();
    processEvents(100);
    EXPECT_EQ(fake.count(), 0) << "nothing before a fix";
    fix();
    ASSERT_TRUE(waitUntil([&] { return feed->cars().size() == 10 && feed->stations().size() == 3; }));
    ASSERT_EQ(located.size(), 1);
    EXPECT_TRUE(located.first().at(1).toBool()) << "the first fix";
    EXPECT_EQ(commandOrder().first(), "10005");
    EXPECT_EQ(sorted(commandOrder().mid(1)), (QStringList{"40007", "40010"}));
    EXPECT_EQ(feed->cardType(), "0");
    EXPECT_EQ(fake.commands("40007").first().json.value("state").toString(), "0") << "the ordinary card: idle cars";
    EXPECT_EQ(lastAnswer(List::Cars), std::make_pair(true, false));

    // A load-more of the cars: a new fix, the member again, the next car page
    // and the station list's first page, which is all it shows.
    fake.clearRequests();
    feed->reload(List::Cars, true);
    settle("40010", 1);
    ASSERT_TRUE(waitUntil([&] { return feed->cars().size() == 20; }));
    EXPECT_EQ(located.size(), 2);
    EXPECT_FALSE(located.last().at(1).toBool());
    EXPECT_EQ(pages(fake.commands("40007")), QStringList{"2"});
    EXPECT_EQ(pages(fake.commands("40010")), QStringList{"1"});
    EXPECT_EQ(feed->page(List::Cars), 2);
    EXPECT_EQ(vins().at(10), "P2-0");

    // Stations past their last page: nothing changes, the list has no more, and
    // the station list at page 2 is no longer refreshed with the cars.
    feed->reload(List::Stations, true);
    settle("40010", 2);
    ASSERT_TRUE(waitUntil([&] { return feed->stations().size() == 6; }));
    stationPages = 2;
    feed->reload(List::Stations, true);
    settle("40010", 3);
    EXPECT_EQ(lastAnswer(List::Stations), std::make_pair(false, true));
    EXPECT_EQ(feed->page(List::Stations), 2);
    EXPECT_EQ(feed->stations().size(), 6);
    const int stationRequests = fake.commands("40010").size();
    feed->reload(List::Cars, false);
    settle("40007", 2);
    ASSERT_TRUE(waitUntil([&] { return feed->cars().size() == 10; }));
    EXPECT_EQ(fake.commands("40010").size(), stationRequests);
}

TEST_F(FleetFeedTest, TheChainStopsOnceWithoutAFixOrAMemberRecordAndOnlyWhileListening) {
    // A fix once delivered is handed to every later start: the cases without
    // one come first.
    const struct {
        const char* what;
        std::optional<Reply> member;
        std::function<void()> breakChain;
        QStringList toasts;
    } cases[] = {
        {"no fix within the time",
         std::nullopt,
         [] { advance(FleetFeed::NoFixMs); },
         {"无法获取您的位置，请检查定位服务"}},
        {"the source fails",
         std::nullopt,
         [] { LocationService::injectFailure("denied"); },
         {"无法获取您的位置，请检查定位服务"}},
        {"the member record fails", Reply::fail("会员不存在"), [] { fix(); }, {"会员不存在"}},
        {"no member record", Reply::ok(QJsonObject{{"member", "x"}}), [] {}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        feed = std::make_unique<FleetFeed>();
        stopped = std::make_unique<QSignalSpy>(feed.get(), &FleetFeed::stopped);
        fake.clearRequests();
        clearToasts();
        if (c.member)
            fake.queueCmd("10005", *c.member);
        feed->begin();
        if (QString(c.what) == "the member record fails") {
            // Covered, the feed neither stops for want of a fix nor loads on one.
            feed->disappear();
            advance(FleetFeed::NoFixMs);
            fix();
            processEvents(150);
            EXPECT_EQ(stopped->size(), 0);
            EXPECT_EQ(fake.count(), 0);
            feed->appear();
        }
        processEvents(50);
        c.breakChain();
        if (c.member)
            settle("10005", 1);
        processEvents(100);
        EXPECT_EQ(stopped->size(), 1);
        EXPECT_EQ(toasts(), c.toasts);
        EXPECT_TRUE(fake.commands("40007").isEmpty());
        EXPECT_TRUE(fake.commands("40010").isEmpty());
        advance(FleetFeed::NoFixMs);
        processEvents(50);
        EXPECT_EQ(stopped->size(), 1) << "a chain stops once";
    }
}

TEST_F(FleetFeedTest, ALaterRequestOfAListSupersedesTheEarlierWhoseAnswerChangesNothing) {
    feed->begin();
    fix();
    ASSERT_TRUE(waitUntil([&] { return feed->cars().size() == 10; }));
    fake.queueCmd("40007", listReply({carJson("LATE")}).held("page2"));
    feed->reload(List::Cars, true);
    ASSERT_TRUE(waitUntil([&] { return fake.heldCount("page2") == 1; }));
    feed->reload(List::Cars, false);
    settle("40007", 3);
    const qsizetype answers = answered->size();
    fake.release("page2");
    processEvents(300);
    EXPECT_EQ(vins().size(), 10);
    EXPECT_FALSE(vins().contains("LATE"));
    EXPECT_EQ(answered->size(), answers) << "the superseded answer is not announced";
    EXPECT_EQ(feed->page(List::Cars), 1);
}

// A member who reaches the end of the list again before the next page came
// asks for the same page: it loads once and its rows land once, whether the
// member record answers before the later trigger or after it.
TEST_F(FleetFeedTest, RepeatedLoadMoresBeforeTheAnswerLoadTheNextPageOnce) {
    for (const bool memberAnswersLate : {false, true}) {
        SCOPED_TRACE(memberAnswersLate ? "member record answered after the last trigger" : "answered at once");
        feed = std::make_unique<FleetFeed>();
        fake.answerCmd("10005", memberReply("0"));
        feed->begin();
        fix();
        ASSERT_TRUE(waitUntil([&] { return feed->cars().size() == 10; }));
        fake.clearRequests();
        if (memberAnswersLate)
            fake.answerCmd("10005", memberReply("0").held("member"));
        feed->reload(List::Cars, true);
        feed->reload(List::Cars, true);
        processEvents(50);
        feed->reload(List::Cars, true);
        if (memberAnswersLate) {
            ASSERT_TRUE(waitUntil([&] { return fake.heldCount("member") >= 2; }));
            processEvents(100);
            fake.answerCmd("10005", memberReply("0"));
            fake.release("member");
        }
        ASSERT_TRUE(waitUntil([&] { return feed->cars().size() >= 20; }));
        processEvents(500);
        EXPECT_EQ(pages(fake.commands("40007")), QStringList{"2"});
        EXPECT_EQ(feed->cars().size(), 20);
        EXPECT_EQ(vins().mid(10, 1), QStringList{"P2-0"});
        EXPECT_EQ(feed->page(List::Cars), 2);
    }
}

// A feed deleted with answers on their way touches nothing; failures are still told.
TEST_F(FleetFeedTest, AnswersAfterTheFeedIsGoneOnlyToastTheirFailures) {
    const struct {
        const char* held;
        Reply reply;
        QStringList toasts;
    } cases[] = {
        {"10005", memberReply("0"), {}},
        {"10005", Reply::fail("查询失败"), {"查询失败"}},
        {"40007", listReply({carJson("Z")}), {}},
        {"40007", Reply::fail("车辆查询失败"), {"车辆查询失败"}},
        {"40010", Reply::fail("站点查询失败"), {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(QString("%1 %2").arg(c.held, c.toasts.join("")).toStdString());
        feed = std::make_unique<FleetFeed>();
        fake.clearRequests();
        clearToasts();
        fake.queueCmd(c.held, Reply(c.reply).held("h"));
        feed->begin();
        fix();
        ASSERT_TRUE(waitUntil([&] { return fake.heldCount("h") == 1; }));
        processEvents(150);
        const int sent = fake.count();
        feed.reset();
        fake.release("h");
        processEvents(300);
        EXPECT_EQ(fake.count(), sent) << "nothing follows";
        EXPECT_EQ(toasts(), c.toasts);
    }
}

} // namespace
