// The message list with 5,000 messages, offscreen: a refill of the shared
// list while the list screen is open (records to reloaded visible rows, the
// rows that changed painted), and
// one scroll frame of that screen (move the content and paint it).
#include <benchmark/benchmark.h>

#include "bench/PaintCount.h"
#include "bench/WidgetBenchMain.h"

#include <QImage>
#include <QPainter>

#include "member/KVRMessageListViewController.h"
#include "member/KVRMessageListTableViewCell.h"

namespace {

using namespace kvr;

// Builds message records whose titles carry the round number, and measures a list screen that
// shows them. Each benchmark opens its own screen through OpenList, which fills it with round 0
// before timing starts. The refill loop then goes through the shared list and the posted update
// requests, while the scroll loop moves the table and renders the screen straight into an image.
QList<KVRMessageModelPtr> fiveThousandMessages(int round) {
    QList<KVRMessageModelPtr> out;
    out.reserve(5000);
    for (int i = 0; i < 5000; ++i)
        out.append(std::make_shared<KVRMessageModel>(QVariantMap{
            {"id", QString::number(i)},
            {"title", QStringLiteral("通知 %1-%2").arg(round).arg(i)},
            {"content", QStringLiteral("您租用的苏A·D%1已还车，本次费用%2元已从账户余额扣除。").arg(i).arg(i % 97)},
            {"isRead", i % 3 == 0 ? "1" : "0"},
            {"createTime", "2026-12-16 18:42:10"}}));
    return out;
}

struct OpenList {
    SharedListPtr<KVRMessageModel> list = std::make_shared<SharedList<KVRMessageModel>>();
    KVRMessageListViewController screen;
    OpenList() {
        screen.setMessageListArr(list);
        screen.resize(375, 667);
        screen.loadViewIfNeeded();
        screen.show();
        list->refill(fiveThousandMessages(0));
        bench::PaintCount::exposeShown();
    }
    // Counts the row widgets that exist under the viewport, hidden ones included, so it can exceed
    // the number of visible cells.
    qsizetype rowWidgets() { return screen.listView()->viewport()->findChildren<TableViewCell*>().size(); }
};

void BM_MessageListRefill(benchmark::State& state) {
    OpenList open;
    // Two answers taking turns, so every refill brings other records.
    const QList<KVRMessageModelPtr> answers[2] = {fiveThousandMessages(1), fiveThousandMessages(2)};
    int turn = 0;
    // Created after the screen is open, so the paints of opening it are not counted. It counts
    // paint events of all widgets, not refills.
    bench::PaintCount painted;
    for (auto _ : state) {
        open.list->refill(answers[turn]);
        // Part of the timed work: without it the repaints would stay queued and their cost be left
        // out.
        bench::PaintCount::paintPending();
        turn ^= 1;
    }
    state.counters["live_rows"] = double(open.screen.listView()->visibleCells().size());
    state.counters["paints_per_refill"] = double(painted.paints) / double(state.iterations());
    state.counters["row_widgets"] = double(open.rowWidgets());
}
BENCHMARK(BM_MessageListRefill)->Unit(benchmark::kMillisecond);

void BM_MessageListScrollFrame(benchmark::State& state) {
    OpenList open;
    TableView* table = open.screen.listView();
    QImage frame(open.screen.size(), QImage::Format_ARGB32_Premultiplied);
    const int end = table->maximumOffset().y();
    int y = 0;
    qsizetype mostLive = 0;
    for (auto _ : state) {
        // Steps 37 pt a frame and jumps back to the top when the next step would pass the end:
        // with an end of 100 the offsets run 37, 74, 0.
        y = y + 37 > end ? 0 : y + 37;
        table->setContentOffset(QPoint(0, y));
        QPainter p(&frame);
        open.screen.render(&p);
        p.end();
        mostLive = std::max(mostLive, table->visibleCells().size());
    }
    state.counters["live_rows_max"] = double(mostLive);
    state.counters["row_widgets"] = double(open.rowWidgets());
}
BENCHMARK(BM_MessageListScrollFrame)->Unit(benchmark::kMillisecond);

} // namespace

KVR_WIDGET_BENCHMARK_MAIN()
