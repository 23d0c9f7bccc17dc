// The spectrum of one 2048-sample block (budget: 0.05 ms), the whole
// processing of one captured block (mono mix, levels and spectrum), and one
// frame of each live style over a 185 x 32 notch at 1x and 2x (budget:
// 0.5 ms, aim 0.2 ms), with the showcase inputs and the time running. The
// style frames also report the drawing thread's operator-new calls a frame.
// Frames are timed in CPU time of the whole process, so that any work the
// raster engine hands to its pool workers counts. Then one second of each
// animated style as its view draws it: the clock's 30 frames over its whole
// extent, or frames at the style's own pace over only what changed, with the
// pixels drawn a second.

#include "AllocationCounter.h"
#include "AudioAnalysis.h"
#include "AudioProcessor.h"
#include "Clock.h"
#include "Defaults.h"
#include "FrameClock.h"
#include "LiveArtwork.h"
#include "LiveDrawing.h"
#include "LiveState.h"
#include "MetricSource.h"
#include "PowerSource.h"
#include "SystemAudio.h"

#include <QGuiApplication>
#include <QImage>
#include <QPainter>

#include <benchmark/benchmark.h>

#include <cmath>
#include <numbers>
#include <vector>

namespace {
std::vector<float> music(int frames, int channels)
{
    std::vector<float> s(static_cast<size_t>(frames * channels));
    for (int i = 0; i < frames; ++i) {
        const double t = i / 48000.0;
        const float v = float(0.4 * std::sin(2 * std::numbers::pi * 220 * t) + 0.2 * std::sin(2 * std::numbers::pi * 3100 * t));
        for (int c = 0; c < channels; ++c)
            s[size_t(i * channels + c)] = v;
    }
    return s;
}

void spectrumOfABlock(benchmark::State& state)
{
    const auto samples = music(2048, 1);
    for (auto _ : state) {
        auto levels = AudioAnalysis::spectrum(samples, 48000, 24);
        benchmark::DoNotOptimize(levels.data());
    }
}
BENCHMARK(spectrumOfABlock)->Unit(benchmark::kMicrosecond);

void processingOfACapturedBlock(benchmark::State& state)
{
    const auto samples = music(2048, 2);
    const AudioBlock block{AudioFormat{48000, 2, true}, samples, {}};
    AudioProcessor processor;
    double uptime = 0;
    for (auto _ : state) {
        uptime += 1; // past the thirty-a-second limit every time
        auto result = processor.process(block, uptime);
        benchmark::DoNotOptimize(result);
    }
}
BENCHMARK(processingOfACapturedBlock)->Unit(benchmark::kMicrosecond);

void liveStyleFrame(benchmark::State& state)
{
    const int id = int(state.range(0));
    const double dpr = double(state.range(1));
    const QSizeF canvas(400, 120);
    QImage image((canvas * dpr).toSize(), QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(dpr);
    const Appearance appearance = Appearance::preferred(id);
    LiveInputs in;
    in.battery = 0.8;
    in.charging = true;
    in.progress = 0.6;
    in.memory = 0.68;
    in.cpu = 0.42;
    in.networkDown = 1'800'000;
    in.networkUp = 420'000;
    in.networkDownHistory = LiveArtwork::showcaseDownHistory();
    in.networkUpHistory = LiveArtwork::showcaseUpHistory();
    in.taskProgress = 0.62;
    in.notificationAge = 0.35;
    in.lampReveal = 1;
    double time = 8.13e8;
    long long allocations = 0;
    for (auto _ : state) {
        time += 1.0 / 30;
        const auto bands = LiveDrawing::demoBands(time);
        in.time = time;
        in.bands = bands;
        in.left = 0.5 + 0.3 * std::sin(2 * time);
        in.right = 0.5 + 0.3 * std::cos(1.7 * time);
        image.fill(Qt::transparent);
        QPainter painter(&image);
        const long long before = AllocationCounter::count();
        LiveDrawing::draw(painter, canvas, id, appearance, 185, 32, false, in);
        allocations += AllocationCounter::count() - before;
        painter.end();
        benchmark::DoNotOptimize(image.constBits());
    }
    state.counters["allocs/frame"] = benchmark::Counter(double(allocations) / double(state.iterations()));
}
BENCHMARK(liveStyleFrame)
    ->ArgNames({"style", "scale"})
    ->ArgsProduct({benchmark::CreateDenseRange(57, 72, 1), {1, 2}})
    ->MeasureProcessCPUTime()
    ->Unit(benchmark::kMicrosecond);
void animatedStyleSecond(benchmark::State& state)
{
    const int id = int(state.range(0));
    const bool paced = state.range(1) != 0;
    MemoryDefaults defaults;
    ManualClock clock;
    MemoryPowerSource power;
    MemoryMetricSource metrics;
    LiveState live(defaults, clock, power, metrics, false);
    SystemAudio audio(clock, [] { return std::unique_ptr<AudioCapture>(); });
    LiveArtwork artwork(live, audio, clock);
    // A machine at 5 % load.
    metrics.cpu = CPUTicks{0, 0};
    live.refreshMetrics(clock.now());
    clock.advance(1000);
    metrics.cpu = CPUTicks{50, 950};
    live.refreshMetrics(clock.now());

    ThemeArtworkOptions o;
    o.theme = *Theme::find(id);
    o.appearance = Appearance::preferred(id);
    o.animate = true;
    o.displayID = QStringLiteral("bench");
    const QSizeF canvas(400, 120);
    const QRect extent = artwork.extent(canvas, o).toAlignedRect();
    QImage frame(extent.size(), QImage::Format_ARGB32_Premultiplied);
    frame.fill(Qt::transparent);
    const int interval = paced ? artwork.frameInterval(canvas, o) : FrameClock::intervalMs;
    double time = 8.13e8;
    double pixels = 0;
    for (auto _ : state) {
        for (int elapsed = 0; elapsed + interval <= 1000; elapsed += interval) {
            const double next = time + interval / 1000.0;
            const QRect changed =
                paced ? artwork.frameChange(canvas, o, time, next).toAlignedRect().intersected(extent) : extent;
            time = next;
            pixels += double(changed.width()) * changed.height();
            QPainter painter(&frame);
            painter.translate(-extent.topLeft());
            painter.setClipRect(changed);
            painter.setCompositionMode(QPainter::CompositionMode_Source);
            painter.fillRect(changed, Qt::transparent);
            painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
            artwork.draw(painter, canvas, time, o);
        }
        benchmark::DoNotOptimize(frame.constBits());
    }
    state.counters["frames/s"] = double(1000 / interval);
    state.counters["pixels/s"] = pixels / double(state.iterations());
}
BENCHMARK(animatedStyleSecond)
    ->ArgNames({"style", "paced"})
    ->ArgsProduct({{67, 71, 72}, {0, 1}})
    ->MeasureProcessCPUTime()
    ->Unit(benchmark::kMicrosecond);
} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
