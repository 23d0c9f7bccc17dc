#include "ArtworkPalette.h"
#include "ArtworkScratch.h"
#include "DurevGeometry.h"
#include "LiveStyles.h"
#include "SystemMetrics.h"

#include <QLinearGradient>

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>

namespace {

double fraction(double x)
{
    return x - std::floor(x);
}

struct Lane {
    double x0;
    double x1;
    QColor color;
    int index;
    double rate;
    std::span<const double> history;
};

// The comet's dots, head first, ride the notch outline a little apart.
constexpr int cometDots = 18;
constexpr double cometTurnsPerSecond = 0.105;
constexpr double cometDotSpacing = 0.0085;

struct CometDot {
    QPointF centre;
    double radius;
};

// A dot of unit radius as a polygon with the circle's area: at the largest
// dots it strays from the circle by a few hundredths of a pixel.
constexpr int dotSides = 24;
const std::array<QPointF, dotSides>& unitDot()
{
    static const std::array<QPointF, dotSides> dot = [] {
        std::array<QPointF, dotSides> d;
        const double a = 2 * std::numbers::pi / dotSides;
        const double r = std::sqrt(a / std::sin(a));
        for (int i = 0; i < dotSides; ++i)
            d[size_t(i)] = QPointF(r * std::cos(a * i), r * std::sin(a * i));
        return d;
    }();
    return dot;
}

QRectF cometOutline(const LiveFrame& f)
{
    return QRectF(-f.durevWidth / 2, 0, f.durevWidth, f.durevHeight);
}

double cometOutset(const LiveFrame& f, int ringIndex)
{
    return std::max(ringIndex, 0) * 5.2 * f.unit;
}

// The dots (the head first) at frame time `time`, on the canvas.
std::array<CometDot, cometDots> cometDotsAt(const LiveFrame& f, int ringIndex, double time)
{
    std::array<double, cometDots> progress;
    for (int k = 0; k < cometDots; ++k) {
        double p = fraction(cometTurnsPerSecond * time) - cometDotSpacing * k;
        progress[size_t(k)] = p < 0 ? p + 1 : p;
    }
    std::array<QPointF, cometDots> centres;
    DurevGeometry::exposedPerimeterPoints(progress, cometOutline(f), cometOutset(f, ringIndex), -4, centres);
    std::array<CometDot, cometDots> dots;
    for (int k = 0; k < cometDots; ++k)
        dots[size_t(k)] = {centres[size_t(k)] + QPointF(f.width / 2, 0), std::max(2.9 - 0.14 * k, 0.45) * f.unit * f.scale};
    return dots;
}

// A streak of rain grows by this many style units over one fall, and the
// fastest falls this many times a second.
constexpr double rainGrowth = 24;
constexpr double rainFastest = 0.52 + 0.055 * 4;

// The heartbeat's bell: how far its beat lifts the line at share p of the
// span. Past 0.23 from the centre it would lift it less than a thousandth of
// its height: there the line lies at rest, the same in every frame.
constexpr double heartbeatBellReach = 0.23;

double heartbeatBell(double p)
{
    return std::abs(p - 0.5) < heartbeatBellReach ? std::exp(-std::pow((p - 0.5) / 0.085, 2)) : 0;
}

void drawLane(const LiveStyleContext& c, const Lane& lane)
{
    const double single[1] = {lane.rate};
    const std::span<const double> H = lane.history.empty() ? std::span<const double>(single) : lane.history;
    if (!(*std::max_element(H.begin(), H.end()) >= 512))
        return;
    const double t = std::isfinite(c.in.networkTransition) ? std::clamp(c.in.networkTransition, 0.0, 1.0) : 1;
    const double s = t * t * (3 - 2 * t);
    const double previous = H.size() >= 2 ? H[H.size() - 2] : lane.rate;
    const double value = (1 - s) * std::max(previous, 0.0) + s * std::max(lane.rate, 0.0);
    const double level = SystemMetrics::networkSpikeLevel(value);

    static constexpr struct {
        double f;
        double depth;  // share of the blip's height below the baseline
    } beat[] = {{0.035, 0}, {0.05375, 0.14}, {0.0625, 1}, {0.0725, 0.1}, {0.09, 0}, {0.125, 0}};
    const double span = lane.x1 - lane.x0;
    const double a = lane.index;
    QPainterPath& path = c.path();
    path.moveTo(lane.x0, c.edge(lane.x0) - 1.1);
    for (int i = 0; i < 8; ++i) {
        const double Z = std::sin(0.8 * a + 1.73 * i);
        const double u = std::sin((1.2 * level + 1.8) * c.in.time + 0.65 * i + a);
        const double h = (0.97 + 0.03 * u) * (25 * level + 1.4) * (0.74 + 0.26 * std::abs(Z));
        for (const auto& point : beat) {
            const double x = lane.x0 + span * (i / 8.0 + point.f);
            path.lineTo(x, c.edge(x) - 1.1 + point.depth * h);
        }
    }
    LiveStyles::glowUnder(c, path, 4.1, Qt::FlatCap, Qt::MiterJoin,
                          ArtworkPalette::withOpacity(lane.color, 0.24 + 0.22 * level), 2.2);
    LiveStyles::strokeAsFill(c, path, LiveStyles::livePen(QBrush(ArtworkPalette::withOpacity(
                                                              lane.color, 0.72 + 0.26 * c.frame.brightness)),
                                                          1.7, Qt::FlatCap, Qt::MiterJoin));
}

} // namespace

namespace LiveStyles {

void heartbeat(const LiveStyleContext& c)
{
    if (!c.in.cpu)
        return;
    const double load = std::isfinite(*c.in.cpu) ? std::clamp(*c.in.cpu, 0.0, 1.0) : 0;
    const double phase = withinOneTurn((7 * load + 2.2) * c.in.time);
    const double amplitude = 18 * load + 4;
    std::vector<QPointF>& points = c.points();
    for (int k = 0; k <= 256; ++k) {
        const double p = k / 256.0;
        const double x = -92.5 + 185 * p;
        const double bell = heartbeatBell(p);
        points.emplace_back(x, c.edge(x) - 1.3 + bell * std::max(std::sin(phase + 8 * p), 0.0) * amplitude);
    }
    const QColor color = load > 0.85 ? ArtworkPalette::orange() : c.frame.accent;
    strokeDensePolyline(c, points, 1.6, QBrush(color), DenseSamples::KeepAll);
}

void twinCurrent(const LiveStyleContext& c)
{
    drawLane(c, {-92.5, -3.5, QColor::fromRgbF(0.08f, 0.86f, 0.96f), 0, c.in.networkDown, c.in.networkDownHistory});
    drawLane(c, {3.5, 92.5, QColor::fromRgbF(1.0f, 0.24f, 0.60f), 1, c.in.networkUp, c.in.networkUpHistory});
}

void ripple(const LiveStyleContext& c)
{
    const std::optional<double> age = c.in.notificationAge;
    if (!age || !(*age >= 0) || !(*age < 2))
        return;
    for (double start : {0.0, 0.24, 0.48}) {
        const double q = (*age - start) / 1.52;
        if (q < 0 || q > 1)
            continue;
        const double w = 58 * q + 4;
        QPainterPath& arc = c.path();
        arc.moveTo(-w, c.edge(-w) + 0.2);
        arc.quadTo(0, c.edge(0) + 0.2 + 0.58 * w, w, c.edge(w) + 0.2);
        const QColor color = ArtworkPalette::withOpacity(c.frame.accent, (1 - q) * (0.4 + 0.6 * c.frame.brightness));
        strokeAsFill(c, arc, livePen(QBrush(color), 1.8, Qt::RoundCap, Qt::RoundJoin));
    }
}

void comet(const LiveStyleContext& c)
{
    const LiveFrame& f = c.frame;
    const std::array<CometDot, cometDots> dots = cometDotsAt(f, c.in.ringIndex, c.in.time);
    // Filled as polygons of the same area: the painter's ellipses went
    // through a curved path each, most of the comet's frame.
    const std::array<QPointF, dotSides>& unit = unitDot();
    OutlineRaster::Polygons& outlines = c.polygons();
    std::array<QColor, cometDots> colors;
    for (int k = 0; k < cometDots; ++k) {
        const CometDot& dot = dots[size_t(k)];
        for (const QPointF& u : unit)
            outlines.points.push_back(dot.centre + dot.radius * u);
        outlines.close();
        colors[size_t(k)] = ArtworkPalette::withOpacity(f.accent, (1 - k / 19.0) * (0.42 + 0.58 * f.brightness));
    }
    // Head first, each dot over the one before, in one image rather than
    // eighteen.
    c.scratch.outlines.fillInTurn(c.painter, outlines, colors);
}

QRectF cometBounds(const LiveFrame& f, int ringIndex, double time)
{
    QRectF bounds;
    for (const CometDot& dot : cometDotsAt(f, ringIndex, time)) {
        const double r = std::abs(dot.radius);
        bounds |= QRectF(dot.centre - QPointF(r, r), dot.centre + QPointF(r, r));
    }
    return bounds;
}

double cometSpeed(const LiveFrame& f, int ringIndex)
{
    // The outline's length: down one side from 4 above the notch, across,
    // and up the other, pushed out to the lane.
    const QRectF outline = cometOutline(f);
    const double outset = cometOutset(f, ringIndex);
    return cometTurnsPerSecond * (outline.width() + 2 * (outline.height() + 4) + 4 * outset);
}

QRectF heartbeatMotion(const LiveFrame& f)
{
    // The bell's reach, the next of the line's samples and half its width.
    constexpr double reach = heartbeatBellReach * 185 + 185.0 / 256 + 0.8;
    return QRectF(QPointF(-reach, -f.durevHeight / f.sy), QPointF(reach, heartbeatDepth));
}

double rainSpeed(const LiveFrame& f)
{
    return rainGrowth * rainFastest * std::abs(f.sy);
}

void rain(const LiveStyleContext& c)
{
    // Each streak's pen is made once, its gradient along a unit length:
    // a frame only moves and stretches it.
    thread_local std::array<QPen, 33> pens = [] {
        std::array<QPen, 33> made;
        const QColor blue = ArtworkPalette::withOpacity(ArtworkPalette::blue(), 0.08);
        for (int i = 0; i <= 32; ++i) {
            QLinearGradient fall(0, 0, 0, 1);
            fall.setColorAt(0, ArtworkPalette::withOpacity(ArtworkPalette::cyan(), ((7 * i) % 11) / 30.0 + 0.48));
            fall.setColorAt(1, blue);
            made[size_t(i)] = livePen(QBrush(fall), i % 4 == 0 ? 0.95 : 0.62, Qt::RoundCap, Qt::RoundJoin);
        }
        return made;
    }();
    for (int i = 0; i <= 32; ++i) {
        const double x = -89 + 178.0 * i / 32;
        const double speed = 0.52 + 0.055 * (i % 5);
        const double offset = ((13 * i) % 29) / 29.0;
        const double length = 5 + rainGrowth * fraction(speed * c.in.time + offset);
        const double top = c.edge(x) - 1.65;
        // Taken out of the pen while it changes, so neither is copied.
        QPen& pen = pens[size_t(i)];
        QBrush fall = pen.brush();
        pen.setBrush(Qt::NoBrush);
        fall.setTransform(QTransform(1, 0, 0, length, x, top));
        pen.setBrush(fall);
        c.painter.setPen(pen);
        c.painter.drawLine(QPointF(x, top), QPointF(x, top + length));
    }
}

} // namespace LiveStyles
