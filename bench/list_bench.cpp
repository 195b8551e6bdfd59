// One scroll frame of the car table with 10,000 rows: move the content and
// paint the view, as a drag does 60 times a second, with the lists' own car
// row filled from car records as the hosts fill it.
#include <benchmark/benchmark.h>

#include "bench/WidgetBenchMain.h"

#include <QApplication>
#include <QImage>
#include <QPainter>

#include "map/FleetLists.h"
#include "map/KVRListTableViewCell.h"
#include "platform/TableView.h"
#include "platform/Widgets.h"

namespace {

using namespace kvr;

struct CarTable : TableViewDataSource {
    QList<KVRCarModelPtr> cars;
    QString cardType = QStringLiteral("1");
    int numberOfRows(TableView*, int) override { return int(cars.size()); }
    TableViewCell* cellForRow(TableView* t, IndexPath i) override {
        return KVRListTableViewCell::hostRow(t, cars[i.row], cardType);
    }
};

QList<KVRCarModelPtr> tenThousandCars() {
    QVariantList list;
    for (int i = 0; i < 10000; ++i)
        list.append(QVariantMap{{"vin", QStringLiteral("VIN%1").arg(i)},
                                {"numberPlate", QStringLiteral("苏A%1(白)").arg(10000 + i)},
                                {"electricity", QString::number(i % 101)},
                                {"mileage", QString::number(i % 300)},
                                {"address", QStringLiteral("中山路%1号").arg(i % 500)},
                                {"distance", QString::number(i * 7 % 20000)},
                                {"reViewValue", QString::number(i % 6)},
                                {"state", QString::number(i % 7)}});
    return readCarList(QVariantMap{{"data", QVariantMap{{"list", list}}}}, QStringLiteral("1"));
}

void BM_CarTableScrollFrame(benchmark::State& state) {
    CarTable source;
    source.cars = tenThousandCars();
    TableView table;
    table.setRowHeight(KVRListTableViewCell::Height);
    table.setDataSource(&source);
    table.resize(375, 518); // the lists' page under the bars
    table.show();
    table.reloadData();
    QImage frame(table.size(), QImage::Format_ARGB32_Premultiplied);
    const int end = table.maximumOffset().y();
    // Rows that touch the view: at most one more than fit in it.
    const qsizetype bound = table.viewport()->height() / KVRListTableViewCell::Height + 2;
    int y = 0;
    qsizetype mostLive = 0;
    for (auto _ : state) {
        // A brisk drag: 37 pt a frame brings a new row every two or three frames.
        y = y + 37 > end ? 0 : y + 37;
        table.setContentOffset(QPoint(0, y));
        QPainter p(&frame);
        table.render(&p);
        p.end();
        mostLive = std::max(mostLive, table.visibleCells().size());
    }
    const qsizetype widgets = table.viewport()->findChildren<TableViewCell*>().size();
    if (mostLive > bound || widgets > bound)
        state.SkipWithError("more live rows than the view holds");
    state.counters["live_rows_max"] = double(mostLive);
    state.counters["row_widgets"] = double(widgets);
}
BENCHMARK(BM_CarTableScrollFrame)->Unit(benchmark::kMillisecond);

} // namespace

KVR_WIDGET_BENCHMARK_MAIN()
