// One scroll frame of the car table with 10,000 rows: move the content and
// paint the view, as a drag does 60 times a second. The rows are built like
// the car list's: a picture with the battery label, six texts, the stars and
// a line, filled from car records.
#include <benchmark/benchmark.h>

#include "bench/WidgetBenchMain.h"

#include <QApplication>
#include <QImage>
#include <QPainter>

#include "map/FleetLists.h"
#include "platform/StarRatingView.h"
#include "platform/TableView.h"
#include "platform/Widgets.h"

namespace {

using namespace kvr;

class CarRow : public TableViewCell {
public:
    CarRow() : TableViewCell(QStringLiteral("carCell")) {
        setSelectionStyle(SelectionStyle::None);
        picture = new ImageView(this);
        picture->setGeometry(10, 10, 60, 60);
        battery = makeLabel(picture, QRect(0, 5, 60, 40), {}, 22, Colors::green(), Qt::AlignCenter);
        plate = makeLabel(this, QRect(78, 10, 150, 20), {}, 16, Colors::primaryText());
        range = makeLabel(this, QRect(78, 30, 150, 24), {}, 13, Colors::secondaryText());
        stateText = makeLabel(this, QRect(315, 30, 50, 24), {}, 13, Colors::secondaryText(), Qt::AlignRight);
        address = makeLabel(this, QRect(92, 58, 165, 20), {}, 13, Colors::secondaryText());
        distance = makeLabel(this, QRect(305, 58, 60, 20), {}, 13, Colors::secondaryText(), Qt::AlignRight);
        stars = new StarRatingView(this);
        stars->setGeometry(285, 10, 80, 20);
        makeView(this, QRect(0, 79, 375, 1), Colors::separator());
    }
    void setModel(const KVRCarModel& car) {
        battery->setText(car.electricity() + QLatin1Char('%'));
        plate->setText(car.numberPlate());
        range->setText(QStringLiteral("可续航 %1km").arg(car.mileage()));
        const KVRCarState* s = KVRCarState::find(car.state());
        stateText->setText(s ? s->text : QString());
        address->setText(car.address());
        distance->setText(car.distance() + QLatin1Char('m'));
        stars->setFraction(car.reViewValue().toDouble() / 5);
    }

private:
    ImageView* picture;
    QLabel *battery, *plate, *range, *stateText, *address, *distance;
    StarRatingView* stars;
};

struct CarTable : TableViewDataSource {
    QList<KVRCarModelPtr> cars;
    int numberOfRows(TableView*, int) override { return int(cars.size()); }
    TableViewCell* cellForRow(TableView* t, IndexPath i) override {
        auto* row = static_cast<CarRow*>(t->dequeueReusableCell(QStringLiteral("carCell")));
        if (!row)
            row = new CarRow;
        row->setModel(*cars[i.row]);
        return row;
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
    table.setRowHeight(80);
    table.setDataSource(&source);
    table.resize(375, 518);  // the lists' page under the bars
    table.show();
    table.reloadData();
    QImage frame(table.size(), QImage::Format_ARGB32_Premultiplied);
    const int end = table.maximumOffset().y();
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
    state.counters["live_rows_max"] = double(mostLive);
    state.counters["row_widgets"] = double(table.viewport()->findChildren<TableViewCell*>().size());
}
BENCHMARK(BM_CarTableScrollFrame)->Unit(benchmark::kMillisecond);

}  // namespace

KVR_WIDGET_BENCHMARK_MAIN()
