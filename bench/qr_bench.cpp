// The scanner worker's reading of one camera frame: crop to the scan box,
// grey, decode. A 640x480 frame with a VIN code inside the box, and one with
// only a textured background (the reader's worst case: it searches the whole
// box and finds nothing).
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QImage>
#include <QPainter>
#include <QRandomGenerator>

#include "platform/QrCode.h"

namespace {

const QRect kBox(160, 80, 320, 320);

// A camera-like frame: uneven light and noise, the code (if any) tilted a
// little inside the box.
QImage frame(bool withCode) {
    QImage img(640, 480, QImage::Format_RGB32);
    QRandomGenerator rng(7);
    for (int y = 0; y < img.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(img.scanLine(y));
        for (int x = 0; x < img.width(); ++x) {
            const int v = 120 + (x + y) / 20 + int(rng.bounded(24));
            line[x] = qRgb(v, v, v - 10);
        }
    }
    if (withCode) {
        const QImage code = kvr::QrCode::encode(QStringLiteral("LVKVR2016A0000002"), 240);
        QPainter p(&img);
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        p.translate(kBox.center());
        p.rotate(8);
        p.drawImage(QPoint(-code.width() / 2, -code.height() / 2), code);
    }
    return img;
}

void BM_ReadFrame(benchmark::State& state, bool withCode) {
    const QImage img = frame(withCode);
    const QString expected = withCode ? QStringLiteral("LVKVR2016A0000002") : QString();
    if (kvr::QrCode::decodeIn(img, kBox) != expected) {
        state.SkipWithError("the frame does not read as expected");
        return;
    }
    for (auto _ : state)
        benchmark::DoNotOptimize(kvr::QrCode::decodeIn(img, kBox));
}

BENCHMARK_CAPTURE(BM_ReadFrame, vin_code, true)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_ReadFrame, no_code, false)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
