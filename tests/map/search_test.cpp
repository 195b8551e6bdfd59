// The search: what each search sends by card type and position, texts on the
// wire, the section headers, answers that arrive late or after the screen
// left, and the pages its rows open.
#include <gtest/gtest.h>

#include "MainViewFixture.h"
#include "map/KVRCarDetailsViewController.h"
#include "map/KVRSearchViewController.h"
#include "map/KVRStationDetailsViewController.h"
#include "map/KVRStationTableViewCell.h"
#include "platform/Widgets.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QLocale>
#include <QTest>
#include <QUrlQuery>

using namespace kvr;
using namespace kvr::test;

namespace {

// Drives the search screen against a fake service that answers both searches, "40007" for cars and
// "40010" for stations. A test calls open, then searchFor, then settle, and only then reads the
// headers, lists or requests, since answers arrive later. Answers given with queueCmd before a
// search take the place of the standing ones set in SetUp.
class SearchTest : public ServiceTest {
public:
    void SetUp() override {
        ServiceTest::SetUp();
        signIn();
        fake.answerCmd("40007", listReply({carJson("C1")}));
        fake.answerCmd("40010", listReply({stationJson("S1")}));
    }

    // Builds a new navigation stack and screen on each call, so a loop can start every round
    // afresh. The card type and position are set before the push, ahead of any event the screen
    // handles.
    void open(const QString& cardType = "0", std::optional<GeoCoord> at = kHere) {
        auto* nav = new NavigationController(new KVRMyBaseViewController);
        window()->setRootViewController(nav);
        screen = new KVRSearchViewController;
        screen->setTitleLabStr("搜索车辆");
        screen->setCardType(cardType);
        // Without a position the setter is not called at all, which is the screen's state before a
        // first fix.
        if (at)
            screen->setUserLoc(LocationFix{*at, std::nullopt, Clock::now()});
        nav->pushViewController(screen, false);
        processEvents();
    }

    QLineEdit* field() { return byName<QLineEdit>("searchBar", screen); }
    TableView* table() { return screen->carListView(); }

    // Types the text and presses the keyboard's search key.
    void searchFor(const QString& text) {
        // The spinner of an earlier request covers the field, so it must be gone before typing. A
        // failed ASSERT here ends only this helper; the test itself goes on.
        ASSERT_TRUE(waitUntil([] { return !ActivityOverlay::isVisible(); }));
        setText(field(), text);
        QTest::keyClick(field(), Qt::Key_Return);
    }
    // Waits until each command was sent that often in all and its answers were handled.
    void settle(int cars, int stations) {
        ASSERT_TRUE(waitForCommand("40007", cars));
        // Pass 0 when no position is set: no station search is sent then, and waiting for one
        // would fail. Both counts run from the last clearRequests, so a second search settles with
        // 2 and not 1.
        if (stations > 0)
            ASSERT_TRUE(waitForCommand("40010", stations));
        ASSERT_TRUE(waitForAnswers());
    }

    QString header(int section) {
        // A missing header gives a readable text instead of a null pointer, so the comparison
        // fails with a clear message.
        auto* h = byName<QWidget>(QString("sectionHeader%1").arg(section), table());
        return h ? byName<QLabel>("headerLabel", h)->text() : QString("(no header)");
    }
    QStringList vins() const {
        // Keeps the order of the list, so the comparisons check the order of the rows as well as
        // their content.
        QStringList out;
        for (const auto& c : screen->carList())
            out << c->vin();
        return out;
    }
    QStringList stationIds() const {
        QStringList out;
        for (const auto& s : screen->stationList())
            out << s->I_D();
        return out;
    }

    // A QPointer turns null when the screen is destroyed, which is how a test can tell that a
    // popped screen is gone.
    QPointer<KVRSearchViewController> screen;
};

TEST_F(SearchTest, KeysFollowTheCardTypeAndThePositionInAnyLocale) {
    const QLocale before;
    // A comma-decimal locale must not reach the positions on the wire.
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    // Seven decimals make the rounding to six visible: 118.7849876 goes out as "118.784988" and
    // 32.0661234 as "32.066123".
    const GeoCoord at{32.0661234, 118.7849876};
    for (const QString cardType : {"", "0", "1", "2"}) {
        for (const bool fixed : {true, false}) {
            SCOPED_TRACE(QString("card '%1' %2").arg(cardType, fixed ? "with a fix" : "without a fix").toStdString());
            // Clears the previous round's requests, so that first() and the counts below speak of
            // this round alone.
            fake.clearRequests();
            open(cardType, fixed ? std::optional<GeoCoord>(at) : std::nullopt);
            searchFor("苏A1");
            settle(1, fixed ? 1 : 0);
            const QJsonObject car = fake.commands("40007").first().json;
            // The whole object is compared, so an extra key fails too. Without a fix the car
            // search is still sent, with both coordinates as zero.
            QJsonObject expected{{"cmd", "40007"},
                                 {"paging", "2"},
                                 {"numberPlate", "苏A1"},
                                 {"lng", fixed ? "118.784988" : "0.000000"},
                                 {"lat", fixed ? "32.066123" : "0.000000"}};
            // Card types "" and "0" ask with state "0"; for "1" and "2" the key must be absent
            // altogether, not empty.
            if (cardType.isEmpty() || cardType == "0")
                expected.insert("state", "0");
            EXPECT_EQ(car, expected);
            if (fixed) {
                ASSERT_EQ(fake.commands("40010").size(), 1);
                EXPECT_EQ(fake.commands("40010").first().json, (QJsonObject{{"cmd", "40010"},
                                                                            {"paging", "2"},
                                                                            {"lng", "118.784988"},
                                                                            {"lat", "32.066123"},
                                                                            {"distance", "5000"},
                                                                            {"name", "苏A1"}}));
            } else {
                EXPECT_TRUE(fake.commands("40010").isEmpty()) << "no station search without a position";
            }
        }
    }
    // The default locale is shared by the whole process, so later tests would otherwise run with
    // the German one.
    QLocale::setDefault(before);
}

TEST_F(SearchTest, TextsTravelByteExact) {
    open();
    const QStringList texts = {
        "", "  ", "\"苏A\" 'B'", "a&b=c+d%20e", "back\\slash\\n", "全角ＡＢＣ１２３（白）", "苏A😀🚗", "<tag>?#x;"};
    // All texts go through one screen without clearing the requests, hence the growing count i + 1
    // and the use of last(). The empty text and the two spaces must be sent as well, untrimmed.
    for (int i = 0; i < texts.size(); ++i) {
        SCOPED_TRACE(texts[i].toStdString());
        searchFor(texts[i]);
        settle(i + 1, i + 1);
        for (const char* cmd : {"40007", "40010"}) {
            const RecordedRequest r = fake.commands(cmd).last();
            // The form field as sent, decoded once, parses to the same text.
            const QJsonObject data = QJsonDocument::fromJson(r.data.toUtf8()).object();
            // Both searches carry the same text but under different keys: numberPlate for cars,
            // name for stations.
            EXPECT_EQ(data.value(QString(cmd) == "40007" ? "numberPlate" : "name").toString(), texts[i]) << cmd;
        }
    }
}

TEST_F(SearchTest, HeadersSayWhatEachSectionHolds) {
    // In "no results" the stations come back as an object without a list, which must read like an
    // empty list. In "no position" a station answer stands ready, yet the header must go on saying
    // that the position is unknown.
    const struct {
        const char* what;
        bool fixed;
        Reply cars, stations;
        QString car, station;
    } cases[] = {
        {"results in both", true, listReply({carJson("C1")}), listReply({stationJson("S1")}), "    车辆", "    充电站"},
        {"no results", true, listReply({}), Reply::ok(QJsonObject()), "    没有车辆结果", "    没有充电站结果"},
        {"no position", false, listReply({carJson("C1")}), listReply({stationJson("S1")}), "    车辆",
         "    位置未知，无法搜索充电站"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        fake.clearRequests();
        fake.answerCmd("40007", c.cars);
        fake.answerCmd("40010", c.stations);
        open("0", c.fixed ? std::optional<GeoCoord>(kHere) : std::nullopt);
        EXPECT_EQ(header(0), "    没有车辆结果") << "before a search";
        EXPECT_EQ(header(1), c.fixed ? "    没有充电站结果" : "    位置未知，无法搜索充电站") << "before a search";
        auto* empty = byName<QLabel>("headerLabel", byName<QWidget>("sectionHeader0", table()));
        EXPECT_EQ(empty->alignment(), Qt::AlignCenter);
        // An empty section's header is set apart by the secondary colour; with results it changes
        // to the primary one, checked after the search.
        EXPECT_EQ(empty->palette().color(QPalette::WindowText), Colors::secondaryText());

        searchFor("苏");
        settle(1, c.fixed ? 1 : 0);
        EXPECT_EQ(header(0), c.car);
        EXPECT_EQ(header(1), c.station);
        auto* carLabel = byName<QLabel>("headerLabel", byName<QWidget>("sectionHeader0", table()));
        EXPECT_EQ(carLabel->palette().color(QPalette::WindowText),
                  screen->carList().isEmpty() ? Colors::secondaryText() : Colors::primaryText());
        EXPECT_EQ(carLabel->width(), table()->viewport()->width());
    }
}

TEST_F(SearchTest, OnlyTheLatestSearchOfEachListCounts) {
    // The spinner covers the field until an answer comes, so a member can
    // search again while one list's answer is still on its way.
    for (const char* slow : {"40007", "40010"}) {
        for (const bool slowFails : {false, true}) {
            SCOPED_TRACE(QString("%1's answer to A comes last and %2")
                             .arg(slow, slowFails ? "fails" : "succeeds")
                             .toStdString());
            fake.clearRequests();
            clearToasts();
            open();
            Reply a = QString(slow) == "40007" ? listReply({carJson("A")}) : listReply({stationJson("A")});
            Reply slowAnswer = slowFails ? Reply::fail("A 失败") : a;
            // Holds only the slow list's answer until release("A"). The other list is answered at
            // once by the standing reply, which makes the second search possible.
            fake.queueCmd(slow, slowAnswer.held("A"));
            searchFor("A");
            settle(1, 1);
            fake.queueCmd("40007", listReply({carJson("B")}));
            fake.queueCmd("40010", listReply({stationJson("B")}));
            searchFor("B");
            settle(2, 2);
            ASSERT_EQ(vins(), QStringList{"B"});
            ASSERT_EQ(stationIds(), QStringList{"B"});
            // The count of 1 confirms that an answer really was held back; otherwise the checks
            // below would pass with nothing arriving.
            EXPECT_EQ(fake.release("A"), 1);
            // Gives the late answer time to be handled. Checked straight after the release, the
            // lists would still show B even if A were about to replace it.
            processEvents(300);
            EXPECT_EQ(vins(), QStringList{"B"});
            EXPECT_EQ(stationIds(), QStringList{"B"});
            // A late failure of a replaced search is dropped as quietly as a late success: no
            // toast.
            EXPECT_TRUE(toasts().isEmpty()) << toasts().join("|").toStdString();
        }
    }
}

// The two lists are independent. The failed car search leaves C1 from the previous text in place,
// while the station answer replaces S1 with S2 and S3.
TEST_F(SearchTest, AFailedCarSearchKeepsItsRowsWhileStationsStillChange) {
    open();
    searchFor("苏");
    settle(1, 1);
    ASSERT_EQ(vins(), QStringList{"C1"});
    fake.queueCmd("40007", Reply::fail("车辆查询失败"));
    fake.queueCmd("40010", listReply({stationJson("S2"), stationJson("S3")}));
    searchFor("站");
    settle(2, 2);
    EXPECT_EQ(vins(), QStringList{"C1"});
    // Asks the table too, since the rows on screen could differ from the screen's list.
    EXPECT_EQ(table()->numberOfRows(0), 1);
    EXPECT_EQ(stationIds(), (QStringList{"S2", "S3"}));
    EXPECT_EQ(toasts(), QStringList{"车辆查询失败"});
}

TEST_F(SearchTest, OfflineCarsShowOnlyForTheStaffCardAndRowsShowDistancesOnlyWithAPosition) {
    // Adds an offline car, state "6", and an entry that is no object. The entry must be skipped
    // without losing the cars beside it.
    fake.answerCmd("40007", listReply({carJson("IDLE"), carJson("OFF", "6"), QJsonValue("junk")}));
    const struct {
        QString cardType;
        bool fixed;
        QStringList vins;
        QString distance;
        QString state;
    } cases[] = {
        {"0", true, {"IDLE"}, "300m", ""},
        {"", false, {"IDLE"}, "", ""},
        {"1", true, {"IDLE", "OFF"}, "300m", "空闲"},
        {"1", false, {"IDLE", "OFF"}, "", "空闲"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(QString("card '%1' fix %2").arg(c.cardType).arg(c.fixed).toStdString());
        fake.clearRequests();
        open(c.cardType, c.fixed ? std::optional<GeoCoord>(kHere) : std::nullopt);
        searchFor("");
        settle(1, c.fixed ? 1 : 0);
        ASSERT_EQ(vins(), c.vins);
        TableViewCell* row = table()->cellForRow({0, 0});
        ASSERT_TRUE(row);
        EXPECT_EQ(byName<QLabel>("distanceLabel", row)->text(), c.distance);
        EXPECT_EQ(byName<QLabel>("titleLabel", row)->text(), "苏AIDLE");
        // Looks at visible texts only, because a row can hold the state's text in a hidden label.
        // An empty state in the cases means that 空闲 must not be seen.
        EXPECT_TRUE(visibleTexts(row).contains("空闲") == !c.state.isEmpty());
        // Without a position no station search was sent, so there is no station row to look at.
        if (c.fixed) {
            TableViewCell* station = table()->cellForRow({1, 0});
            ASSERT_TRUE(station);
            EXPECT_EQ(byName<QLabel>("titleLabel", station)->text(), "站S1");
        }
    }
}

TEST_F(SearchTest, RowsOpenTheCarPageWithTheCardTypeAndTheStationPageWithTheStationAlone) {
    open("1");
    searchFor("苏");
    settle(1, 1);
    auto* nav = screen->navigationController();
    ASSERT_TRUE(click(table()->cellForRow({0, 0})));
    auto* carPage = qobject_cast<KVRCarDetailsViewController*>(nav->topViewController());
    ASSERT_TRUE(carPage);
    // Compares the pointers, so the page must share the list's record and not hold an equal copy.
    EXPECT_EQ(carPage->carModel(), screen->carList().first()) << "the same record";
    EXPECT_EQ(carPage->cardType(), "1");
    EXPECT_TRUE(carPage->hidesBottomBarWhenPushed());
    // Goes back to the search screen, whose station row is tapped next.
    nav->popViewController(false);
    processEvents(50);

    // Taken before the station page opens, so that any car search it sent would raise the count.
    const int carSearches = fake.commands("40007").size();
    ASSERT_TRUE(waitUntil([] { return !ActivityOverlay::isVisible(); }));
    ASSERT_TRUE(click(table()->cellForRow({1, 0})));
    auto* stationPage = qobject_cast<KVRStationDetailsViewController*>(nav->topViewController());
    ASSERT_TRUE(stationPage);
    EXPECT_EQ(stationPage->stationModel(), screen->stationList().first());
    EXPECT_TRUE(stationPage->cardType().isEmpty());
    EXPECT_TRUE(stationPage->carList().isEmpty());
    EXPECT_TRUE(stationPage->hidesBottomBarWhenPushed());
    // Leaves time for a request to go out; an immediate count could miss one that the page sends a
    // moment later.
    processEvents(150);
    EXPECT_EQ(fake.commands("40007").size(), carSearches) << "no cars are asked for the station";
}

TEST_F(SearchTest, AnswersAfterThePopChangeNothingButFailuresAreStillToasted) {
    for (const bool fails : {false, true}) {
        SCOPED_TRACE(fails ? "failures" : "successes");
        fake.clearRequests();
        clearToasts();
        open();
        // Both answers are held under the same name, so a single release lets them go together and
        // returns 2.
        fake.queueCmd("40007", (fails ? Reply::fail("车辆查询失败") : listReply({carJson("A")})).held("late"));
        fake.queueCmd("40010", (fails ? Reply::fail("站点查询失败") : listReply({stationJson("A")})).held("late"));
        searchFor("A");
        // Waits only until the commands are sent, not for answers as settle does, because both
        // answers are being held.
        ASSERT_TRUE(waitForCommand("40007", 1));
        ASSERT_TRUE(waitForCommand("40010", 1));
        // The screen is popped while both searches are still unanswered, so their handlers run
        // after it has been destroyed.
        screen->navigationController()->popViewController(false);
        processEvents(50);
        ASSERT_FALSE(screen) << "the popped screen is gone";
        EXPECT_EQ(fake.release("late"), 2);
        ASSERT_TRUE(waitForAnswers());
        processEvents(100);
        QStringList shown = toasts();
        shown.sort(); // the two answers may come in either order
        // sort() goes by character code, and 站 (U+7AD9) comes before 车 (U+8F66), which gives the
        // expected order. Late successes must show nothing.
        EXPECT_EQ(shown, fails ? QStringList({"站点查询失败", "车辆查询失败"}) : QStringList());
    }
}

// The map home hands over its fix and card type, and no fix before the first.
class SearchFromMapTest : public MainViewTest {};

TEST_F(SearchFromMapTest, TheMenuHandsOverThePositionAndTheCardType) {
    // The "1" in the member's answer is the card type that the search screen is expected to
    // receive at the end.
    fake.answerCmd("10005", memberReply("1"));
    build();
    // Opens the search as a member does, through the map's menu. The menu text must match exactly,
    // with its six leading spaces.
    auto open = [this] {
        ASSERT_TRUE(waitUntil([] { return !ActivityOverlay::isVisible(); }));
        ASSERT_TRUE(click(button("addBut")));
        ASSERT_TRUE(click(byText("      搜索", screen)));
    };
    open();
    auto* search = qobject_cast<KVRSearchViewController*>(nav->topViewController());
    ASSERT_TRUE(search);
    // The map has not been given a position yet, so the search must get none rather than a zero
    // coordinate.
    EXPECT_FALSE(search->userLoc().has_value()) << "no fix yet";
    nav->popViewController(false);
    processEvents(50);

    // Brings in the first fix, so opening the menu again must now hand over a position.
    firstLoad();
    open();
    // Looked up again because the menu opens a new search page, and the earlier one was popped.
    search = qobject_cast<KVRSearchViewController*>(nav->topViewController());
    ASSERT_TRUE(search);
    ASSERT_TRUE(search->userLoc().has_value());
    EXPECT_EQ(search->userLoc()->coord.lat, kHere.lat);
    EXPECT_EQ(search->userLoc()->coord.lng, kHere.lng);
    EXPECT_EQ(search->cardType(), "1");
}

} // namespace
