// Route search across the district's streets, on foot and by car, with the
// graph loaded (aim: 5 ms or less a query), beside the time to read the road
// file and build the graph; and one guidance fix on a ten-step route (aim:
// 50 µs or less).
#include <benchmark/benchmark.h>

#include <QDateTime>
#include <cmath>

#include "platform/GuidanceEngine.h"
#include "platform/Roads.h"
#include "platform/RouteSearch.h"

namespace {

using namespace kvr;

void BM_LoadRoadGraph(benchmark::State& state) {
    for (auto _ : state) {
        RoadGraph graph(loadRoads(defaultRoadFile()));
        benchmark::DoNotOptimize(graph.nodeCount());
    }
}
BENCHMARK(BM_LoadRoadGraph)->Unit(benchmark::kMillisecond);

// Corners and edge middles of the district, each searched to the one across.
const QList<QPair<GeoCoord, GeoCoord>>& acrossTheDistrict() {
    static const QList<QPair<GeoCoord, GeoCoord>> pairs{
        {{32.079248, 118.759755}, {32.0527, 118.8081}}, // north-west to south-east corner
        {{32.0527, 118.8081}, {32.079248, 118.759755}},
        {{32.0869, 118.7995}, {32.0452, 118.7683}}, // north-east to south-west
        {{32.0452, 118.7683}, {32.0869, 118.7995}},
        {{32.0830, 118.7795}, {32.0490, 118.7885}}, // north edge to south edge
    };
    return pairs;
}

void search(benchmark::State& state, TravelMode mode) {
    const auto graph = RoadGraph::shared();
    const auto& pairs = acrossTheDistrict();
    qsizetype i = 0;
    for (auto _ : state) {
        Route route;
        const auto& [from, to] = pairs[i++ % pairs.size()];
        if (graph->search(from, to, mode, &route) != RouteError::None) {
            state.SkipWithError("no route across the district");
            break;
        }
        benchmark::DoNotOptimize(route.steps.size());
    }
}
void BM_WalkingRouteAcross(benchmark::State& state) {
    search(state, TravelMode::Walking);
}
void BM_DrivingRouteAcross(benchmark::State& state) {
    search(state, TravelMode::Driving);
}
BENCHMARK(BM_WalkingRouteAcross)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DrivingRouteAcross)->Unit(benchmark::kMillisecond);

// Ten steps of 240 m turning left and right in turn, points every 30 m.
QList<RouteStep> tenSteps() {
    constexpr double kLat = 32.066, kLng = 118.784, kPerDegree = 111195.0;
    auto at = [&](double east, double north) {
        return GeoCoord{kLat + north / kPerDegree, kLng + east / (kPerDegree * std::cos(kLat * M_PI / 180))};
    };
    QList<RouteStep> steps;
    double x = 0, y = 0;
    for (int i = 0; i < 10; ++i) {
        const double dx = i % 2 ? 0 : 240, dy = i % 2 ? 240 : 0;
        RouteStep s;
        s.entrance = at(x, y);
        s.exit = at(x + dx, y + dy);
        for (int k = 0; k <= 8; ++k)
            s.points.append(toMapPoint(at(x + dx * k / 8, y + dy * k / 8)));
        s.instruction = QStringLiteral("沿路向前步行240米");
        s.entranceInstruction = QStringLiteral("左转，-");
        steps.append(s);
        x += dx;
        y += dy;
    }
    return steps;
}

void BM_GuidanceFixOnTenStepRoute(benchmark::State& state) {
    GuidanceEngine engine({QStringLiteral("距离车辆 %1 米"), QStringLiteral("到达车辆位置 导航结束")});
    engine.setRoute(tenSteps());
    // On the first step, between two of its points: every point and segment is measured.
    const GeoCoord member{32.066 + 3 / 111195.0, 118.784 + 100 / (111195.0 * std::cos(32.066 * M_PI / 180))};
    const QDateTime now(QDate(2026, 12, 17), QTime(10, 0), Qt::UTC);
    for (auto _ : state)
        benchmark::DoNotOptimize(engine.fix(member, now));
}
BENCHMARK(BM_GuidanceFixOnTenStepRoute)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
