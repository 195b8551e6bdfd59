// What the car page asks about one car: the start period of its area (40009) and, for the
// staff card, who rents it (70006).
#include "tools/server/ProtocolServer.h"

namespace kvr::server {

// 40009: {memberId, areaId} -> {pickUpTime}; an area without a start period answers without it.
Reply ProtocolServer::cmdPickUpTime(Call& c) {
    if (c.param(QStringLiteral("memberId")) != c.member->text(QStringLiteral("memberId")))
        return Reply::fail(QStringLiteral("会员信息不符"));
    const QJsonObject times = sampleData().value(QStringLiteral("areaPickUpTimes")).toObject();
    const QJsonValue minutes = times.value(c.param(QStringLiteral("areaId")));
    QJsonObject data;
    if (!minutes.isUndefined())
        data.insert(QStringLiteral("pickUpTime"), valueText(minutes));
    return Reply::ok(data);
}

// 70006: {vin} -> {member: {vName, mobile}} of the car's renter: the sample's renters, else a
// member whose current rentals hold the car. Only the staff card (card type "1") may ask.
Reply ProtocolServer::cmdRenter(Call& c) {
    if (c.member->text(QStringLiteral("cardType")) != QLatin1String("1"))
        return Reply::fail(QStringLiteral("无权查看租车人信息"));
    const QString vin = c.param(QStringLiteral("vin"));
    const QJsonObject renters = sampleData().value(QStringLiteral("renters")).toObject();
    if (!vin.isEmpty() && renters.contains(vin)) {
        const QJsonObject r = renters.value(vin).toObject();
        return Reply::ok(
            QJsonObject{{QStringLiteral("member"),
                         QJsonObject{{QStringLiteral("vName"), valueText(r.value(QStringLiteral("vName")))},
                                     {QStringLiteral("mobile"), valueText(r.value(QStringLiteral("mobile")))}}}});
    }
    for (const std::shared_ptr<Member>& m : members_)
        for (const QJsonValue& rental : m->rentals)
            if (!vin.isEmpty() && valueText(rental.toObject().value(QStringLiteral("vin"))) == vin
                && valueText(rental.toObject().value(QStringLiteral("rentState"))) == QLatin1String("3"))
                return Reply::ok(QJsonObject{
                    {QStringLiteral("member"), QJsonObject{{QStringLiteral("vName"), m->text(QStringLiteral("vName"))},
                                                           {QStringLiteral("mobile"), m->mobile()}}}});
    return Reply::fail(QStringLiteral("该车辆暂无租车人"));
}

} // namespace kvr::server
