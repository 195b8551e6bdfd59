// One tick of the reservation list's countdown with 1,000 car reservations,
// offscreen: a second passes, every record is recounted from its deadline,
// the rows in view take their new counts and what changed is painted.
#include <benchmark/benchmark.h>

#include "bench/PaintCount.h"
#include "bench/WidgetBenchMain.h"

#include "platform/Clock.h"
#include "platform/TableView.h"
#include "rental/KVRAppointmentViewController.h"

namespace {

using namespace kvr;

QList<KVRAppointmentModelPtr> thousandHolds() {
    QList<KVRAppointmentModelPtr> out;
    out.reserve(1000);
    for (int i = 0; i < 1000; ++i) {
        // Holds of 1 to 10 hours, so that none ends while the figure runs.
        const int hours = 1 + i % 10;
        out.append(std::make_shared<KVRAppointmentModel>(
            QVariantMap{{"id", QString::number(9000 + i)},
                        {"type", "0"},
                        {"vin", QStringLiteral("LKVRS16E%1").arg(1000 + i, 9, 10, QLatin1Char('0'))},
                        {"numberPlate", QStringLiteral("苏A·D%1(备用)").arg(1000 + i)},
                        {"electricity", QString::number(i % 101)},
                        {"mileage", QStringLiteral("%1.5").arg(i % 150)},
                        {"startTime", "2026-12-17 10:00:00"},
                        {"endTime", QStringLiteral("2026-12-17 %1:00:00").arg(10 + hours)},
                        {"currentTime", "2026-12-17 10:00:00"}}));
    }
    return out;
}

void BM_CountdownTick(benchmark::State& state) {
    const QDateTime start(QDate(2026, 12, 17), QTime(10, 0, 0));
    Clock::setManual(start);
    auto list = std::make_shared<SharedList<KVRAppointmentModel>>();
    KVRAppointmentViewController screen;
    screen.setAppointmentCarList(list);
    screen.resize(375, 667);
    screen.loadViewIfNeeded();
    screen.show();
    list->refill(thousandHolds());
    bench::PaintCount::exposeShown();
    bench::PaintCount painted;
    // Within the first hour, so that no hold ends while the figure runs.
    int second = 0;
    for (auto _ : state) {
        second = second % 3599 + 1;
        Clock::setManual(start.addSecs(second));
        screen.countDown();
        bench::PaintCount::paintPending();
    }
    state.counters["records"] = double(list->size());
    state.counters["paints_per_tick"] = double(painted.paints) / double(state.iterations());
    state.counters["live_rows"] = double(screen.appointmentView()->visibleCells().size());
}
BENCHMARK(BM_CountdownTick)->Unit(benchmark::kMicrosecond);

} // namespace

KVR_WIDGET_BENCHMARK_MAIN()
