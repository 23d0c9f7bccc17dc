// One frame of the year and month dot grids at a large card's size (budget:
// 0.5 ms for the year grid), and one 720p camera frame drawn into the mirror's
// tall preview (times 30 a second gives the preview's share of a core).

#include "MirrorPreviewItem.h"
#include "TimeDots.h"

#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QVideoFrame>
#include <QVideoSink>

#include <benchmark/benchmark.h>

namespace {
void drawGrid(benchmark::State& state, TimeDotsMode mode, bool labels, QSize size)
{
    const TimeDotsSnapshot s = TimeDotsSnapshot::make(QDate(2024, 7, 2), 1, QLocale(QLocale::English));
    const DotColors colors{QColor::fromRgbF(0.69f, 0.97f, 0.26f), QColor::fromRgbF(1.0f, 0.39f, 0.28f)};
    QImage image(size * 2, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(2);
    for (auto _ : state) {
        image.fill(Qt::transparent);
        QPainter p(&image);
        drawTimeDots(p, size, s, mode, labels, colors);
    }
}

void yearGridWithLabels(benchmark::State& state) { drawGrid(state, TimeDotsMode::Year, true, {330, 130}); }
void yearGridOneRow(benchmark::State& state) { drawGrid(state, TimeDotsMode::Year, false, {330, 50}); }
void monthGrid(benchmark::State& state) { drawGrid(state, TimeDotsMode::Month, false, {150, 100}); }

// A webcam's uncompressed 4:2:2 picture, as V4L2 delivers it.
void mirrorPreviewFrame(benchmark::State& state)
{
    QVideoFrame frame(QVideoFrameFormat(QSize(1280, 720), QVideoFrameFormat::Format_YUYV));
    frame.map(QVideoFrame::WriteOnly);
    for (int y = 0; y < 720; ++y)
        for (int x = 0; x < frame.bytesPerLine(0); ++x)
            frame.bits(0)[y * frame.bytesPerLine(0) + x] = uchar((x + y) & 0xff);
    frame.unmap();
    MirrorPreviewItem preview;
    preview.setSize(QSizeF(300, 200));
    QImage image(QSize(600, 400), QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(2);
    for (auto _ : state) {
        preview.sink()->setVideoFrame(frame);
        QPainter p(&image);
        preview.paint(&p);
    }
}
} // namespace

BENCHMARK(yearGridWithLabels)->Unit(benchmark::kMicrosecond);
BENCHMARK(yearGridOneRow)->Unit(benchmark::kMicrosecond);
BENCHMARK(monthGrid)->Unit(benchmark::kMicrosecond);
BENCHMARK(mirrorPreviewFrame)->Unit(benchmark::kMicrosecond);

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
