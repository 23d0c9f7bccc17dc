#include "ArtworkPaths.h"
#include "ArtworkScratch.h"
#include "LiveStyles.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>

namespace {

constexpr double pi = std::numbers::pi;
constexpr int samples = 256;

// One LED, flattened once: its corners are under a pixel across, and
// flattening a dozen curves for each of up to 288 LEDs a frame cost more
// than filling them.
constexpr double ledSide = 4.425;
const QPolygonF& ledOutline()
{
    static const QPolygonF outline = [] {
        QPainterPath led;
        ArtworkPaths::addContinuousRoundedRect(led, QRectF(0, 0, ledSide, ledSide), 0.35);
        // Flattened finely, then each corner kept as two chords, meeting
        // where the curve crosses the square's diagonal: every chord is an
        // edge to rasterise for each of the LEDs, and these stray from the
        // curve by a few hundredths of a unit, within the antialiasing.
        constexpr double fine = 16;
        QPolygonF polygon = led.toFillPolygon(QTransform::fromScale(fine, fine));
        for (QPointF& point : polygon)
            point /= fine;
        if (polygon.size() > 1 && polygon.front() == polygon.back())
            polygon.removeLast();
        const auto onSide = [](QPointF p) {
            constexpr double e = 1e-6;
            return p.x() < e || p.x() > ledSide - e || p.y() < e || p.y() > ledSide - e;
        };
        constexpr double mid = ledSide / 2;
        // Signed distance from the diagonal through the corner nearest p.
        const auto across = [](QPointF p, QPointF corner) {
            const QPointF d = p - corner;
            const double sx = corner.x() > mid ? -1 : 1;
            const double sy = corner.y() > mid ? -1 : 1;
            return sx * d.x() - sy * d.y();
        };
        const qsizetype n = polygon.size();
        qsizetype start = 0;
        while (start < n && !onSide(polygon[start]))
            ++start;
        if (start == n)
            return polygon;
        QPolygonF kept;
        for (qsizetype i = 0; i < n; ++i) {
            const QPointF a = polygon[(start + i) % n];
            const QPointF b = polygon[(start + i + 1) % n];
            if (onSide(a) && (kept.isEmpty() || kept.last() != a))
                kept << a;
            // Where this piece of a corner crosses the diagonal.
            const QPointF m = (a + b) / 2;
            const QPointF corner(m.x() > mid ? ledSide : 0, m.y() > mid ? ledSide : 0);
            const double da = across(a, corner);
            const double db = across(b, corner);
            if ((onSide(a) && onSide(b)) || da * db > 0 || da == db)
                continue;
            const QPointF crossing = a + (b - a) * (da / (da - db));
            if (kept.isEmpty() || kept.last() != crossing)
                kept << crossing;
        }
        // Points along a side between its two ends add nothing.
        QPolygonF simple;
        for (qsizetype k = 0; k < kept.size(); ++k) {
            const QPointF a = kept[(k + kept.size() - 1) % kept.size()];
            const QPointF b = kept[k];
            const QPointF c = kept[(k + 1) % kept.size()];
            const bool straight = (std::abs(a.x() - b.x()) < 1e-9 && std::abs(b.x() - c.x()) < 1e-9) ||
                                  (std::abs(a.y() - b.y()) < 1e-9 && std::abs(b.y() - c.y()) < 1e-9);
            if (!straight)
                simple << b;
        }
        return simple;
    }();
    return outline;
}

void addLed(OutlineRaster::Polygons& leds, QPointF at)
{
    for (const QPointF& point : ledOutline())
        leds.points.push_back(at + point);
    leds.close();
}

double opacityOf(const LiveFrame& frame)
{
    return 0.4 + 0.6 * frame.brightness;
}

// Hanging from the notch: the band clip is already set, so what remains is
// the opacity and the fill.
// Shape: a QPainterPath, OutlineRaster::Polygons or a polygon's points.
template<typename Shape>
void attachedFill(const LiveStyleContext& c, const Shape& shape)
{
    // Only the opacity changes: put back by hand, as a saved state would be
    // allocated every frame.
    const double opacity = c.painter.opacity();
    c.painter.setOpacity(opacityOf(c.frame));
    c.scratch.outlines.fill(c.painter, shape, c.shading);
    c.painter.setOpacity(opacity);
}

} // namespace

namespace LiveStyles {

void bars(const LiveStyleContext& c, bool wings)
{
    const size_t count = c.bands.size();
    // As polygons, their corners in chords as fine as the rasteriser's:
    // a path of 24 bars costs more to build than to fill.
    const double tolerance = flatnessHere(c);
    OutlineRaster::Polygons& polygons = c.polygons();
    QPainterPath& path = c.path();
    for (int i = 0; i < 24; ++i) {
        const double band = c.bands[size_t(i) % count];
        double value = band;
        if (wings) {
            const double side = i < 12 ? c.in.left : c.in.right;
            value = (0.65 * side + 0.35 * band) * (0.3 + 0.7 * std::abs(i - 11.5) / 11.5);
        }
        const double h = std::clamp(c.frame.gain * value, 0.0, 1.0);
        if (!(h > 0.001))
            continue;
        const double x = -92.5 + 7.8 * i;
        const double top = std::min(c.edge(x), c.edge(x + 5.6)) - 2;
        // The bars do not overlap, so one fill of all of them is each bar filled on its own.
        const QRectF bar(x, top, 5.6, 29 * h - top);
        if (tolerance > 0)
            ArtworkPaths::addContinuousRoundedRect(polygons, bar, 1.2, tolerance);
        else
            ArtworkPaths::addContinuousRoundedRect(path, bar, 1.2);
    }
    if (tolerance > 0)
        attachedFill(c, polygons);
    else
        attachedFill(c, path);
}

void waveRibbon(const LiveStyleContext& c)
{
    const double phase = withinOneTurn(2 * c.in.time);
    // The notch's edge at each sample, read by both sides of the ribbon.
    std::array<double, samples + 1> edges;
    for (int k = 0; k <= samples; ++k)
        edges[size_t(k)] = c.edge(-92.5 + 185.0 * k / samples);
    // A polygon: a path of its 514 points costs more to build than to fill.
    std::vector<QPointF>& outline = c.points();
    for (int k = 0; k <= samples; ++k)
        outline.emplace_back(-92.5 + 185.0 * k / samples, edges[size_t(k)] - 2);
    for (int k = samples; k >= 0; --k) {
        const double p = double(k) / samples;
        const double x = -92.5 + 185 * p;
        const double v = smoothBand(c.bands, p);
        const double rise = std::sin(pi * p);
        const double envelope = rise * rise;
        const double ripple = (std::sin(phase + 4 * pi * p) + 1) / 2;
        outline.emplace_back(x, edges[size_t(k)] + envelope * ripple * std::min(c.frame.gain * v, 1.0) * 25);
    }
    attachedFill(c, std::span<const QPointF>(outline));
}

void lineFlow(const LiveStyleContext& c)
{
    const double g = c.frame.gain;
    const double level = std::min(std::max(c.in.left, c.in.right) * g, 1.0);
    const double first = opacityOf(c.frame);
    const double phase = withinOneTurn(2.4 * c.in.time);
    // What the five lines share at each sample, worked out once a frame.
    struct Sample {
        double base;      // the line's rest, just inside the notch's edge
        double envelope;  // sin^2, tapering the ends
        double band;
        double sine;      // of the wave's angle, before each line's shift
        double cosine;
    };
    std::array<Sample, samples + 1> shared;
    for (int k = 0; k <= samples; ++k) {
        const double p = double(k) / samples;
        const double x = -92.5 + 185 * p;
        const double rise = std::sin(pi * p);
        const double angle = 4 * pi * p - phase;
        shared[size_t(k)] = {c.edge(x) - 0.4, rise * rise, std::min(g * smoothBand(c.bands, p), 1.0),
                             std::sin(angle), std::cos(angle)};
    }
    for (int L = 4; L >= 0; --L) {
        std::vector<QPointF>& points = c.points();
        // Each line's shift turns the shared angle: sin(a + b) from sin a and cos a.
        const double shiftSine = std::sin(0.18 * L);
        const double shiftCosine = std::cos(0.18 * L);
        for (int k = 0; k <= samples; ++k) {
            const Sample& s = shared[size_t(k)];
            const double amplitude = (14 + 4 * L) * (0.4 * level + 0.6 * s.band);
            const double wave = s.sine * shiftCosine + s.cosine * shiftSine;
            points.emplace_back(-92.5 + 185 * (double(k) / samples), s.base + s.envelope * amplitude * wave);
        }
        c.painter.setOpacity(L == 0 ? first : first * (0.75 - 0.1 * L));
        strokeDensePolyline(c, points, L == 0 ? 1.25 : 0.9, c.shading, DenseSamples::LeaveOutStraight);
    }
}

void ledBars(const LiveStyleContext& c)
{
    static const QColor red = QColor::fromRgbF(1.0f, 0.15f, 0.27f);
    static const QColor green = QColor::fromRgbF(0.18f, 1.0f, 0.32f);
    static const QColor yellowGreen = QColor::fromRgbF(0.88f, 0.98f, 0.12f);
    const int n = int(c.bands.size()) - 1;
    const bool classic = c.frame.multicolor;
    const QColor& lowColor = classic ? green : c.frame.accent;
    constexpr double side = ledSide;
    c.painter.setOpacity(opacityOf(c.frame));
    // One fill per colour: the LEDs never overlap.
    OutlineRaster::Polygons& greens = c.polygons(0);
    OutlineRaster::Polygons& yellows = c.polygons(1);
    OutlineRaster::Polygons& reds = c.polygons(2);
    for (int column = 0; column < 32; ++column) {
        const double f = double(n) * column / 31;
        const double level = std::clamp(c.frame.gain * linearBand(c.bands, f), 0.0, 1.0);
        if (!(level > 0.01))
            continue;
        const int lit = std::max(1, int(std::ceil(9 * level)));
        const double x = -92.5 + 5.825 * column;
        const double top = std::min(c.edge(x), c.edge(x + side)) - 2;
        for (int k = 0; k < lit; ++k) {
            OutlineRaster::Polygons* target = &greens;
            if (classic && lit >= 3 && k == lit - 1)
                target = &reds;
            else if (classic && k >= 4)
                target = &yellows;
            addLed(*target, QPointF(x, top + 5.525 * k));
        }
    }
    OutlineRaster& outlines = c.scratch.outlines;
    if (!greens.empty())
        outlines.fill(c.painter, greens, lowColor);
    if (!yellows.empty())
        outlines.fill(c.painter, yellows, yellowGreen);
    if (!reds.empty())
        outlines.fill(c.painter, reds, red);
}

void bassDroplets(const LiveStyleContext& c)
{
    const double g = c.frame.gain;
    const size_t count = c.bands.size();
    double sum = 0;
    for (size_t i = 0; i < std::min<size_t>(count, 6); ++i)
        sum += c.bands[i];
    const double bass = std::min(sum / 6 * g, 1.0);
    QPainterPath& path = c.path();
    for (int j = -3; j <= 3; ++j) {
        const int k = j + 3;
        const double v = std::min(g * c.bands[size_t(2 * k) % count], 1.0);
        const double wobble = 0.22 * std::max(std::sin(3.1 * c.in.time + 0.7 * k), 0.0);
        const double L = (0.55 * bass + 0.45 * v + wobble) * 32;
        if (!(L > 0.8))
            continue;
        const double x = 23.0 * j;
        const double top = c.edge(x) - 2;
        const double r = std::min(0.08 * L + 2.4, 5.2);
        path.moveTo(x - 1.7, top);
        path.cubicTo(x - 1.7, top + 0.45 * L, x - r, top + 0.62 * L, x - r, top + L - r);
        // Qt's angles turn counter-clockwise on a y-up reading: from 180 degrees
        // through 270, which is the lowest point here, to 360.
        path.arcTo(QRectF(x - r, top + L - 2 * r, 2 * r, 2 * r), 180, 180);
        path.cubicTo(x + r, top + 0.62 * L, x + 1.7, top + 0.45 * L, x + 1.7, top);
        path.closeSubpath();
    }
    c.painter.setOpacity(opacityOf(c.frame));
    c.scratch.outlines.fill(c.painter, path, c.shading);
}

} // namespace LiveStyles
