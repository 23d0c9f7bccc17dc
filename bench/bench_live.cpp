// The spectrum of one 2048-sample block (budget: 0.05 ms), the whole
// processing of one captured block (mono mix, levels and spectrum), and one
// frame of each live style over a 185 x 32 notch at 1x and 2x (budget:
// 0.5 ms, aim 0.2 ms), with the showcase inputs and the time running. The
// style frames also report the drawing thread's operator-new calls a frame.
// Frames are timed in CPU time of the whole process, so that any work the
// raster engine hands to its pool workers counts. Then one second of each
// animated style as its view draws it: the clock's 30 frames over its whole
// extent, or frames at the style's own pace over only what changed, with the
// pixels drawn a second. Each music style's frame is also timed as the
// overlay draws it over music: levels of a beat with a bass line and chords,
// analysed and smoothed block by block as the capture does, a frame a block;
// and the same frame on an overlay panel, with a compositor and without one,
// from the block heard to the frame sent: its moving part drawn where it
// changed, laid over what lies under it and, without, cut to its pixels.

#include "AllocationCounter.h"
#include "OverlayDesktop.h"
#include "OverlayWindows.h"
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
#include <QQmlEngine>
#include <QQuickWindow>

#include <benchmark/benchmark.h>

#include <array>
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

// Times frames of style id on a 400 x 120 canvas over a 185 x 32 notch at
// the scale of state's second argument; next(in) sets each frame's inputs.
template <typename Next>
void timeFrames(benchmark::State& state, LiveInputs& in, Next&& next)
{
    const int id = int(state.range(0));
    const double dpr = double(state.range(1));
    const QSizeF canvas(400, 120);
    QImage image((canvas * dpr).toSize(), QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(dpr);
    const Appearance appearance = Appearance::preferred(id);
    long long allocations = 0;
    for (auto _ : state) {
        next(in);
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

void liveStyleFrame(benchmark::State& state)
{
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
    std::array<double, LiveDrawing::demoBandCount> bands {};
    timeFrames(state, in, [&](LiveInputs& in) {
        time += 1.0 / 30;
        bands = LiveDrawing::demoBands(time);
        in.time = time;
        in.bands = bands;
        in.left = 0.5 + 0.3 * std::sin(2 * time);
        in.right = 0.5 + 0.3 * std::cos(1.7 * time);
    });
}
BENCHMARK(liveStyleFrame)
    ->ArgNames({"style", "scale"})
    ->ArgsProduct({benchmark::CreateDenseRange(57, 72, 1), {1, 2}})
    ->MeasureProcessCPUTime()
    ->Unit(benchmark::kMicrosecond);
// The live styles' own renderer on a machine of the benchmark's, without sound.
struct LiveStyles {
    MemoryDefaults defaults;
    ManualClock clock;
    MemoryPowerSource power;
    MemoryMetricSource metrics;
    LiveState live{defaults, clock, power, metrics, false};
    SystemAudio audio{clock, [] { return std::unique_ptr<AudioCapture>(); }};
    LiveArtwork artwork{live, audio, clock};
};

void animatedStyleSecond(benchmark::State& state)
{
    const int id = int(state.range(0));
    const bool paced = state.range(1) != 0;
    LiveStyles styles;
    ManualClock& clock = styles.clock;
    MemoryMetricSource& metrics = styles.metrics;
    LiveState& live = styles.live;
    LiveArtwork& artwork = styles.artwork;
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

// Band and channel levels of successive blocks of music, as the music
// styles read them.
struct HeardBlock {
    std::array<double, AudioProcessor::bandCount> bands {};
    double left = 0;
    double right = 0;
};

std::vector<HeardBlock> heardMusic()
{
    constexpr int rate = 48000;
    constexpr int block = 2048;
    constexpr int blocks = 96;  // about four seconds: four bars of eight beats
    constexpr double beat = 0.125;
    const double bass[] = {110, 146.8, 164.8, 130.8};
    const double chord[] = {440, 587.3, 659.3, 523.3};
    std::vector<float> samples(size_t(block) * 2);
    std::vector<HeardBlock> heard;
    AudioProcessor processor;
    std::array<double, AudioProcessor::bandCount> smoothed {};
    unsigned noise = 1;
    for (int b = 0; b < blocks; ++b) {
        for (int i = 0; i < block; ++i) {
            const double t = double(b * block + i) / rate;
            const int n = int(t / beat);
            const double inBeat = t - n * beat;
            const double decay = std::exp(-inBeat * 18);
            double v = 0.3 * decay * std::sin(2 * std::numbers::pi * bass[(n / 8) % 4] * t) +
                       0.2 * decay * std::sin(2 * std::numbers::pi * chord[(n + n / 8) % 4] * t);
            noise = noise * 1664525u + 1013904223u;
            if (n % 2 == 0)
                v += 0.5 * std::max(0.0, 1 - inBeat / 0.1) * std::sin(2 * std::numbers::pi * (55 - 120 * inBeat) * t);
            else
                v += 0.1 * std::max(0.0, 1 - inBeat / 0.11) * (double(noise >> 8) / double(1 << 24) * 2 - 1);
            samples[size_t(2 * i)] = float(v);
            samples[size_t(2 * i + 1)] = float(v * 0.8);
        }
        const AudioBlock audio{AudioFormat{rate, 2, true}, samples, {}};
        const auto result = processor.process(audio, double(b));
        if (!result)
            continue;
        HeardBlock h;
        for (size_t k = 0; k < smoothed.size() && k < size_t(result->bands.size()); ++k)
            smoothed[k] = SystemAudio::smoothed(smoothed[k], result->bands[qsizetype(k)]);
        h.bands = smoothed;
        h.left = result->left;
        h.right = result->right;
        heard.push_back(h);
    }
    return heard;
}

void musicStyleFrame(benchmark::State& state)
{
    static const std::vector<HeardBlock> heard = heardMusic();
    LiveInputs in;
    double time = 8.13e8;
    size_t next = 0;
    timeFrames(state, in, [&](LiveInputs& in) {
        const HeardBlock& block = heard[next];
        next = (next + 1) % heard.size();
        time += 2048.0 / 48000;
        in.time = time;
        in.bands = block.bands;
        in.left = block.left;
        in.right = block.right;
    });
}
BENCHMARK(musicStyleFrame)
    ->ArgNames({"style", "scale"})
    ->ArgsProduct({{57, 58, 59, 63, 64, 65}, {1, 2}})
    ->MeasureProcessCPUTime()
    ->Unit(benchmark::kMicrosecond);
// The music styles over the heard levels the benchmark hands it block by
// block; where a frame reaches, as the live styles' own renderer says.
class HeardRenderer : public LiveArtworkRenderer {
public:
    explicit HeardRenderer(const LiveArtworkRenderer& styles) : m_styles(styles) { install(this); }
    ~HeardRenderer() override { install(nullptr); }

    void draw(QPainter& painter, QSizeF size, double, const ThemeArtworkOptions& options) override
    {
        ++draws;
        LiveDrawing::draw(painter, size, options.theme.id, options.appearance, options.durevWidth,
                          options.durevHeight, options.showHardware, m_inputs);
    }
    bool pacedByData(const ThemeArtworkOptions&) const override { return true; }
    QRectF extent(QSizeF size, const ThemeArtworkOptions& options) const override
    {
        return m_styles.extent(size, options);
    }
    QRectF frameChange(QSizeF size, const ThemeArtworkOptions& options, double from, double to) const override
    {
        return m_styles.frameChange(size, options, from, to);
    }
    int frameInterval(QSizeF size, const ThemeArtworkOptions& options) const override
    {
        return m_styles.frameInterval(size, options);
    }

    void hear(const HeardBlock& block, double time)
    {
        m_block = block;
        m_inputs.time = time;
        m_inputs.bands = m_block.bands;
        m_inputs.left = m_block.left;
        m_inputs.right = m_block.right;
        emit framesAdvanced();
    }

    int draws = 0;

private:
    const LiveArtworkRenderer& m_styles;
    HeardBlock m_block;
    LiveInputs m_inputs;
};

// A moving style on an overlay's artwork panel, with or without a
// compositor, its levels handed over block by block: each block is a frame,
// drawn, laid over what lies under it, cut without a compositor and sent
// (to the offscreen platform's memory rather than an X server) before
// hearNext() returns.
class MusicPanel {
public:
    MusicPanel(int style, bool composited) : m_renderer(m_styles.artwork), m_overlay(m_engine, m_styles.clock, &m_desktop)
    {
        m_desktop.setCompositing(composited);
        const QString id = QStringLiteral("bench");
        CompositionArtwork composition;
        composition.layerThemes = {*Theme::find(style)};
        composition.displayID = id;
        composition.animate = true;
        composition.showHardware = true;
        DisplayOverlayPlan display;
        display.displayID = id;
        display.artworkFrame = QRectF(500, 0, 512, 232);
        display.composition = composition;
        m_overlay.show(OverlayPlan{{display}});
        for (int turns = 0; turns < 50; ++turns)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    // Whether the blocks heard draw frames.
    bool animating()
    {
        const int before = m_renderer.draws;
        hearNext();
        return m_renderer.draws > before;
    }
    void hearNext()
    {
        static const std::vector<HeardBlock> heard = heardMusic();
        m_time += 2048.0 / 48000;
        m_styles.clock.advance(43);
        m_renderer.hear(heard[m_next], m_time);
        m_next = (m_next + 1) % heard.size();
    }

private:
    LiveStyles m_styles;
    HeardRenderer m_renderer;
    QQmlEngine m_engine;
    MemoryOverlayDesktop m_desktop;
    OverlayWindows m_overlay;
    size_t m_next = 0;
    double m_time = 8.13e8;
};

// The whole of a frame in the process, from the block heard to the frame
// sent, with the operator-new calls it makes; cut: without a compositor, as
// cut to the frame's pixels.
void panelFrames(benchmark::State& state)
{
    MusicPanel panel(int(state.range(0)), state.range(1) == 0);
    if (!panel.animating()) {
        state.SkipWithError("the style does not animate");
        return;
    }
    long long allocations = 0;
    for (auto _ : state) {
        const long long before = AllocationCounter::count();
        panel.hearNext();
        allocations += AllocationCounter::count() - before;
    }
    state.counters["allocs/frame"] = benchmark::Counter(double(allocations) / double(state.iterations()));
}

void musicStylePanelFrame(benchmark::State& state)
{
    panelFrames(state);
}
BENCHMARK(musicStylePanelFrame)
    ->ArgNames({"style", "cut"})
    ->ArgsProduct({{57, 58, 59, 63, 64, 65}, {0, 1}})
    ->MeasureProcessCPUTime()
    ->Unit(benchmark::kMicrosecond);

// The same for the styles that move by themselves, a frame a block: the
// comet orbits the notch, which is drawn again with each frame.
void animatedStylePanelFrame(benchmark::State& state)
{
    panelFrames(state);
}
BENCHMARK(animatedStylePanelFrame)
    ->ArgNames({"style", "cut"})
    ->ArgsProduct({{67, 71, 72}, {0, 1}})
    ->MeasureProcessCPUTime()
    ->Unit(benchmark::kMicrosecond);
} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    // As the application draws a frame: in the turn its data arrives.
    qputenv("QT_QPA_UPDATE_IDLE_TIME", "0");
    QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
