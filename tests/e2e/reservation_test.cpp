// A car reserved from the map home's list and its car page, then cancelled in
// "我的预约": the server holds the reservation, then no longer does.
#include "OwnServer.h"

#include "map/KVRCarDetailsViewController.h"
#include "map/KVRMainViewController.h"
#include "rental/KVRAppointmentCell.h"
#include "rental/KVRAppointmentViewController.h"

using namespace kvr;
using namespace kvr::test;

TEST_F(OwnServerTest, ACarReservedOnItsPageIsHeldByTheServerUntilCancelledInMyReservations) {
    logIn();
    const int held = int(member()->reservations.size());

    // The map home loads once it knows where the member is; its list shows the cars.
    auto* home = qobject_cast<KVRMainViewController*>(tab(0)->topViewController());
    ASSERT_TRUE(home);
    LocationService::injectFix({GeoCoord{32.066, 118.784}, std::nullopt, Clock::now()});
    auto* cars = byName<TableView>("carListView", home);
    ASSERT_TRUE(waitUntil([&] { return cars->numberOfRows(0) > 0; }, kServerWaitMs)) << "no cars listed";
    settle();
    ASSERT_TRUE(click(byName<QWidget>("leftBut", home)));
    processEvents(50);

    // The first idle car the list shows.
    QString vin, plate;
    TableViewCell* row = nullptr;
    for (const server::FleetCar& c : server.fleet().cars()) {
        if (c.record.value("state").toString() != "0" || !plainPlate(c.record.value("numberPlate").toString()))
            continue;
        if ((row = rowShowing(cars, 0, c.record.value("numberPlate").toString()))) {
            vin = c.record.value("vin").toString();
            plate = c.record.value("numberPlate").toString();
            break;
        }
    }
    ASSERT_TRUE(row) << "the list shows no idle car";
    ASSERT_TRUE(click(row));
    auto* page = waitForTop<KVRCarDetailsViewController>();
    ASSERT_TRUE(page) << "the car page did not open";
    EXPECT_TRUE(showsText(page, plate));

    // "预约此车", confirmed.
    ASSERT_TRUE(click(byName<QWidget>("yuyueBut", page)));
    answerAlert("此次预约车成功后将为您保留30分钟！");
    ASSERT_TRUE(waitUntil([] { return topAlert() && topAlert()->message() == "预约车辆成功！"; }, kServerWaitMs));
    settle();
    const QList<QJsonObject> mine = withValue(member()->reservations, "vin", vin);
    ASSERT_EQ(mine.size(), 1) << "the server holds the reservation";
    EXPECT_EQ(member()->reservations.size(), held + 1);
    EXPECT_EQ(server::valueText(mine.first().value("type")), "0");
    EXPECT_EQ(carState(vin), "2") << "reserved in the fleet";
    const QString id = server::valueText(mine.first().value("id"));

    // "进入预约" opens "我的预约", which lists it from the server.
    answerAlert("预约车辆成功！", "进入预约");
    auto* list = waitForTop<KVRAppointmentViewController>();
    ASSERT_TRUE(list) << "the reservation list did not open";
    EXPECT_EQ(list->titleLabStr(), "我的预约");
    auto* reserved = qobject_cast<KVRAppointmentCell*>(rowShowing(list->appointmentView(), 0, plate));
    ASSERT_TRUE(reserved) << "the reservation is not listed";

    // "取消预约" on its row.
    ASSERT_TRUE(click(reserved->cancelBut()));
    ASSERT_TRUE(waitForToast("取消预约成功"));
    settle();
    EXPECT_TRUE(withValue(member()->reservations, "vin", vin).isEmpty())
        << "the server still holds " << id.toStdString();
    EXPECT_EQ(member()->reservations.size(), held) << "the member's other reservations stay";
    EXPECT_EQ(carState(vin), "0") << "idle again in the fleet";
    EXPECT_FALSE(rowShowing(list->appointmentView(), 0, plate)) << "the row is gone";
}
