// A whole-fleet search: the 40007 answer of 5,000 cars (the generated fleet
// `kvr-server --cars 5000` serves) from its bytes to the search's table
// reloaded and painted once offscreen (aim: 100 ms or less, only the rows in
// view live), beside reading that answer alone.
#include <benchmark/benchmark.h>

#include "bench/WidgetBenchMain.h"

#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QPainter>

#include "app/core/AnswerReader.h"
#include "map/FleetLists.h"
#include "map/KVRListTableViewCell.h"
#include "map/KVRSearchViewController.h"
#include "platform/Clock.h"
#include "platform/Geo.h"
#include "tools/server/Fleet.h"

namespace {

using namespace kvr;

constexpr int kCars = 5000;
const GeoCoord kHere{32.066, 118.784};
// The staff card: no car is dropped, so every one of the 5,000 becomes a row.
const QString kCardType = QStringLiteral("1");

// The answer as the server sends it: every car with its distance from the member.
const QByteArray& fleetAnswer() {
    static const QByteArray body = [] {
        QJsonArray list;
        for (const server::FleetCar& car : server::generatedCars(kCars)) {
            QJsonObject r = car.record;
            r.insert(QStringLiteral("distance"),
                     QString::number(qRound(car.position ? metresBetween(kHere, *car.position) : 0)));
            list.append(r);
        }
        return QJsonDocument(QJsonObject{{QStringLiteral("state"), 1},
                                         {QStringLiteral("msg"), QStringLiteral("操作成功")},
                                         {QStringLiteral("data"), QJsonObject{{QStringLiteral("list"), list}}}})
            .toJson(QJsonDocument::Compact);
    }();
    return body;
}

// The floor: a bare parse of the same bytes.
void BM_BareParse(benchmark::State& state) {
    const QByteArray& body = fleetAnswer();
    for (auto _ : state) {
        QJsonDocument doc = QJsonDocument::fromJson(body);
        benchmark::DoNotOptimize(doc);
    }
}
BENCHMARK(BM_BareParse)->Unit(benchmark::kMillisecond);

// As the search reads its car answer: requestList<KVRCarModel>'s records
// straight from the body, then the cars the member may see.
QList<KVRCarModelPtr> readCars(const QByteArray& body) {
    QVariantMap head;
    std::vector<KVRCarModel> records;
    AnswerReader::readList(body, &head, &records);
    return readCarList(std::move(records), kCardType);
}

void BM_ReadFleetAnswer(benchmark::State& state) {
    const QByteArray& body = fleetAnswer();
    qsizetype cars = 0;
    for (auto _ : state)
        cars = readCars(body).size();
    if (cars != kCars)
        state.SkipWithError("not every car was read");
    state.counters["answer_kB"] = double(body.size()) / 1024;
}
BENCHMARK(BM_ReadFleetAnswer)->Unit(benchmark::kMillisecond);

void BM_FleetAnswerToPaintedTable(benchmark::State& state) {
    const QByteArray& body = fleetAnswer();
    KVRSearchViewController screen;
    screen.setUserLoc(LocationFix{kHere, std::nullopt, Clock::now()});
    screen.setCardType(kCardType);
    screen.resize(375, 667);
    screen.loadViewIfNeeded();
    screen.show();
    TableView* table = screen.carListView();
    QImage frame(table->size(), QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        screen.showCars(readCars(body));
        QPainter p(&frame);
        table->render(&p);
    }
    const qsizetype live = table->visibleCells().size();
    const qsizetype bound = table->viewport()->height() / KVRListTableViewCell::Height + 2;
    if (table->numberOfRows(0) != kCars || live > bound)
        state.SkipWithError("the table does not hold the fleet with only its visible rows live");
    state.counters["live_rows"] = double(live);
}
BENCHMARK(BM_FleetAnswerToPaintedTable)->Unit(benchmark::kMillisecond);

} // namespace

KVR_WIDGET_BENCHMARK_MAIN()
