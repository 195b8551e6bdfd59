// The four places that open the route map, against the fake service: the car
// page's pick-up row and its "导航找车", the station page's position row and
// a reserved car's "导    航" in the reservation list. Each hands over its
// mode, destination and reservation; a destination that does not read as a
// position is refused with a toast and nothing is pushed.
#include <gtest/gtest.h>

#include <QJsonArray>

#include "ServiceTest.h"
#include "app/core/KVRBaseViewController.h"
#include "map/KVRCarDetailsViewController.h"
#include "map/KVRMapViewController.h"
#include "map/KVRStationDetailsViewController.h"
#include "platform/ActivityOverlay.h"
#include "platform/Clock.h"
#include "platform/LocationService.h"
#include "platform/NavigationController.h"
#include "platform/Speech.h"
#include "platform/TableView.h"
#include "platform/Widgets.h"
#include "rental/KVRAppointmentCell.h"
#include "rental/KVRAppointmentViewController.h"

using namespace kvr;
using namespace kvr::test;
using Reply = kvr::test::Answer;

namespace {

// The order matters when reading a failure: the refusal test prints the opener as a number, so
// "opener 2" is StationRow.
enum class Opener { PickUpRow, CarGuidance, StationRow, ReservedCarRow };

// The times fix the countdown the map must show: from currentTime 10:10:00 to endTime 10:30:00 is
// 20 minutes, the 1200 seconds expected for the reserved-car row. The position is passed as text
// so that unreadable ones can be sent as well.
QJsonObject reservation(const QString& lat, const QString& lng) {
    return {{"id", "77"},
            {"type", "0"},
            {"vin", "VIN-1"},
            {"numberPlate", "苏A·D1"},
            {"lat", lat},
            {"lng", lng},
            {"startTime", "2026-12-17 10:00:00"},
            {"endTime", "2026-12-17 10:30:00"},
            {"currentTime", "2026-12-17 10:10:00"}};
}

// Runs one opener at a time through openVia(), which leaves its traces in three members: `nav`,
// whose top shows whether a map was pushed, `from`, the page that was tapped, and `spoken`, the
// prompts heard since the last clear.
class RouteMapOpenersTest : public ServiceTest {
protected:
    void SetUp() override {
        ServiceTest::SetUp();
        signIn();
        // With scripted fixes, no position arrives by itself. The member's last fix is the one set
        // on the next line, and its latitude 32.05 is what the map must take as its start.
        LocationService::useScriptedFixes();
        app->bmkUserLocation = LocationFix{{32.05, 118.77}, std::nullopt, Clock::now()};
        // Answers that do not depend on the destination are set once. Command 60001 carries the
        // position, so openVia() sets it anew for each case.
        fake.answerCmd("40009", Reply::ok(QJsonObject{{"pickUpTime", "15"}}));
        fake.answerCmd("70003", Reply::ok(QJsonObject{{"avgReViewValue", "0"}, {"list", QJsonArray()}}));
        fake.answerCmd("50001", Reply::ok(QJsonObject{{"id", "77"}}, "预约成功"));
        // Speech::instance() is shared and outlives the test. Using `ctx` as the receiver ends the
        // connection along with the fixture; otherwise a later prompt would write into a destroyed
        // list.
        QObject::connect(Speech::instance(), &Speech::started, &ctx, [this](const QString& t) { spoken << t; });
    }

    // Opens the screen of `opener` for a destination at lat, lng and taps its control.
    void openVia(Opener opener, const QString& lat, const QString& lng) {
        spoken.clear();
        // A new stack for every call, so pages and maps left from an earlier case cannot be taken
        // for the result of this one.
        nav = new NavigationController(new KVRMyBaseViewController);
        window()->setRootViewController(nav);
        // Serves two openers: the reservation list shows this record, and the car page asks for it
        // after booking, before it opens guidance.
        fake.answerCmd("60001", Reply::ok(QJsonObject{{"list", QJsonArray{reservation(lat, lng)}}}));
        switch (opener) {
        case Opener::PickUpRow:
        case Opener::CarGuidance: {
            // The car record takes its position from baiduLat and baiduLng, while stations and
            // reservations use lat and lng. The unreadable positions have to go into the right
            // pair to be tested at all.
            auto* page = new KVRCarDetailsViewController;
            page->setCarModel(std::make_shared<KVRCarModel>(QVariantMap{
                {"vin", "VIN-1"}, {"state", "0"}, {"numberPlate", "苏A·D1"}, {"baiduLat", lat}, {"baiduLng", lng}}));
            nav->pushViewController(page, false);
            idle();
            from = page;
            // The pick-up row opens the map with one tap. Guidance needs a booking first: the
            // button, "确定" in the first alert, then "导航找车" in the alert with tag 102.
            if (opener == Opener::PickUpRow) {
                tap(byName<Button>("locationBut", page));
                break;
            }
            tap(byName<Button>("yuyueBut", page));
            ASSERT_TRUE(pressAlertButton("确定"));
            // Waits for this tag and not just for any alert, since the confirmation alert comes
            // first and has no "导航找车" to press.
            ASSERT_TRUE(waitUntil([] { return topAlert() && topAlert()->tag() == 102; }));
            // Drops what the booking itself said and showed, so the test sees only the prompts and
            // toasts that follow the press on "导航找车".
            spoken.clear();
            clearToasts();
            ASSERT_TRUE(pressAlertButton("导航找车"));
            ASSERT_TRUE(waitForCommand("60001"));
            // The command having been sent is not enough: the map is pushed, or refused, once the
            // reservation has been answered.
            EXPECT_TRUE(waitForAnswers());
            break;
        }
        case Opener::StationRow: {
            auto* page = new KVRStationDetailsViewController;
            page->setStationModel(std::make_shared<KVRStationModel>(
                QVariantMap{{"id", "101"}, {"name", "中心站"}, {"idleNum", "0"}, {"lat", lat}, {"lng", lng}}));
            nav->pushViewController(page, false);
            idle();
            from = page;
            tap(byName<Button>("locationBut", page));
            break;
        }
        case Opener::ReservedCarRow: {
            auto* list = new KVRAppointmentViewController;
            list->setTitleLabStr("我的预约");
            nav->pushViewController(list, false);
            ASSERT_TRUE(waitForCommand("60001"));
            // Waits for the record to be in the list, not just for the command, because the row is
            // fetched below and exists only after the answer.
            ASSERT_TRUE(waitUntil([&] { return list->appointmentCarList()->size() == 1; }));
            idle();
            from = list;
            spoken.clear();
            auto* row = qobject_cast<KVRAppointmentCell*>(list->appointmentView()->cellForRow({0, 0}));
            // The cast gives null for a missing row or another kind of cell. This ASSERT leaves
            // openVia() only, not the calling test, so the tests check the outcome again for
            // themselves.
            ASSERT_TRUE(row);
            tap(row->navBut());
            break;
        }
        }
        processEvents();
    }
    // Lets a page finish loading before it is tapped. Toasts are cleared last, after the pending
    // events, so those from loading are not counted as the tap's.
    void idle() {
        EXPECT_TRUE(waitUntil([] { return !ActivityOverlay::isVisible(); }));
        processEvents(10);
        clearToasts();
    }
    // A failed ASSERT returns from this helper alone. The failure is recorded, but the caller goes
    // on.
    static void tap(QWidget* w) {
        ASSERT_TRUE(w);
        ASSERT_TRUE(click(w));
    }
    // Null when the top page is not a route map, which is why the tests assert it before reading
    // anything from it.
    KVRMapViewController* shownMap() { return qobject_cast<KVRMapViewController*>(nav->topViewController()); }

    QPointer<NavigationController> nav;
    QPointer<ViewController> from;
    QObject ctx;
    QStringList spoken;
};

} // namespace

TEST_F(RouteMapOpenersTest, EachOpenerHandsOverItsModeDestinationAndReservation) {
    // Guidance goes with walking to a reserved car, and driving only with the station. Both
    // guidance rows carry a reservation, yet only the reserved-car row starts with time remaining;
    // from the car page it is 0.
    const struct {
        const char* name;
        Opener opener;
        QString title;
        bool guidance, drive, record;
        int remaining;
        QStringList spoken;
    } cases[] = {
        {"pick-up row", Opener::PickUpRow, "车辆位置", false, false, false, 0, {}},
        {"car guidance", Opener::CarGuidance, "步行导航", true, false, true, 0, {"预约成功，欢迎使用澜途达电动车！"}},
        {"station row", Opener::StationRow, "充电站位置", false, true, false, 0, {}},
        {"reserved-car row", Opener::ReservedCarRow, "步行导航", true, false, true, 1200, {"进入步行导航！"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        openVia(c.opener, "32.0617", "118.7798");
        KVRMapViewController* map = shownMap();
        ASSERT_TRUE(map);
        EXPECT_EQ(map->titleLabStr(), c.title);
        EXPECT_EQ(map->isUpdateUserLoc(), c.guidance);
        EXPECT_EQ(map->isDrive(), c.drive);
        EXPECT_DOUBLE_EQ(map->endPoint().lat, 32.0617);
        EXPECT_DOUBLE_EQ(map->endPoint().lng, 118.7798);
        // Guards the reads of the optional start on the next lines.
        ASSERT_TRUE(map->startPoint());
        EXPECT_DOUBLE_EQ(map->startPoint()->lat, 32.05) << "the member's last fix";
        // Without a reservation the model is null and an empty text stands in for its id, so one
        // comparison covers both cases.
        EXPECT_EQ(map->appointmentModel() ? map->appointmentModel()->I_D() : QString(), c.record ? "77" : "");
        EXPECT_EQ(map->remaining(), c.remaining);
        EXPECT_EQ(map->card() != nullptr, c.guidance);
        EXPECT_EQ(spoken, c.spoken);
        EXPECT_TRUE(toasts().isEmpty());
    }
}

TEST_F(RouteMapOpenersTest, ADestinationThatIsNoPositionIsRefusedWithAToast) {
    // Each row fails in its own way: latitude missing, longitude missing, words for a number, a
    // number with a trailing letter, and 132.5, which reads as a number but lies beyond the 90
    // degrees a latitude can have.
    const struct {
        QString lat, lng;
    } positions[] = {
        {"", "118.7798"}, {"32.0617", ""}, {"北纬32度", "118.7798"}, {"32.0617", "118.7798x"}, {"132.5", "118.7798"}};
    for (Opener opener : {Opener::PickUpRow, Opener::CarGuidance, Opener::StationRow, Opener::ReservedCarRow}) {
        for (const auto& p : positions) {
            SCOPED_TRACE(QString("opener %1 at %2,%3").arg(int(opener)).arg(p.lat, p.lng).toStdString());
            openVia(opener, p.lat, p.lng);
            // The tapped page itself must still be on top, which also rules out that some other
            // page was opened or the current one closed.
            EXPECT_EQ(nav->topViewController(), from.data()) << "nothing pushed";
            // Comparing the whole list demands exactly one toast, so a second refusal message
            // would fail.
            EXPECT_EQ(toasts(), QStringList{"目的地位置不明，无法规划路线"});
            // A refused opener must not welcome the member or announce navigation first, so the
            // position has to be checked before anything is spoken.
            EXPECT_TRUE(spoken.isEmpty()) << spoken.join(",").toStdString();
        }
    }
}

TEST_F(RouteMapOpenersTest, WithoutAFixTheMapStillOpensAndWaitsForOne) {
    // Takes back the fix that SetUp() provided, and has to come before the page opens the map.
    app->bmkUserLocation.reset();
    openVia(Opener::PickUpRow, "32.0617", "118.7798");
    KVRMapViewController* map = shownMap();
    ASSERT_TRUE(map);
    EXPECT_FALSE(map->startPoint());
    // A search needs a start, so none may be counted until a fix arrives.
    EXPECT_EQ(map->searchCount(), 0);
}
