// One frame of the map with 5,000 marks on the district's streets, all in
// view: after a pan step and after a zoom step (aim: 16 ms or less each).
#include <benchmark/benchmark.h>

#include "bench/WidgetBenchMain.h"

#include <QApplication>
#include <QImage>
#include <QPainter>

#include "platform/MapView.h"
#include "tools/server/Fleet.h"

namespace {

constexpr int kMarks = 5000;

// Seven car-mark pictures, one per state colour.
const QList<QPixmap>& markImages() {
    static const QList<QPixmap> images = [] {
        QList<QPixmap> out;
        for (const QColor c : {QColor(30, 170, 55), QColor(Qt::blue), QColor(Qt::red), QColor(255, 128, 0), QColor(Qt::magenta),
                               QColor(128, 0, 128), QColor(Qt::gray)}) {
            QPixmap p(28, 34);
            p.fill(Qt::transparent);
            QPainter g(&p);
            g.setRenderHint(QPainter::Antialiasing);
            g.setBrush(c);
            g.setPen(Qt::white);
            g.drawRoundedRect(QRectF(2, 2, 24, 22), 6, 6);
            g.drawRect(QRectF(2, 24, 24, 9));
            out.append(p);
        }
        return out;
    }();
    return images;
}

struct Map {
    kvr::MapView view;
    QImage frame{375, 554, QImage::Format_ARGB32_Premultiplied};

    Map() {
        view.resize(375, 554);
        view.setRegion({{32.066, 118.784}, 0.05, 0.05}, false);
        QFont font;
        font.setPixelSize(9);
        view.setLookProvider([font](kvr::MapView::MarkId, const QVariant& record) {
            const int r = record.toInt();
            return kvr::MarkLook{markImages()[r % 7], QStringLiteral("%1%").arg(r % 101), Qt::darkGray, font, 16};
        });
        // The local server's generated fleet: the cars `kvr-server --cars 5000` serves.
        const QList<kvr::server::FleetCar> cars = kvr::server::generatedCars(kMarks);
        for (int i = 0; i < int(cars.size()); ++i)
            view.addMark(*cars[i].position, i);
        paint();  // the looks are built once, as on the screen
    }
    void paint() { view.render(&frame); }
};

void BM_PanFrame(benchmark::State& state) {
    Map map;
    int step = 0;
    for (auto _ : state) {
        const QPointF c = map.view.pointForCoord(map.view.center());
        const double d = step++ % 2 ? -1 : 1;  // to and fro, so every frame shows all marks
        map.view.setCenter(map.view.coordForPoint(c + QPointF(12 * d, 8 * d)), false);
        map.paint();
    }
}

void BM_ZoomFrame(benchmark::State& state) {
    Map map;
    int step = 0;
    for (auto _ : state) {
        map.view.setZoomLevel(map.view.zoomLevel() + (step++ % 2 ? -0.25 : 0.25));
        map.paint();
    }
}

BENCHMARK(BM_PanFrame)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ZoomFrame)->Unit(benchmark::kMillisecond);

}  // namespace

KVR_WIDGET_BENCHMARK_MAIN()
