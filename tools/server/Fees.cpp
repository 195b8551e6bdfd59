// The service areas (40003) and the fee calculation (50009). Each area of the sample data
// carries its tariff as `fees`: fen per minute for each fee type ("1" rental, "2" car
// reservation, "3" pile reservation, "4" abnormal return); 40003 does not list it.
#include "tools/server/ProtocolServer.h"

#include <QRegularExpression>

namespace kvr::server {

namespace {

const QString kFees = QStringLiteral("fees");

QJsonArray sampleAreas(const QJsonObject& sample) {
    return sample.value(QStringLiteral("areas")).toArray();
}

// Yuan with as many decimals as the fen need: 1250 -> "12.5", 1200 -> "12", 1205 -> "12.05".
QString yuanText(qint64 fen) {
    QString text = QString::number(fen / 100);
    const int cents = int(fen % 100);
    if (cents % 10)
        return text + QStringLiteral(".%1").arg(cents, 2, 10, QLatin1Char('0'));
    if (cents)
        return text + QStringLiteral(".%1").arg(cents / 10);
    return text;
}

} // namespace

// 40003: {paging} -> {list}: every area, without its tariff.
Reply ProtocolServer::cmdAreas(Call&) {
    QJsonArray list;
    for (const QJsonValue& v : sampleAreas(sample_)) {
        QJsonObject area = v.toObject();
        area.remove(kFees);
        list.append(area);
    }
    return Reply::ok(QJsonObject{{QStringLiteral("list"), list}});
}

// 50009: {minutes, type, areaCode} -> {normalPayAmount}: minutes times the area's rate.
Reply ProtocolServer::cmdFee(Call& c) {
    static const QRegularExpression minutesRe(QStringLiteral("^[1-9][0-9]{0,4}$"));
    const QString minutes = c.param(QStringLiteral("minutes"));
    if (!minutesRe.match(minutes).hasMatch())
        return Reply::fail(QStringLiteral("请输入1至99999的分钟数"));
    const QString code = c.param(QStringLiteral("areaCode"));
    for (const QJsonValue& v : sampleAreas(sample_)) {
        const QJsonObject area = v.toObject();
        if (valueText(area.value(QStringLiteral("areaCode"))) != code)
            continue;
        const QJsonValue rate = area.value(kFees).toObject().value(c.param(QStringLiteral("type")));
        if (!rate.isDouble())
            return Reply::fail(QStringLiteral("计费类型有误"));
        const qint64 fen = minutes.toLongLong() * qint64(rate.toDouble());
        return Reply::ok(QJsonObject{{QStringLiteral("normalPayAmount"), yuanText(fen)}});
    }
    return Reply::fail(QStringLiteral("区域不存在"));
}

} // namespace kvr::server
