// One frame of the map with 5,000 marks on the district's streets, all in
// view, each with the map home's own look of its car (picture, label and
// font): after a pan step and after a zoom step (aim: 16 ms or less each).
#include <benchmark/benchmark.h>

#include "bench/WidgetBenchMain.h"

#include <QApplication>
#include <QImage>
#include <QPainter>

#include "map/KVRCarModel.h"
#include "map/KVRMainViewController.h"
#include "platform/MapView.h"
#include "tools/server/Fleet.h"

namespace {

constexpr int kMarks = 5000;

struct Map {
    kvr::KVRMainViewController home; // never loaded: only its looks are asked
    kvr::MapView view;
    QImage frame{375, 554, QImage::Format_ARGB32_Premultiplied};

    Map() {
        view.resize(375, 554);
        view.setRegion({{32.066, 118.784}, 0.05, 0.05}, false);
        view.setLookProvider([this](kvr::MapView::MarkId, const QVariant& record) { return home.markLook(record); });
        // The local server's generated fleet: the cars `kvr-server --cars 5000` serves.
        const QList<kvr::server::FleetCar> cars = kvr::server::generatedCars(kMarks);
        for (const kvr::server::FleetCar& car : cars)
            view.addMark(*car.position,
                         QVariant::fromValue(std::make_shared<kvr::KVRCarModel>(car.record.toVariantMap())));
        paint(); // the looks are built once, as on the screen
    }
    void paint() { view.render(&frame); }
};

void BM_PanFrame(benchmark::State& state) {
    Map map;
    int step = 0;
    for (auto _ : state) {
        const QPointF c = map.view.pointForCoord(map.view.center());
        const double d = step++ % 2 ? -1 : 1; // to and fro, so every frame shows all marks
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

} // namespace

KVR_WIDGET_BENCHMARK_MAIN()
