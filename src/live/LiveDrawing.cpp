/*
 * Paints one frame of a live design and holds the geometry, colour and stroke helpers that the
 * LiveStyles functions share. draw() derives a LiveFrame from the canvas size and the appearance,
 * bundles it with the painter, inputs and brush into a LiveStyleContext, and calls the style
 * function for the design's ID. Most designs draw in a style frame 185 units wide, whose origin is
 * the middle of the durev's lower edge with y running down; the rest draw in canvas units. Paths,
 * points and outlines come from buffers kept per thread, so a borrowed buffer holds its content
 * only until the same one is asked for again on that thread.
 */
#include "LiveDrawing.h"

#include "ArtworkPalette.h"
#include "ArtworkScratch.h"
#include "DurevGeometry.h"
#include "LiveStyles.h"
#include "ThemeArtwork.h"

#include <QLinearGradient>
#include <QPainterPathStroker>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace {

// Half of the 185 units that LiveFrame::make divides widths by, so x runs from -92.5 to 92.5 at
// any real width.
constexpr double halfSpan = 92.5;

double finiteOr(double value, double fallback)
{
    // Needed ahead of the std::max calls in LiveFrame::make, which would return a NaN given as
    // their first argument.
    return std::isfinite(value) ? value : fallback;
}

QColor rgb255(int r, int g, int b)
{
    return QColor(r, g, b);
}

// The drawing thread's paths, kept so that a frame reuses their memory.
struct LivePaths {
    // path(i) indexes these without a check, so i must be 0 to 3; for polygons(i) it must be 0 to
    // 2.
    std::array<QPainterPath, 4> paths;
    std::vector<QPointF> points;
    std::array<OutlineRaster::Polygons, 3> polygons;
    // strokeDensePolyline refills outline, normals and kept on each call. They are separate from
    // points, so a line built in points can be passed to it directly.
    std::vector<QPointF> outline;
    std::vector<QPointF> normals;
    std::vector<size_t> kept;
    QPainterPathStroker stroker;
    QBrush accent{Qt::SolidPattern};
};

LivePaths& livePaths()
{
    // One set for each thread, so drawing on several threads needs no lock.
    thread_local LivePaths paths;
    return paths;
}

// S when multicolor: fixed in the style frame, so one brush serves every frame.
const QBrush& spectrumShading()
{
    static const QBrush brush = [] {
        QLinearGradient gradient(-halfSpan, 0, halfSpan, 28);
        const auto& colors = LiveDrawing::spectrumColors();
        // Five colours land at 0, 0.25, 0.5, 0.75 and 1; dividing by size - 1 puts the last one
        // exactly at the end.
        for (size_t i = 0; i < colors.size(); ++i)
            gradient.setColorAt(double(i) / double(colors.size() - 1), colors[i]);
        return QBrush(gradient);
    }();
    return brush;
}

} // namespace

std::vector<QPointF>& LiveStyleContext::points() const
{
    std::vector<QPointF>& p = livePaths().points;
    // clear() keeps the capacity, which is what spares a new allocation in each frame.
    p.clear();
    return p;
}

OutlineRaster::Polygons& LiveStyleContext::polygons(int i) const
{
    OutlineRaster::Polygons& p = livePaths().polygons[size_t(i)];
    p.clear();
    return p;
}

QPainterPath& LiveStyleContext::path(int i) const
{
    QPainterPath& p = livePaths().paths[size_t(i)];
    p.clear();
    // Under the winding rule, overlapping parts that run the same way fill as one shape, where the
    // odd-even rule would leave holes.
    p.setFillRule(Qt::WindingFill);
    return p;
}

// LiveGeometry

double LiveGeometry::bottomY(double x, double width, double height)
{
    // Derives the radii on each call. LiveFrame::edge uses the overload below with the frame's
    // stored radii instead.
    const auto [top, bottom] = DurevGeometry::closedRadii(width, height);
    return bottomY(x, width, height, top, bottom);
}

double LiveGeometry::bottomY(double x, double width, double height, double top, double bottom)
{
    const double half = width / 2 - top;
    // The lower edge is flat out to here and then curves up until half. A corner radius wider than
    // half leaves no flat part.
    const double flat = std::max(half - bottom, 0.0);
    const double ax = std::abs(x);
    // Testing bottom also protects the division below.
    if (bottom <= 0 || ax <= flat)
        return height;
    if (ax < half) {
        // Solves the corner's quadratic curve for its parameter at this x. With width 200, height
        // 30, top 5 and bottom 10, half is 95 and flat is 85; x = 92.5 gives a rise of 0.5 and a y
        // of 27.5. The rise goes from 0 at flat to 1 at half, so the curve meets both neighbouring
        // cases without a step.
        const double rise = 1 - std::sqrt((half - ax) / bottom);
        return height - bottom * rise * rise;
    }
    return height - bottom;
}

// LiveFrame

LiveFrame LiveFrame::make(QSizeF size, const Appearance& appearance, double durevWidth, double durevHeight)
{
    LiveFrame f;
    f.width = std::max(finiteOr(size.width(), 0), 0.0);
    f.height = std::max(finiteOr(size.height(), 0), 0.0);
    f.durevWidth = std::max(finiteOr(durevWidth, 0), 0.0);
    f.scale = finiteOr(appearance.scale, 1);
    const double reach = finiteOr(appearance.reach, 1);
    // Hiding takes both flags; the hidden flag alone has no effect.
    f.durevHidden = appearance.virtualDurev.value_or(false) && appearance.virtualDurevHidden.value_or(false);
    // A hidden durev ignores the height passed in: at width 185 and scale 1 it gets 5.2 * 0.5 =
    // 2.6, growing with both.
    f.durevHeight = f.durevHidden ? f.scale * (f.durevWidth * 5.2 / 185) * 0.5 : std::max(finiteOr(durevHeight, 0), 0.0);
    // A negative scale would otherwise give the hidden durev a negative height.
    f.durevHeight = std::max(f.durevHeight, 0.0);
    // Has to follow the final height, since the radii depend on it.
    const auto radii = DurevGeometry::closedRadii(f.durevWidth, f.durevHeight);
    f.top = radii.top;
    f.bottom = radii.bottom;
    f.innerWidth = std::max(f.durevWidth - 2 * f.top, 0.0);
    f.unit = f.durevWidth / 185;
    f.accent = ArtworkPalette::accent(appearance.accent);
    f.brightness = LiveDrawing::brightness(appearance);
    f.gain = appearance.gain();
    f.multicolor = appearance.multicolor();
    f.sx = f.innerWidth / 185;
    // Reach stretches the style frame only vertically. A width of 370 with scale 1 and reach 1.5
    // gives a unit of 2 and an sy of 3.
    f.sy = f.unit * f.scale * reach;
    return f;
}

double LiveFrame::edge(double x) const
{
    // Takes x in style units, finds the lower edge in canvas units and converts the offset back,
    // so sy must not be zero. The result is 0 along the flat part and negative at the corners: an
    // edge 2.5 above the lowest point with sy = 2 gives -1.25.
    return (LiveGeometry::bottomY(x * sx, durevWidth, durevHeight, top, bottom) - durevHeight) / sy;
}

double LiveFrame::ringOutset(double lineWidth) const
{
    if (durevHidden)
        return 0;
    // The smaller of two limits, one from the top radius and one from the line's own width, and
    // never below 0. A line of 4 gives 1.5 with a top radius of 6, but only 0.5 with a radius of
    // 3.
    return std::max(0.0, std::min(top - lineWidth / 2 - 0.5, lineWidth / 2 - 0.5));
}

double LiveFrame::laneOutset(double lineWidth, int ringIndex) const
{
    // Lanes are half a unit closer than the line is wide, so neighbours overlap slightly. With a
    // line of 4 and a ring outset of 1.5, ring 2 sits at 1.5 + 2 * 3.5 = 8.5. A negative index
    // counts as 0.
    return ringOutset(lineWidth) + std::max(lineWidth - 0.5, 1.0) * std::max(ringIndex, 0);
}

// LiveDrawing

namespace LiveDrawing {

const std::array<QColor, 5>& spectrumColors()
{
    static const std::array<QColor, 5> colors = {
        QColor::fromRgbF(0.12f, 0.85f, 0.95f), QColor::fromRgbF(0.25f, 0.48f, 1.00f),
        QColor::fromRgbF(0.67f, 0.35f, 0.97f), QColor::fromRgbF(1.00f, 0.35f, 0.62f),
        QColor::fromRgbF(1.00f, 0.67f, 0.24f)};
    return colors;
}

const std::array<QColor, 2>& activityRingColors()
{
    static const std::array<QColor, 2> colors = {rgb255(246, 51, 122), rgb255(247, 16, 70)};
    return colors;
}

const std::array<QColor, 2>& exerciseRingColors()
{
    static const std::array<QColor, 2> colors = {rgb255(177, 253, 54), rgb255(111, 228, 48)};
    return colors;
}

const std::array<QColor, 2>& standRingColors()
{
    static const std::array<QColor, 2> colors = {rgb255(21, 194, 224), rgb255(30, 248, 213)};
    return colors;
}

std::array<QColor, 2> ringColors(int id, double amount, bool finished)
{
    // The amount matters only for 60 and the finished flag only for 61. The 0.2 limit is
    // inclusive, as the battery caption in LiveControlsRules says.
    switch (id) {
    case 60:
        return amount <= 0.2 ? activityRingColors() : exerciseRingColors();
    case 61:
        return finished ? exerciseRingColors() : activityRingColors();
    case 68:
        return exerciseRingColors();
    default:
        return standRingColors();
    }
}

QLinearGradient ringGradient(const std::array<QColor, 2>& colors, double center, double width, double height)
{
    // Both ends share one y, so the colours change only from left to right and the height does not
    // affect them.
    QLinearGradient gradient(center - width / 2, height, center + width / 2, height);
    gradient.setColorAt(0, colors[0]);
    gradient.setColorAt(1, colors[1]);
    return gradient;
}

std::array<double, demoBandCount> demoBands(double time)
{
    std::array<double, demoBandCount> bands {};
    for (int i = 0; i < demoBandCount; ++i) {
        // The 0.57 * i shifts each band's phase, so the peaks travel across the bands. Values stay
        // between 0.12 and 0.77, so every band clears the 0.01 threshold of isListening.
        const double a = (std::sin(2.3 * time + 0.57 * i) + 1) / 2;
        bands[size_t(i)] = (0.3 * std::cos(0.2 * i) + 0.7) * 0.65 * a * a + 0.12;
    }
    return bands;
}

bool isListening(std::span<const double> bands, double left, double right)
{
    // Written as a negation so that a NaN level counts as silence. The thresholds are the same as
    // in LiveControlsRules::listeningStatus.
    if (!(std::max(left, right) > 0.002))
        return false;
    return std::any_of(bands.begin(), bands.end(), [](double v) { return v > 0.01; });
}

double brightness(const Appearance& appearance)
{
    const std::optional<double> b = appearance.liveBrightness;
    // The same range and default as the brightness constants in LiveControlsRules; both have to
    // change together, or the slider and the picture would differ.
    return b && std::isfinite(*b) ? std::clamp(*b, 0.1, 1.0) : 0.75;
}

Clip clipOf(int id)
{
    // NotchBand does more than clip: draw() takes it as the mark of a music design and leaves such
    // a design out while there is no sound.
    switch (id) {
    case 57: case 58: case 59: case 63: case 64: case 65:
        return Clip::NotchBand;
    case 67: case 69: case 70: case 72:
        return Clip::SignalBand;
    case 71:
        return Clip::Canvas;
    default:
        return Clip::None;
    }
}

QRectF clipRect(Clip clip, const LiveFrame& frame)
{
    switch (clip) {
    case Clip::NotchBand:
        // Covers the canvas from top to bottom in style units: the origin lies durevHeight below
        // the canvas top, so the band starts that far above it.
        return QRectF(-halfSpan, -frame.durevHeight / frame.sy, 2 * halfSpan, frame.height / frame.sy);
    case Clip::SignalBand:
        return QRectF(-halfSpan, -20, 2 * halfSpan, 120);
    case Clip::None:
    case Clip::Canvas:
        break;
    }
    // Empty means no extra clip; draw() then keeps only the canvas clip.
    return QRectF();
}

void draw(QPainter& painter, QSizeF size, int id, const Appearance& appearance, double durevWidth,
          double durevHeight, bool showHardware, const LiveInputs& inputs)
{
    // The band helpers read the first band unchecked, so an empty input is replaced by a single
    // zero. It is static so that the span never outlives it.
    static constexpr double silence[1] = {0};
    const std::span<const double> bands = inputs.bands.empty() ? std::span<const double>(silence) : inputs.bands;
    const LiveFrame frame = LiveFrame::make(size, appearance, durevWidth, durevHeight);

    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    // Intersecting keeps any clip the caller has already set on the painter.
    painter.setClipRect(QRectF(0, 0, frame.width, frame.height), Qt::IntersectClip);

    // Recoloured rather than made anew: a brush of its own would be allocated every frame.
    QBrush& accentBrush = livePaths().accent;
    if (!frame.multicolor)
        accentBrush.setColor(frame.accent);
    const LiveStyleContext c{painter, frame, appearance, inputs, bands,
                             frame.multicolor ? spectrumShading() : accentBrush, ArtworkScratch::local()};
    const bool music = clipOf(id) == Clip::NotchBand;
    // Rings and the comet draw on the canvas; everything else in the style frame.
    const bool canvasStyle = id == 60 || id == 61 || id == 66 || id == 68 || id == 71;
    const bool known = id >= 57 && id <= 72;
    // A silent music design or an unusable style frame skips only the design; the hardware below
    // is still drawn.
    const bool drawn = known && (!music || isListening(bands, inputs.left, inputs.right)) &&
                       (canvasStyle || frame.hasStyleFrame());
    if (drawn) {
        painter.save();
        if (!canvasStyle) {
            // Translating before scaling keeps the offset in canvas units; the other way round it
            // would be multiplied by sx and sy.
            painter.translate(frame.width / 2, frame.durevHeight);
            painter.scale(frame.sx, frame.sy);
            const QRectF clip = clipRect(clipOf(id), frame);
            if (!clip.isEmpty())
                painter.setClipRect(clip, Qt::IntersectClip);
        }
        switch (id) {
        case 57: LiveStyles::bars(c, false); break;
        case 58: LiveStyles::bars(c, true); break;
        case 59: LiveStyles::waveRibbon(c); break;
        case 60: LiveStyles::batteryRim(c); break;
        case 61: LiveStyles::focusTimer(c); break;
        case 62: LiveStyles::lamp(c); break;
        case 63: LiveStyles::lineFlow(c); break;
        case 64: LiveStyles::ledBars(c); break;
        case 65: LiveStyles::bassDroplets(c); break;
        case 66: LiveStyles::memoryRing(c); break;
        case 67: LiveStyles::heartbeat(c); break;
        case 68: LiveStyles::remindersProgress(c); break;
        case 69: LiveStyles::twinCurrent(c); break;
        case 70: LiveStyles::ripple(c); break;
        case 71: LiveStyles::comet(c); break;
        case 72: LiveStyles::rain(c); break;
        default: break;
        }
        // Back to canvas units, in which the hardware is drawn. It comes last, so it covers the
        // design where the two overlap.
        painter.restore();
    }
    if (showHardware)
        ThemeArtwork::drawHardwareDurev(painter, frame.width / 2, frame.durevWidth, frame.durevHeight);
    painter.restore();
    // Runs on every call, including those that drew no design.
    c.scratch.endFrame();
}

} // namespace LiveDrawing

// Helpers shared by the styles

namespace LiveStyles {

double withinOneTurn(double angle)
{
    // Gives the equivalent angle between -pi and pi, so 7 becomes about 0.717. A non-finite angle
    // is passed on unchanged.
    return std::isfinite(angle) ? std::remainder(angle, 2 * std::numbers::pi) : angle;
}

double smoothBand(std::span<const double> bands, double p)
{
    const int n = int(bands.size()) - 1;
    // p is a share of the whole range, 0 for the first band and 1 for the last. With five bands, p
    // = 0.3 gives f = 1.2.
    const double f = std::clamp(p, 0.0, 1.0) * n;
    const int i = std::min(n, int(std::floor(f)));
    const double t = f - i;
    // Eases the blend so that it levels off at each band: t = 0.2 becomes 0.104, and the result is
    // 0.896 of band 1 plus 0.104 of band 2.
    const double s = t * t * (3 - 2 * t);
    return (1 - s) * bands[size_t(i)] + s * bands[size_t(std::min(n, i + 1))];
}

double linearBand(std::span<const double> bands, double f)
{
    const int n = int(bands.size()) - 1;
    // Here f is a band index, not a share. Beyond the last band both terms below read that same
    // band, so the value stays level.
    const int i = std::clamp(int(std::floor(f)), 0, n);
    const double t = f - i;
    return (1 - t) * bands[size_t(i)] + t * bands[size_t(std::min(n, i + 1))];
}

double flatnessHere(const LiveStyleContext& c)
{
    const QTransform& t = c.painter.deviceTransform();
    // Under perspective the stretch differs from place to place, so no single tolerance fits; 0
    // makes the caller keep every sample.
    if (t.type() == QTransform::TxProject)
        return 0;
    // The most the transform stretches a distance: its larger singular value.
    const double squares = t.m11() * t.m11() + t.m12() * t.m12() + t.m21() * t.m21() + t.m22() * t.m22();
    // For a plain scale of 2 by 3 the squares are 13 and the determinant 6. The inner root is 5,
    // half of 13 + 5 is 9, and the stretch comes out as 3.
    const double determinant = t.m11() * t.m22() - t.m12() * t.m21();
    const double stretch =
        std::sqrt((squares + std::sqrt(std::max(squares * squares - 4 * determinant * determinant, 0.0))) / 2);
    // Converts the rasteriser's tolerance from device units into the painter's current units. A
    // stretch of 0 makes this infinite, and the check below turns that into 0.
    const double flatness = OutlineRaster::flatness / stretch;
    return std::isfinite(flatness) ? flatness : 0;
}

// Builds the line as one outline: along one side, round the end, back along the other side and
// round the start. Corners get no join of their own, so the samples must be dense enough for
// neighbouring directions to differ little.
void strokeDensePolyline(const LiveStyleContext& c, std::span<const QPointF> points, double width, const QBrush& brush,
                         DenseSamples samples)
{
    const size_t n = points.size();
    if (n < 2 || !(width > 0))
        return;
    const double r = width / 2;
    constexpr int capSteps = 8;

    // The unit normal at each vertex, from its neighbours; a vertex on top
    // of its neighbour keeps the last normal found.
    std::vector<QPointF>& normals = livePaths().normals;
    normals.resize(n);
    // Used only while the leading points coincide, when there is no direction to take a normal
    // from.
    QPointF normal(0, -1);
    for (size_t i = 0; i < n; ++i) {
        // Spans both neighbours, or just the one that exists at either end of the line.
        const QPointF d = points[std::min(i + 1, n - 1)] - points[i == 0 ? 0 : i - 1];
        const double length = std::sqrt(d.x() * d.x() + d.y() * d.y());
        if (length > 1e-12)
            normal = QPointF(-d.y() / length, d.x() / length);
        normals[i] = normal;
    }

    // Where the line runs nearly straight, as a quiet wave does, its samples
    // add edges to rasterise and nothing to the picture: a sample is left
    // out while both sides of the outline stay within the rasteriser's
    // flatness of the chord between the kept ones. A point q_i of a side
    // between kept a and b strays from the chord by at most (b - a) / 4
    // times the sum of the second differences q_k-1 - 2 q_k + q_k+1
    // between them, each at most the centre's plus r times the normals'.
    std::vector<size_t>& kept = livePaths().kept;
    kept.clear();
    // A tolerance of 0 takes the first branch and keeps every sample.
    const double tolerance = samples == DenseSamples::LeaveOutStraight ? flatnessHere(c) : 0;
    if (!(tolerance > 0)) {
        for (size_t i = 0; i < n; ++i)
            kept.push_back(i);
    } else {
        kept.push_back(0);
        size_t anchor = 0;
        double bend = 0;
        // A second difference needs three samples, so the first test is at j = 2 and decides about
        // sample 1.
        for (size_t j = 2; j < n; ++j) {
            const QPointF d = points[j - 2] - 2 * points[j - 1] + points[j];
            const QPointF turn = normals[j - 2] - 2 * normals[j - 1] + normals[j];
            // Adds up the bending since the last kept sample. If each step adds 0.03 and the
            // tolerance is 0.1, the limit is 0.4: at j = 4 the product is 4 * 0.09 = 0.36 and
            // passes, at j = 5 it is 5 * 0.12 = 0.6, so sample 4 is kept.
            bend += std::abs(d.x()) + std::abs(d.y()) + r * (std::abs(turn.x()) + std::abs(turn.y()));
            // A sample that is not a number keeps its neighbours, as drawn.
            if (!(double(j - anchor) * bend <= 4 * tolerance)) {
                kept.push_back(j - 1);
                anchor = j - 1;
                // Starts from zero because the bend just added belongs to the sample now kept,
                // which is an end of the next chord and not inside it.
                bend = 0;
            }
        }
        // Both ends are always kept, since the caps join on there. The loop keeps at most sample n
        // - 2, so this one is never doubled.
        kept.push_back(n - 1);
    }

    std::vector<QPointF>& outline = livePaths().outline;
    outline.clear();
    outline.reserve(2 * kept.size() + 2 * (capSteps + 1));
    // The turns of a cap, the same for every line.
    static const auto turns = [] {
        std::array<std::pair<double, double>, capSteps - 1> t;
        // Only the seven turns between the ends of the half circle; the ends themselves are the
        // side points already in the outline.
        for (int k = 1; k < capSteps; ++k)
            t[size_t(k - 1)] = {std::cos(std::numbers::pi * k / capSteps), std::sin(std::numbers::pi * k / capSteps)};
        return t;
    }();
    const auto cap = [&](const QPointF& centre, const QPointF& from) {
        // Half a turn from +from to -from, the outside of the end.
        for (const auto& [c, s] : turns) {
            // from turned by -a passes the line's own direction at a quarter turn.
            outline.emplace_back(centre + r * QPointF(from.x() * c + from.y() * s, from.y() * c - from.x() * s));
        }
    };

    for (size_t i : kept)
        outline.push_back(points[i] + r * normals[i]);
    cap(points[n - 1], normals[n - 1]);
    // Counts down inside the test because k is unsigned and would wrap around below zero.
    for (size_t k = kept.size(); k-- > 0;)
        outline.push_back(points[kept[k]] - r * normals[kept[k]]);
    // The second side ends at minus the normal, so the cap starts there and closes towards the
    // first side's first point.
    cap(points[0], -normals[0]);

    c.scratch.outlines.fill(c.painter, outline, brush);
}

void strokeAsFill(const LiveStyleContext& c, const QPainterPath& path, const QPen& pen)
{
    // The outline is made with this thread's shared stroker and filled with the pen's own brush,
    // through the same rasteriser as the dense lines.
    c.scratch.outlines.fill(c.painter, OutlineRaster::strokeOutline(livePaths().stroker, path, pen), pen.brush());
}

QPen livePen(const QBrush& brush, double width, Qt::PenCapStyle cap, Qt::PenJoinStyle join)
{
    QPen pen(brush, width, Qt::SolidLine, cap, join);
    // Affects miter joins only: Qt's default limit of 2 would cut off sharp corners much sooner.
    pen.setMiterLimit(10);
    return pen;
}

void glowUnder(const LiveStyleContext& c, const QPainterPath& path, double width, Qt::PenCapStyle cap,
               Qt::PenJoinStyle join, const QColor& glow, double radius)
{
    // An opaque picture gets no glow at all. Otherwise the pen carries the stroke's width, cap and
    // join, and the glow's colour goes in its own argument.
    if (c.in.opaque)
        return;
    c.scratch.glow.drawGlow(c.painter, path, livePen(QBrush(Qt::black), width, cap, join), glow, radius);
}

} // namespace LiveStyles
