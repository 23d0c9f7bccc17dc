// One frame of a moving design on 1, 2 and 4 displays: from the frame
// clock's tick to every display's overlay window having sent its frame, on
// the software scene graph as the application draws. Each window repaints
// only the part its moving layer can reach. "per display" is the CPU of a
// frame divided by the displays; the budget is that an added display costs
// no more than the first, which a loaded machine blurs: compare runs made
// side by side.

#include "Clock.h"
#include "LiveArtworkRenderer.h"
#include "MovingScreens.h"

#include <QGuiApplication>
#include <QPainter>

#include <benchmark/benchmark.h>

#include <cmath>

namespace {

// Bars whose heights follow the frame time, standing in for the music styles.
class BarsRenderer : public LiveArtworkRenderer {
public:
    void draw(QPainter& painter, QSizeF size, double time, const ThemeArtworkOptions& options) override
    {
        const QRectF reach = extent(size, options);
        const double width = reach.width() / 24;
        for (int i = 0; i < 24; ++i) {
            const double level = 0.5 + 0.5 * std::sin(time * 7 + i);
            painter.fillRect(QRectF(reach.left() + i * width, reach.top(), width * 0.7, reach.height() * level),
                             QColor::fromHsv(i * 15, 200, 255, 220));
        }
    }
    QRectF extent(QSizeF size, const ThemeArtworkOptions& options) const override
    {
        Q_UNUSED(options);
        return QRectF(size.width() / 4, 0, size.width() / 2, 40);
    }
};

void tickOnDisplays(benchmark::State& state)
{
    const int displays = int(state.range(0));
    BarsRenderer renderer;
    LiveArtworkRenderer::install(&renderer);
    ManualClock clock;
    FrameClock frames(clock);
    int sent = 0;
    {
        const MovingScreens screens(displays, QSize(512, 120), frames, [&sent] { ++sent; });
        // Until the windows have shown their first frames.
        while (sent < displays)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        for (auto _ : state) {
            sent = 0;
            clock.advance(FrameClock::intervalMs);
            while (sent < displays)
                QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        }
    }
    LiveArtworkRenderer::install(nullptr);
    state.counters["per display"] =
        benchmark::Counter(double(state.iterations()) * displays, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(tickOnDisplays)->ArgName("displays")->Arg(1)->Arg(2)->Arg(4)->MeasureProcessCPUTime()->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    // As the application: a window asked to update draws in the next turn.
    qputenv("QT_QPA_UPDATE_IDLE_TIME", "0");
    QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
