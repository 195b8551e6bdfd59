// 50004: a rented car's doors, opened or closed from afar.
#include "tools/server/ProtocolServer.h"

namespace kvr::server {

// 50004: {isOpenDoor "0" open | "1" close, memberId, rentNum} -> {}. Cars listed under
// "offlineCars" in the sample data do not answer.
Reply ProtocolServer::cmdDoors(Call& c) {
    const QString rentNum = c.param(QStringLiteral("rentNum"));
    const QString d = c.param(QStringLiteral("isOpenDoor"));
    if (d != QLatin1String("0") && d != QLatin1String("1"))
        return Reply::fail(QStringLiteral("参数错误"));
    for (const QJsonValue& v : std::as_const(c.member->rentals)) {
        const QJsonObject rental = v.toObject();
        if (rentNum.isEmpty() || valueText(rental.value(QStringLiteral("rentNum"))) != rentNum)
            continue;
        const QString vin = valueText(rental.value(QStringLiteral("vin")));
        if (sampleData().value(QStringLiteral("offlineCars")).toArray().contains(QJsonValue(vin)))
            return Reply::fail(QStringLiteral("车辆离线，请稍后再试"));
        doorsClosed_.insert(rentNum, d == QLatin1String("1"));
        return Reply::ok(QJsonObject(),
                         d == QLatin1String("1") ? QStringLiteral("车门已关闭") : QStringLiteral("车门已打开"));
    }
    return Reply::fail(QStringLiteral("没有该租车记录"));
}

} // namespace kvr::server
