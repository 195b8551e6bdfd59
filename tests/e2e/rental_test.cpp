// A car rented by its code shown to the "+" menu's scanner, its doors closed
// by scanning it again and opened from "我的车辆", then returned there: the
// server's rental, doors, fleet and balance after each step.
#include "OwnServer.h"

#include "QrFrames.h"
#include "map/KVRMainViewController.h"
#include "rental/KVRMyCarViewController.h"
#include "rental/KVRScanViewController.h"

using namespace kvr;
using namespace kvr::test;

namespace {

class RentalFlowTest : public OwnServerTest {
protected:
    // "+" then "扫一扫" on the map home; the camera sees the code of `text`.
    void scan(const QString& text) {
        auto* home = qobject_cast<KVRMainViewController*>(tab(0)->topViewController());
        ASSERT_TRUE(home);
        ASSERT_TRUE(click(byName<QWidget>("addBut", home)));
        processEvents(50);
        ASSERT_TRUE(click(byText("      扫一扫", home)));
        QPointer<KVRScanViewController> scanner = waitForTop<KVRScanViewController>();
        ASSERT_TRUE(scanner) << "the scanner did not open";
        ASSERT_TRUE(waitUntil([&] { return scanner->scanner()->videoSink() != nullptr; }, kServerWaitMs));
        showToCamera(scanner, text);
        ASSERT_TRUE(waitUntil([&] { return !scanner || top() != scanner; }, kServerWaitMs)) << "the scanner stays";
    }
    QList<QJsonObject> rentalsOf(const QString& vin) { return withValue(member()->rentals, "vin", vin); }
};

} // namespace

TEST_F(RentalFlowTest, ACarRentedByItsCodeHasItsDoorsWorkedAndIsReturnedOnTheServer) {
    logIn();
    QString vin, plate;
    for (const server::FleetCar& c : server.fleet().cars())
        if (c.record.value("state").toString() == "0" && plainPlate(c.record.value("numberPlate").toString())) {
            vin = c.record.value("vin").toString();
            plate = c.record.value("numberPlate").toString();
            break;
        }
    ASSERT_FALSE(vin.isEmpty()) << "no idle car in the sample fleet";
    ASSERT_TRUE(rentalsOf(vin).isEmpty() || server::valueText(rentalsOf(vin).last().value("rentState")) != "3");
    const int rentalsBefore = int(member()->rentals.size());
    const double balanceBefore = member()->balance;

    // The code of an idle car rents it.
    scan(vin);
    answerAlert("门锁已开启，请3分钟内在车机上输入租车密码，3分钟后将取消此次预约！");
    settle();
    ASSERT_EQ(member()->rentals.size(), rentalsBefore + 1) << "the server began no rental";
    const QJsonObject rented = rentalsOf(vin).last();
    const QString rentNum = server::valueText(rented.value("rentNum"));
    EXPECT_EQ(server::valueText(rented.value("rentState")), "3") << "out, not returned";
    EXPECT_EQ(server::valueText(rented.value("endTime")), "");
    EXPECT_EQ(carState(vin), "1") << "rented in the fleet";
    EXPECT_FALSE(server.doorsClosed(rentNum));

    // The same code again works the doors of that rental: they were open, so they close.
    scan(vin);
    answerAlert("车门已关闭！");
    settle();
    EXPECT_TRUE(server.doorsClosed(rentNum));
    EXPECT_EQ(member()->rentals.size(), rentalsBefore + 1) << "a rented car is never rented again";

    // "我的车辆" lists the rental; its door button opens them.
    tab(3);
    ASSERT_TRUE(click(byName<QWidget>("myCarButton")));
    auto* myCars = waitForTop<KVRMyCarViewController>();
    ASSERT_TRUE(myCars) << "my cars did not open";
    auto* table = myCars->findChild<TableView*>();
    ASSERT_TRUE(table);
    TableViewCell* row = rowShowing(table, 0, plate);
    ASSERT_TRUE(row) << "the rental is not listed";
    ASSERT_TRUE(click(byName<QWidget>("openDoorButton", row)));
    answerAlert("车门已打开！");
    settle();
    EXPECT_FALSE(server.doorsClosed(rentNum));

    // "我要还车", confirmed: returned, paid from the balance, the car idle again.
    row = rowShowing(table, 0, plate);
    ASSERT_TRUE(row);
    ASSERT_TRUE(click(byName<QWidget>("repayButton", row)));
    answerAlert("请拉起手刹，关闭车窗、钥匙，才能还车成功！");
    ASSERT_TRUE(waitForToast("还车成功"));
    settle();
    const QJsonObject returned = rentalsOf(vin).last();
    EXPECT_EQ(server::valueText(returned.value("rentNum")), rentNum);
    EXPECT_EQ(server::valueText(returned.value("rentState")), "1") << "returned";
    EXPECT_NE(server::valueText(returned.value("endTime")), "");
    const double cost = server::valueText(returned.value("cost")).toDouble();
    EXPECT_GT(cost, 0);
    EXPECT_NEAR(member()->balance, balanceBefore - cost, 0.001);
    EXPECT_EQ(carState(vin), "0") << "idle again in the fleet";
    EXPECT_FALSE(rowShowing(table, 0, plate)) << "the row is gone";
}
