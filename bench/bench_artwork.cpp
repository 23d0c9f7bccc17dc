// One frame of every still-drawn design at a 185 x 32 notch, drawn into a
// reused image as an overlay panel would, at device pixel ratios 1 and 2.
// Budget: 0.5 ms of CPU a frame for every design.
#include "Appearance.h"
#include "Theme.h"
#include "ThemeArtwork.h"

#include <benchmark/benchmark.h>

#include <QGuiApplication>
#include <QImage>
#include <QPainter>

namespace {

constexpr QSizeF canvas(400, 120);
// Mid-2026, so every time-driven construction moves.
constexpr double frameTime = 8.13e8 + 0.37;

void drawFrame(benchmark::State& state, int themeID, double dpr)
{
    ThemeArtworkOptions options;
    options.theme = *Theme::find(themeID);
    options.appearance = Appearance::preferred(themeID);
    options.durevWidth = 185;
    options.durevHeight = 32;
    options.showHardware = true;
    options.animate = true;

    ThemeArtwork artwork;
    QImage image((canvas * dpr).toSize(), QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(dpr);
    for (auto _ : state) {
        image.fill(Qt::transparent);
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        artwork.draw(painter, canvas, frameTime, options);
        painter.end();
        benchmark::DoNotOptimize(image.constBits());
    }
}

} // namespace

int main(int argc, char** argv)
{
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    for (const Theme& theme : Theme::all()) {
        if (theme.live())
            continue;
        for (double dpr : {1.0, 2.0}) {
            const std::string name = "design/" + std::to_string(theme.id) + "/dpr:" + std::to_string(int(dpr));
            benchmark::RegisterBenchmark(name.c_str(), drawFrame, theme.id, dpr)->Unit(benchmark::kMicrosecond);
        }
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
