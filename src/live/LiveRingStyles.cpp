/*
 * Draws the styles that wrap a coloured ring round the notch, for the battery, the focus
 * countdown, memory and reminders. Each brings its reading into 0 to 1, builds a Ring for its line
 * width and strokes the path from its start up to that share, mostly over a faint full track. The
 * path is pushed out according to the line width as well as the ring index, so a ring's length
 * changes with its width.
 */
#include "ArtworkPalette.h"
#include "ArtworkPaths.h"
#include "DurevGeometry.h"
#include "LiveStyles.h"

#include <algorithm>
#include <cmath>

namespace {

// One ring style's lane: its path round the notch and its line width.
struct Ring {
    // Held by reference: a Ring lives on the stack of one drawing call and must not outlast its
    // context.
    const LiveStyleContext& c;
    double lineWidth;
    QPainterPath path;

    Ring(const LiveStyleContext& context, double width)
        : c(context)
        , lineWidth(width)
        , path(DurevGeometry::ringPerimeterPath(c.frame.durevRect(), c.frame.laneOutset(width, c.in.ringIndex)))
    {
    }

    void track(const QColor& color, double opacity) const
    {
        LiveStyles::strokeAsFill(c, path, pen(QBrush(ArtworkPalette::withOpacity(color, opacity)), lineWidth));
    }
    // The ring from `from` to `to` of its length.
    void stroke(double from, double to, const QBrush& brush, double width) const
    {
        QPainterPath& part = c.path();
        ArtworkPaths::trimmedPath(path, from, to, part);
        if (!part.isEmpty())
            LiveStyles::strokeAsFill(c, part, pen(brush, width));
    }
    void fill(double amount, const std::array<QColor, 2>& colors) const
    {
        const LiveFrame& f = c.frame;
        stroke(0, amount, QBrush(LiveDrawing::ringGradient(colors, f.width / 2, f.durevWidth, f.durevHeight)),
               lineWidth);
    }
    static QPen pen(const QBrush& brush, double width)
    {
        return LiveStyles::livePen(brush, width, Qt::RoundCap, Qt::RoundJoin);
    }
};

double standardWidth(const LiveStyleContext& c)
{
    return 5.2 * c.frame.unit * c.frame.scale;
}

double unitClamped(double value)
{
    // Infinity gives 0, not 1, and a NaN is caught here because std::clamp would hand it back.
    return std::isfinite(value) ? std::clamp(value, 0.0, 1.0) : 0;
}

} // namespace

namespace LiveStyles {

void batteryRim(const LiveStyleContext& c)
{
    const std::optional<double> battery = c.in.battery;
    const double amount = battery ? unitClamped(*battery) : 0;
    const std::array<QColor, 2> colors = battery ? LiveDrawing::ringColors(60, *battery, false)
                                                 : std::array<QColor, 2>{ArtworkPalette::gray(), ArtworkPalette::gray()};
    const Ring ring(c, standardWidth(c));
    ring.track(colors[0], 0.22);
    if (amount > 0)
        ring.fill(amount, colors);
    if (c.in.charging && c.in.time != 0) {
        const double charge = battery.value_or(0);
        // The white spark travels from the ring's start to the charge level and begins again. At
        // charge 0.5 and time 3, 0.72 wraps to 0.22, so it covers 0.22 to 0.29. The 0.05 keeps the
        // divisor above zero for an empty or absent battery.
        const double start = std::fmod(0.24 * c.in.time, std::max(charge, 0.05));
        ring.stroke(start, std::min(start + 0.07, charge), QBrush(ArtworkPalette::withOpacity(Qt::white, 0.92)),
                    0.45 * ring.lineWidth);
    }
}

void focusTimer(const LiveStyleContext& c)
{
    const bool finished = c.in.focusFinished;
    if (c.in.progress == 0 && !finished)
        return;
    const double amount = finished ? 1 : unitClamped(c.in.progress);
    const std::array<QColor, 2> colors = LiveDrawing::ringColors(61, amount, finished);
    const Ring ring(c, standardWidth(c));
    ring.track(colors[0], 0.22);
    ring.fill(amount, colors);
}

namespace {
double memoryRingWidth(const LiveFrame& f, double memory)
{
    // Width is 5.2 units at 0.68 and grows with use: 0.88 gives 5.9, and 0.28 or less stays at
    // 3.8.
    return std::min(std::max((memory - 0.68) * 3.5 + 5.2, 3.8), 7.2) * f.unit * f.scale;
}
} // namespace

double memoryRingLength(const LiveFrame& f, double memory, int ringIndex)
{
    // Must clamp and size exactly as memoryRing() does, or the length would belong to another
    // ring.
    const double width = memoryRingWidth(f, unitClamped(memory));
    return DurevGeometry::ringPerimeterPath(f.durevRect(), f.laneOutset(width, ringIndex)).length();
}

void memoryRing(const LiveStyleContext& c)
{
    if (!c.in.memory)
        return;
    const double m = unitClamped(*c.in.memory);
    const double width = memoryRingWidth(c.frame, m);
    const std::array<QColor, 2>& colors = LiveDrawing::standRingColors();
    const Ring ring(c, width);
    ring.track(colors[0], c.in.opaque ? 0.22 : 0.14);
    ring.fill(m, colors);
}

void remindersProgress(const LiveStyleContext& c)
{
    const double amount = c.in.taskFinished ? 1 : unitClamped(c.in.taskProgress);
    if (amount == 0)
        return;
    const Ring ring(c, standardWidth(c));
    ring.fill(amount, LiveDrawing::exerciseRingColors());
}

} // namespace LiveStyles
