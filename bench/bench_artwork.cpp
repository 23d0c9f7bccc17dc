// One frame of every still-drawn design at a 185 x 32 notch, drawn into a
// reused image as an overlay panel would, at device pixel ratios 1 and 2.
// Budget: 0.5 ms of CPU a frame for every design.
// Also one grid card's backdrop over a display-sized wallpaper, which every
// card paints as it scrolls into view, and what a 512 x 232 overlay panel's
// composition can reach, worked out once per render or change of its layers
// on the GUI thread (budget: 2 ms).
#include "Appearance.h"
#include "CompositionArtwork.h"
#include "DesignPreview.h"
#include "DurevPicture.h"
#include "FittedWallpaper.h"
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

// A 210 x 116 card backdrop over a 3840 x 2160 picture. "shared": the
// scaled picture is already in the cache, as for every card but the first;
// "first": the one scaling that a card size costs.
void drawBackdrop(benchmark::State& state, bool shared)
{
    QImage wallpaper(3840, 2160, QImage::Format_RGB32);
    for (int y = 0; y < wallpaper.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(wallpaper.scanLine(y));
        for (int x = 0; x < wallpaper.width(); ++x)
            line[x] = qRgb(x * 7 % 256, y * 5 % 256, (x ^ y) % 256);
    }
    QImage card(210, 116, QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        if (!shared)
            FittedWallpaper::shared().clear();
        card.fill(Qt::transparent);
        QPainter painter(&card);
        PreviewBackdrop::draw(painter, card.size(), wallpaper, true, 14.4, 10);
        painter.end();
        benchmark::DoNotOptimize(card.constBits());
    }
}

// A still silhouette: one drawing of it, scanned for what it covers.
void compositionReach(benchmark::State& state, int themeID)
{
    CompositionArtwork c;
    c.baseTheme = Theme::find(themeID);
    c.durevWidth = 185;
    c.durevHeight = 32;
    c.showHardware = true;
    const std::vector<CompositionStep> steps = CompositionPainter::steps(c, c.layerThemes);
    for (auto _ : state)
        benchmark::DoNotOptimize(CompositionPainter::reach(QSize(512, 232), c, steps));
}

// The hardware notch over a frame of a moving layer (512 x 232 at the
// ratio), as each music frame draws it: from its pictures, or drawn.
void drawNotch(benchmark::State& state, bool pictured, double dpr)
{
    QImage frame((QSizeF(512, 232) * dpr).toSize(), QImage::Format_ARGB32_Premultiplied);
    frame.setDevicePixelRatio(dpr);
    frame.fill(Qt::transparent);
    QPainter painter(&frame);
    painter.setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform);
    for (auto _ : state) {
        if (pictured)
            ThemeArtwork::drawHardwareDurev(painter, 256, 185, 32);
        else
            DurevPicture::drawDirectly(painter, 256, 185, 32);
        benchmark::DoNotOptimize(frame.constBits());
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
    for (double dpr : {1.0, 2.0}) {
        for (bool pictured : {false, true}) {
            const std::string name = std::string("hardwareNotch/") + (pictured ? "picture" : "drawn") +
                                     "/dpr:" + std::to_string(int(dpr));
            benchmark::RegisterBenchmark(name.c_str(), drawNotch, pictured, dpr)->Unit(benchmark::kMicrosecond);
        }
    }
    benchmark::RegisterBenchmark("cardBackdrop/4k/shared", drawBackdrop, true)->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark("cardBackdrop/4k/first", drawBackdrop, false)->Unit(benchmark::kMicrosecond);
    for (int id : {5, 73})
        benchmark::RegisterBenchmark(("compositionReach/" + std::to_string(id)).c_str(), compositionReach, id)
            ->Unit(benchmark::kMicrosecond);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
