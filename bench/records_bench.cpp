// The rental records and the appeal list, offscreen, with answers built here:
// from the answer's bytes (the records: read as the server client reads them)
// or a read answer (the appeals) to the first painted frame of the screen, and
// one scroll frame (move the content 37 pt and paint the 375 x 667 screen).
#include <benchmark/benchmark.h>

#include "bench/WidgetBenchMain.h"

#include <QImage>
#include <QJsonDocument>
#include <QPainter>
#include <memory>

#include "app/core/AnswerReader.h"

#include "member/KVRComplaintViewController.h"
#include "rental/KVRRecordListViews.h"
#include "rental/KVRRentCarRecordViewController.h"

namespace {

using namespace kvr;

// Puts the rows under data.list, the place AnswerReader::readList takes records from; state and
// msg stay behind in the head.
Answer listAnswer(const QVariantList& list) {
    return Answer{{"state", "1"}, {"msg", "操作成功"}, {"data", QVariantMap{{"list", list}}}};
}

Answer rentals(int n) {
    QVariantList list;
    list.reserve(n);
    // Values vary with i so that rows differ and some fields are blank: i = 42 gives rentNum
    // R2016121700042 and an empty totalCost, since 42 divides by 7. Every eleventh record has no
    // endTime, and records 0, 77, 154 and so on lack both.
    for (int i = 0; i < n; ++i)
        list.append(QVariantMap{{"rentNum", QStringLiteral("R20161217%1").arg(i, 5, 10, QLatin1Char('0'))},
                                {"numberPlate", QStringLiteral("苏A·D%1").arg(i % 10000, 4, 10, QLatin1Char('0'))},
                                {"currentSOC", QString::number(i % 100) + QStringLiteral(".5")},
                                {"totalCost", i % 7 ? QString::number(i % 500) + QStringLiteral(".25") : QString()},
                                {"endTime", i % 11 ? QStringLiteral("2026-12-16 09:00:00") : QString()},
                                {"startTime", QStringLiteral("2026-12-16 08:00:00")},
                                {"rentState", "1"},
                                {"cost", "12"},
                                {"startStation", "澜途大道中心充电站"},
                                {"endStation", "雁鸣路充电站"},
                                {"memberId", "M1"},
                                {"isReView", "0"},
                                {"leasFee", ""},
                                {"currentMileage", "120"}});
    return listAnswer(list);
}

// A list answer's records as requestList reads them from its bytes.
template <class Record>
std::vector<Record> listRecords(const Answer& answer) {
    QVariantMap head;
    std::vector<Record> records;
    // Goes through compact JSON rather than filling records directly, so the scroll benchmarks
    // show records that came through the same reader as the timed ones. The head is read but not
    // needed here.
    AnswerReader::readList(QJsonDocument::fromVariant(answer).toJson(QJsonDocument::Compact), &head, &records);
    return records;
}

Answer appeals(int n) {
    const QString words = QStringLiteral("还车时停车场道闸故障，车辆无法进入站点，被判定为非法还车，请核实处理。");
    QVariantList list;
    list.reserve(n);
    for (int i = 0; i < n; ++i) {
        // 37 and 281 share no factor, so any 281 appeals in a row have 281 different lengths: 20,
        // 57, 94 and so on, with i = 8 wrapping round to 35. Neighbouring rows therefore hold
        // texts of different lengths.
        const int length = 20 + (i * 37) % 281; // 20 to 300 characters
        QString text;
        while (text.size() < length)
            text += words;
        // The loop adds whole sentences and can overshoot; the cut brings the text to exactly the
        // chosen length.
        text.truncate(length);
        list.append(QVariantMap{{"sourceNum", QStringLiteral("R%1").arg(i)},
                                {"createDT", "2026-12-15 10:00:00"},
                                {"reViewTxt", text},
                                {"isHandle", QString::number(i % 2)},
                                {"handleDT", "2026-12-16 10:00:00"},
                                {"handleReply", "已处理"}});
    }
    return listAnswer(list);
}

template <class Screen>
std::unique_ptr<Screen> openScreen() {
    auto screen = std::make_unique<Screen>();
    // The same size as the frame images the callers paint into, so one render covers the whole
    // screen.
    screen->resize(375, 667);
    screen->loadViewIfNeeded();
    screen->show();
    return screen;
}

void paint(QWidget* screen, QImage* frame) {
    // The painter lives only for this call, so it has let go of the image before the next frame
    // paints on it.
    QPainter p(frame);
    screen->render(&p);
}

qsizetype rowWidgets(TableView* table) {
    // Searches all descendants of the viewport, so hidden cells still parented there count too,
    // unlike visibleCells().
    return table->viewport()->findChildren<TableViewCell*>().size();
}

// Moves the table 37 pt a frame (back to the top at the end) and paints the screen.
void scrollFrames(benchmark::State& state, QWidget* screen, TableView* table) {
    QImage frame(375, 667, QImage::Format_ARGB32_Premultiplied);
    // Read once before the loop, so the table must already hold its records when this is called.
    const int end = table->maximumOffset().y();
    int y = 0;
    qsizetype mostLive = 0;
    for (auto _ : state) {
        // With an end of 100 the offsets run 37, 74, 0, 37. A table that can move less than 37 pt
        // stays at 0.
        y = y + 37 > end ? 0 : y + 37;
        table->setContentOffset(QPoint(0, y));
        paint(screen, &frame);
        mostLive = std::max(mostLive, table->visibleCells().size());
    }
    state.counters["live_rows_max"] = double(mostLive);
    state.counters["row_widgets"] = double(rowWidgets(table));
}

void BM_RecordsAnswerToFirstFrame(benchmark::State& state) {
    // Built once outside the loop, so making and serialising the 2000 records is not timed.
    const QByteArray body = QJsonDocument::fromVariant(rentals(2000)).toJson(QJsonDocument::Compact);
    QImage frame(375, 667, QImage::Format_ARGB32_Premultiplied);
    qsizetype live = 0;
    for (auto _ : state) {
        // Each round needs a fresh screen for its paint to be a first frame; building and showing
        // it is kept off the clock.
        state.PauseTiming();
        auto screen = openScreen<KVRRentCarRecordViewController>();
        state.ResumeTiming();
        QVariantMap head;
        std::vector<KVRRentCarRecordModel> records;
        if (!AnswerReader::readList(body, &head, &records)) {
            state.SkipWithError("the answer does not read");
            return;
        }
        screen->recordsAnswered(1, std::move(records));
        paint(screen.get(), &frame);
        // Counting the rows and destroying the screen are not timed. The clock must run again
        // before the round ends, because the next one starts by pausing it.
        state.PauseTiming();
        live = screen->weekView()->visibleCells().size();
        screen.reset();
        state.ResumeTiming();
    }
    state.counters["live_rows"] = double(live);
    state.counters["answer_bytes"] = double(body.size());
}
BENCHMARK(BM_RecordsAnswerToFirstFrame)->Unit(benchmark::kMillisecond);

void BM_RecordsScrollFrame(benchmark::State& state) {
    auto screen = openScreen<KVRRentCarRecordViewController>();
    // The table is filled before scrollFrames starts its loop, so only moving and painting are
    // timed.
    screen->recordsAnswered(1, listRecords<KVRRentCarRecordModel>(rentals(2000)));
    scrollFrames(state, screen.get(), screen->weekView());
}
BENCHMARK(BM_RecordsScrollFrame)->Unit(benchmark::kMillisecond);

void BM_AppealsAnswerToFirstFrame(benchmark::State& state) {
    const QByteArray body = QJsonDocument::fromVariant(appeals(1000)).toJson(QJsonDocument::Compact);
    QImage frame(375, 667, QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        state.PauseTiming();
        auto screen = openScreen<KVRComplaintViewController>();
        state.ResumeTiming();
        QVariantMap head;
        std::vector<KVRAppealModel> records;
        AnswerReader::readList(body, &head, &records);
        // The records are declared inside the loop and read anew each round, so they can be moved
        // away here.
        screen->appealsAnswered(sharedRecords(std::move(records)));
        paint(screen.get(), &frame);
        state.PauseTiming();
        screen.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_AppealsAnswerToFirstFrame)->Unit(benchmark::kMillisecond);

void BM_AppealsScrollFrame(benchmark::State& state) {
    auto screen = openScreen<KVRComplaintViewController>();
    screen->appealsAnswered(sharedRecords(listRecords<KVRAppealModel>(appeals(1000))));
    scrollFrames(state, screen.get(), screen->listView());
}
BENCHMARK(BM_AppealsScrollFrame)->Unit(benchmark::kMillisecond);

} // namespace

KVR_WIDGET_BENCHMARK_MAIN()
