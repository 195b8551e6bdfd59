// The scanner's reading of one camera frame, through the media module as the
// scanner reads it: the frame converted out of the camera's format (YUYV,
// 640x480), cropped to the scan box, grey, decoded. A frame with a VIN code
// inside the box, and one with only a textured background (the reader's worst
// case: it searches the whole box and finds nothing).
#include <benchmark/benchmark.h>

#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QRandomGenerator>
#include <QVideoFrame>
#include <QVideoFrameFormat>
#include <QVideoSink>
#include <memory>

#include "platform/Media.h"
#include "platform/QrCode.h"
#include "platform/media/MediaModule.h"

namespace {

const QRect kBox(160, 80, 320, 320);

// A camera-like picture: uneven light and noise, the code (if any) tilted a
// little inside the box.
QImage picture(bool withCode) {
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

// The picture as a webcam hands it over: packed YUYV 4:2:2 (BT.601, video range).
QVideoFrame yuyvFrame(const QImage& rgb) {
    QVideoFrame frame(QVideoFrameFormat(rgb.size(), QVideoFrameFormat::Format_YUYV));
    if (!frame.map(QVideoFrame::WriteOnly))
        return QVideoFrame();
    auto luma = [](QRgb c) { return uchar(16 + (66 * qRed(c) + 129 * qGreen(c) + 25 * qBlue(c) + 128) / 256); };
    for (int y = 0; y < rgb.height(); ++y) {
        const auto* in = reinterpret_cast<const QRgb*>(rgb.constScanLine(y));
        uchar* out = frame.bits(0) + y * frame.bytesPerLine(0);
        for (int x = 0; x + 1 < rgb.width(); x += 2) {
            const QRgb a = in[x], b = in[x + 1];
            const int r = (qRed(a) + qRed(b)) / 2, g = (qGreen(a) + qGreen(b)) / 2, bl = (qBlue(a) + qBlue(b)) / 2;
            out[2 * x] = luma(a);
            out[2 * x + 1] = uchar(128 + (-38 * r - 74 * g + 112 * bl + 128) / 256);
            out[2 * x + 2] = luma(b);
            out[2 * x + 3] = uchar(128 + (112 * r - 94 * g - 18 * bl + 128) / 256);
        }
    }
    frame.unmap();
    return frame;
}

void BM_ReadFrame(benchmark::State& state, bool withCode) {
    kvr::MediaModule* module = kvr::Media::module();
    if (!module) {
        state.SkipWithError("no media module");
        return;
    }
    std::unique_ptr<kvr::CameraFeed> feed(module->createCamera({}, false));
    auto* sink = qobject_cast<QVideoSink*>(feed->sink());
    const QImage rgb = picture(withCode);
    sink->setVideoFrame(yuyvFrame(rgb));
    const QString expected = withCode ? QStringLiteral("LVKVR2016A0000002") : QString();
    if (module->readCode(feed->frameImage(), kBox) != expected) {
        state.SkipWithError("the frame does not read as expected");
        return;
    }
    for (auto _ : state) {
        // A frame keeps its converted picture: each read gets a new one, as from the camera.
        state.PauseTiming();
        const QVideoFrame frame = yuyvFrame(rgb);
        state.ResumeTiming();
        sink->setVideoFrame(frame);
        benchmark::DoNotOptimize(module->readCode(feed->frameImage(), kBox));
    }
}

BENCHMARK_CAPTURE(BM_ReadFrame, vin_code, true)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_ReadFrame, no_code, false)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    // The figure programs sit one folder below the client and its modules.
    if (qEnvironmentVariableIsEmpty("KVR_MEDIA_MODULE"))
        qputenv("KVR_MEDIA_MODULE",
                QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("../kvr_media")).toLocal8Bit());
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
