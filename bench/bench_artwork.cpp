// One frame of every still-drawn design at a 185 x 32 notch, drawn into a
// reused image as an overlay panel would, at device pixel ratios 1 and 2.
// Budget: 0.5 ms of CPU a frame for every design.
// Also one grid card's backdrop over a display-sized wallpaper, which every
// card paints as it scrolls into view, and what a 512 x 232 overlay panel's
// composition can reach, worked out once per render or change of its layers
// on the GUI thread (budget: 2 ms). Then the outline raster alone on the
// fills the music styles make every frame: five thin waves stroked as
// outlines, and two dozen rounded bars in one path.
#include "Appearance.h"
#include "ArtworkPaths.h"
#include "CompositionArtwork.h"
#include "DesignPreview.h"
#include "DurevPicture.h"
#include "FittedWallpaper.h"
#include "OutlineRaster.h"
#include "Theme.h"
#include "ThemeArtwork.h"

#include <benchmark/benchmark.h>

#include <QGuiApplication>
#include <QImage>
#include <QPainter>

#include <cmath>
#include <numbers>
#include <vector>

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

// A 400 x 120 canvas at dpr, painted over by draw(painter, raster) every frame.
template<typename Draw>
void timeOutlineFills(benchmark::State& state, double dpr, Draw&& draw)
{
    QImage image((canvas * dpr).toSize(), QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(dpr);
    OutlineRaster raster;
    for (auto _ : state) {
        image.fill(Qt::transparent);
        QPainter painter(&image);
        painter.translate(200, 0);
        draw(painter, raster);
        painter.end();
        benchmark::DoNotOptimize(image.constBits());
    }
}

// Five waves of 257 points across a notch, 0.9 to 1.25 wide, each outlined
// by its points moved half the width along their normals both ways.
void thinWaves(benchmark::State& state, double dpr)
{
    std::vector<std::vector<QPointF>> outlines;
    for (int line = 0; line < 5; ++line) {
        std::vector<QPointF> points;
        for (int k = 0; k <= 256; ++k) {
            const double p = k / 256.0;
            const double envelope = std::pow(std::sin(std::numbers::pi * p), 2);
            points.emplace_back(-92.5 + 185 * p, 31.6 + envelope * (14 + 4 * line) * std::sin(4 * std::numbers::pi * p - 0.18 * line));
        }
        const double r = (line == 0 ? 1.25 : 0.9) / 2;
        std::vector<QPointF> outline;
        const auto normal = [&](size_t i) {
            const QPointF d = points[std::min(i + 1, points.size() - 1)] - points[i == 0 ? 0 : i - 1];
            return QPointF(-d.y(), d.x()) / std::hypot(d.x(), d.y());
        };
        for (size_t i = 0; i < points.size(); ++i)
            outline.push_back(points[i] + r * normal(i));
        for (size_t i = points.size(); i-- > 0;)
            outline.push_back(points[i] - r * normal(i));
        outlines.push_back(std::move(outline));
    }
    const QBrush brush(QColor(120, 200, 255));
    timeOutlineFills(state, dpr, [&](QPainter& painter, OutlineRaster& raster) {
        for (size_t line = 0; line < outlines.size(); ++line) {
            painter.setOpacity(1 - 0.15 * double(line));
            raster.fill(painter, std::span<const QPointF>(outlines[line]), brush);
        }
    });
}

// 24 rounded bars of uneven heights hanging from the notch, one path.
void roundedBars(benchmark::State& state, double dpr)
{
    QPainterPath path;
    path.setFillRule(Qt::WindingFill);
    for (int i = 0; i < 24; ++i) {
        const double h = 0.2 + 0.8 * std::abs(std::sin(0.9 * i + 0.3));
        ArtworkPaths::addContinuousRoundedRect(path, QRectF(-92.5 + 7.8 * i, 30, 5.6, 29 * h), 1.2);
    }
    QLinearGradient gradient(-92.5, 0, 92.5, 0);
    gradient.setColorAt(0, QColor(255, 60, 120));
    gradient.setColorAt(1, QColor(60, 160, 255));
    const QBrush brush(gradient);
    timeOutlineFills(state, dpr, [&](QPainter& painter, OutlineRaster& raster) {
        painter.setOpacity(0.8);
        raster.fill(painter, path, brush);
    });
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
    for (double dpr : {1.0, 2.0}) {
        const std::string scale = "/dpr:" + std::to_string(int(dpr));
        benchmark::RegisterBenchmark(("outlineFill/thinWaves" + scale).c_str(), thinWaves, dpr)->Unit(benchmark::kMicrosecond);
        benchmark::RegisterBenchmark(("outlineFill/roundedBars" + scale).c_str(), roundedBars, dpr)->Unit(benchmark::kMicrosecond);
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
