// kvr-server's service content: news (10012 and its pages), service points (40001) and the
// staff's vehicle inspection (90002, 90001).
#include <cmath>

#include "tools/server/ProtocolServer.h"

namespace kvr::server {

namespace {

// Serves news, service points and vehicle inspections from the server's own state. News is
// computed, not stored: an id from 1 to newsCount_ selects topic, title, picture and date, and
// both the list and the article pages go through newsItem(), so they agree. Inspections live in
// inspections_ by vin; loadInspections() fills it and cmdInspectionSubmit() changes it, while
// cmdInspection() only reads. The fail-first set is separate from these and holds command names
// that are used up one by one.
const QString kNoRight = QStringLiteral("无验车权限");
const QString kNoCar = QStringLiteral("未找到该车辆");

// Our own short articles: the subject and the body sentence of each.
struct Topic {
    const char* title;
    const char* body;
};
// The order matters, since an article's id picks its topic by position. Adding an entry changes
// the topic of the ids beyond the old count.
const Topic kTopics[] = {
    {"澜途达新增三座快充站", "城北片区三座快充站今日投入使用，每站配备八个快充桩，高峰时段排队时间明显缩短。"},
    {"冬季用车小贴士", "气温较低时电池续航会有所下降，建议出发前查看电量，并预留返程所需的里程。"},
    {"会员积分兑换上线", "租车里程可累积积分，积分可在会员中心兑换代时券和代金券，欢迎体验。"},
    {"周末出行优惠", "本周末起每笔订单前三十分钟享受八折优惠，优惠自动计入，无需领取。"},
    {"还车网点调整通知", "因道路施工，汀兰路网点暂停还车两周，请就近选择其他网点还车。"},
    {"新车型到店", "一批四座电动车已在中心充电站上线，车内空间更大，适合家庭短途出行。"},
    {"充电桩预约说明", "预约充电桩后请在三十分钟内到达，超时预约将自动取消，桩位释放给其他会员。"},
    {"安全驾驶提醒", "雨雪天气请减速慢行，保持车距，遇到车辆异常请及时联系客服。"},
    {"服务热线延长", "客服热线服务时间延长至晚上十点，夜间用车遇到问题也能及时得到帮助。"},
    {"车辆清洁计划", "所有车辆每周进行一次深度清洁和消毒，为会员提供整洁舒适的用车环境。"},
    {"新网点开放", "星河大道新网点今日开放，提供十个停车位和六个充电桩。"},
    {"扫码开锁更便捷", "在车辆前挡风玻璃处扫描二维码即可直接租车开锁，无需在地图上查找。"},
    {"电池健康检测", "我们对全部车辆电池进行了健康检测，续航表现良好的车辆将优先投放。"},
};
// Cast to int so that the index arithmetic on ids stays signed.
constexpr int kTopicCount = int(sizeof(kTopics) / sizeof(kTopics[0]));

// Ids start at 1 and the topics repeat with a running number. With 13 topics, id 13 is the last
// one plain, and id 14 is the first one again, marked as continuation 1. An id below 1 would index
// before the table.
QString newsTitle(int id) {
    const Topic& t = kTopics[(id - 1) % kTopicCount];
    const int round = (id - 1) / kTopicCount;
    return round == 0 ? QString::fromUtf8(t.title)
                      : QStringLiteral("%1（续%2）").arg(QString::fromUtf8(t.title)).arg(round);
}

QString htmlEscaped(const QString& s) {
    return s.toHtmlEscaped();
}

// A picture of our own for an article: sky, road and a small car, coloured by the id.
QByteArray newsPicture(int id) {
    static const char* colours[] = {"#1eaa37", "#2f80ed", "#f2994a", "#9b51e0", "#eb5757", "#27ae60"};
    // The divisor is the number of colours above and must change with it. Id 7 takes the second
    // colour.
    const char* car = colours[id % 6];
    // One arg() call fills both %1 markers, the car's body and its roof. A percent sign followed
    // by a digit added to this text would be taken as a marker as well.
    return QStringLiteral(
               "<svg xmlns='http://www.w3.org/2000/svg' width='320' height='160' viewBox='0 0 320 160'>"
               "<rect width='320' height='160' fill='#dff3ff'/>"
               "<circle cx='270' cy='38' r='18' fill='#ffd54f'/>"
               "<rect y='110' width='320' height='50' fill='#7a7a7a'/>"
               "<rect x='20' y='133' width='40' height='4' fill='#fff'/><rect x='100' y='133' width='40' height='4' "
               "fill='#fff'/><rect x='180' y='133' width='40' height='4' fill='#fff'/><rect x='260' y='133' width='40' "
               "height='4' fill='#fff'/>"
               "<rect x='90' y='78' width='130' height='38' rx='12' fill='%1'/>"
               "<rect x='115' y='62' width='76' height='26' rx='10' fill='%1'/>"
               "<rect x='124' y='67' width='26' height='16' rx='3' fill='#e8f6ff'/>"
               "<rect x='156' y='67' width='26' height='16' rx='3' fill='#e8f6ff'/>"
               "<circle cx='122' cy='116' r='12' fill='#333'/><circle cx='190' cy='116' r='12' fill='#333'/>"
               "</svg>")
        .arg(QLatin1String(car))
        .toUtf8();
}

} // namespace

// Replaces the whole set; a command named twice still counts once.
void ProtocolServer::setFailFirst(const QStringList& cmds) {
    failFirst_ = QSet<QString>(cmds.begin(), cmds.end());
}

// Tests and uses up in one step: remove() is true only if the command was in the set. The first
// call for "40001" gives true, the next one false.
bool ProtocolServer::takeFailFirst(const QString& cmd) {
    return failFirst_.remove(cmd);
}

// The host comes from the request, so that the link leads back to the address the client used.
QJsonObject ProtocolServer::newsItem(int id, const QString& host) const {
    // The highest id is the newest, and each lower one lies a day further back plus up to four
    // hours. With 25 articles, id 25 is dated now and id 23 two days and three hours ago. The
    // hours never outweigh a day, so order by id is also order by date. The dates move along with
    // the server's clock.
    const QDateTime published = now().addDays(-(newsCount_ - id)).addSecs(-3600 * (id % 5));
    // One item points at no web page, as the service sometimes does.
    const QString content = id == newsCount_ - 3 ? QStringLiteral("javascript:void(0)")
                                                 : QStringLiteral("http://%1/news/%2.html").arg(host).arg(id);
    return QJsonObject{{QStringLiteral("id"), QString::number(id)},
                       {QStringLiteral("infoTitle"), newsTitle(id)},
                       {QStringLiteral("infoDT"), published.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"))},
                       {QStringLiteral("infoContent"), content},
                       {QStringLiteral("infoType"), QStringLiteral("1")},
                       {QStringLiteral("areaId"), QStringLiteral("320106")},
                       {QStringLiteral("areaSysId"), QStringLiteral("1")}};
}

// 10012 {paging, pageIndex, pageSize}: newest (highest id) first.
Reply ProtocolServer::cmdNews(Call& c) {
    // Without paging "1" these values stand and the whole list is answered.
    qint64 first = 0, count = newsCount_;
    if (c.param(QStringLiteral("paging")) == QLatin1String("1")) {
        bool okIndex = false, okSize = false;
        const qint64 index = c.param(QStringLiteral("pageIndex")).toLongLong(&okIndex);
        const qint64 size = c.param(QStringLiteral("pageSize")).toLongLong(&okSize);
        if (!okIndex || !okSize || index < 1 || size < 1)
            return Reply::fail(QStringLiteral("分页参数无效"));
        // Far pages are empty; the page index may be any size without overflowing.
        const qint64 pages = (newsCount_ + size - 1) / size;
        // The product is formed only for a page that exists. With 25 articles and size 10 there
        // are 3 pages: page 3 starts at 20 and holds 5, page 4 starts at 25 and holds none.
        first = index - 1 < pages ? (index - 1) * size : newsCount_;
        count = std::min<qint64>(size, newsCount_ - first);
    }
    QJsonArray list;
    // i counts from the newest, so i = 0 becomes id newsCount_.
    for (qint64 i = first; i < first + count; ++i)
        list.append(newsItem(int(newsCount_ - i), c.http.host));
    return Reply::ok(QJsonObject{{QStringLiteral("list"), list}});
}

// news/<id>.html and news/<id>.svg
HttpAnswer ProtocolServer::pathNews(const http::Request& rq, QString* note) {
    // Cuts the prefix without checking it, so the caller must pass only paths that begin with
    // news/.
    const QString name = rq.path.mid(QStringLiteral("news/").size());
    // "12.html" gives id 12. A name without a dot, or with nothing before it, leaves ok false and
    // ends in the 404, as does "1.2.html", because "1.2" is no integer.
    const int dot = name.lastIndexOf(QLatin1Char('.'));
    bool ok = false;
    const int id = dot > 0 ? name.left(dot).toInt(&ok) : 0;
    const QString ext = dot > 0 ? name.mid(dot + 1) : QString();
    if (!ok || id < 1 || id > newsCount_ || (ext != QLatin1String("html") && ext != QLatin1String("svg"))) {
        *note = QStringLiteral("no such article");
        return HttpAnswer{404, "text/plain; charset=utf-8", "not found\n"};
    }
    if (ext == QLatin1String("svg")) {
        *note = QStringLiteral("news picture %1").arg(id);
        return HttpAnswer{200, "image/svg+xml", newsPicture(id)};
    }
    const QJsonObject item = newsItem(id, rq.host);
    const Topic& t = kTopics[(id - 1) % kTopicCount];
    QString next;
    // Leads to the next older article; id 1 is the oldest and gets no link. The address is
    // relative, so it stays under news/.
    if (id > 1)
        next = QStringLiteral("<p class='next'>下一篇：<a href='%1.html'>%2</a></p>")
                   .arg(id - 1)
                   .arg(htmlEscaped(newsTitle(id - 1)));
    // The arg() with several strings replaces all markers in one pass, so text that was inserted
    // is not searched for markers again. next goes in unescaped because it is markup already, with
    // its title escaped above.
    const QString html =
        QStringLiteral("<!DOCTYPE html><html lang='zh-CN'><head><meta charset='utf-8'>"
                       "<meta name='viewport' content='width=device-width, initial-scale=1'><title>%1</title>"
                       "<style>body{font-family:sans-serif;margin:12px;color:#333}h1{font-size:20px}"
                       ".dt{color:#999;font-size:13px}img{width:100%;height:auto}p{line-height:1.6}</style></head>"
                       "<body><h1>%1</h1><p class='dt'>%2</p><img src='%3.svg' alt=''><p>%4</p>%5</body></html>")
            .arg(htmlEscaped(item.value(QStringLiteral("infoTitle")).toString()),
                 htmlEscaped(item.value(QStringLiteral("infoDT")).toString()), QString::number(id),
                 htmlEscaped(QString::fromUtf8(t.body)), next);
    *note = QStringLiteral("news article %1").arg(id);
    return HttpAnswer{200, "text/html; charset=utf-8", html.toUtf8()};
}

// 40001: the service points of the sample data.
Reply ProtocolServer::cmdServicePoints(Call&) {
    // Sample data without this array gives an empty list, not a failure.
    return Reply::ok(QJsonObject{{QStringLiteral("list"), sample_.value(QStringLiteral("servicePoints")).toArray()}});
}

// 90002 {vin}: the inspection items of a car; staff cards only.
Reply ProtocolServer::cmdInspection(Call& c) {
    // Card type "1" is the staff card; the right is checked before the vin is looked up.
    if (c.member->text(QStringLiteral("cardType")) != QLatin1String("1"))
        return Reply::fail(kNoRight);
    const auto it = inspections_.constFind(c.param(QStringLiteral("vin")));
    if (it == inspections_.constEnd())
        return Reply::fail(kNoCar);
    return Reply::ok(QJsonObject{{QStringLiteral("list"), it->items}});
}

// 90001 {vin, itemMark, itemStatus, itemId (a JSON number)}: one item submitted.
Reply ProtocolServer::cmdInspectionSubmit(Call& c) {
    if (c.member->text(QStringLiteral("cardType")) != QLatin1String("1"))
        return Reply::fail(kNoRight);
    // Read from the raw parameters because the JSON type counts: the number 3 is accepted, the
    // text "3" is not.
    const QJsonValue idValue = c.params.value(QStringLiteral("itemId"));
    const double idNumber = idValue.toDouble(0);
    const QString status = c.param(QStringLiteral("itemStatus"));
    // Fractions such as 2.5 and numbers outside 1 to 7 are refused, which also keeps the later
    // cast to int exact.
    if (!idValue.isDouble() || idNumber != std::floor(idNumber) || idNumber < 1 || idNumber > 7
        || (status != QLatin1String("1") && status != QLatin1String("2")))
        return Reply::fail(QStringLiteral("参数错误"));
    const auto it = inspections_.find(c.param(QStringLiteral("vin")));
    if (it == inspections_.end())
        return Reply::fail(kNoCar);
    // A locked inspection is no error: the answer succeeds with "0" and nothing is changed. "1"
    // means that the item was stored.
    if (it->locked)
        return Reply::ok(QStringLiteral("0"));
    const QString itemId = QString::number(int(idNumber));
    QJsonArray kept;
    // Drops an earlier submission of the same item, so the new one replaces it and moves to the
    // end of the list.
    for (const QJsonValue& v : it->items)
        if (valueText(v.toObject().value(QStringLiteral("itemId"))) != itemId)
            kept.append(v);
    kept.append(QJsonObject{{QStringLiteral("itemId"), itemId},
                            {QStringLiteral("itemStatus"), status},
                            {QStringLiteral("itemMark"), c.param(QStringLiteral("itemMark"))},
                            {QStringLiteral("itemSubmitMemberName"), c.member->text(QStringLiteral("vName"))},
                            {QStringLiteral("itemSubmitTime"), nowText()}});
    it->items = kept;
    return Reply::ok(QStringLiteral("1"));
}

// Builds the new map aside and assigns it only at the end, so a failed load leaves the former
// inspections in place. Data without inspections loads as an empty map. error may be null.
bool ProtocolServer::loadInspections(const QJsonObject& sample, QString* error) {
    QHash<QString, Inspection> out;
    const QJsonObject cars = sample.value(QStringLiteral("inspections")).toObject();
    for (auto it = cars.begin(); it != cars.end(); ++it) {
        const QJsonObject o = it.value().toObject();
        // The array must be present but may be empty, which is a car with no item done yet.
        if (!o.value(QStringLiteral("items")).isArray()) {
            if (error)
                *error = QStringLiteral("inspection of %1 without items").arg(it.key());
            return false;
        }
        out.insert(it.key(),
                   Inspection{o.value(QStringLiteral("items")).toArray(), o.value(QStringLiteral("locked")).toBool()});
    }
    inspections_ = out;
    return true;
}

} // namespace kvr::server
