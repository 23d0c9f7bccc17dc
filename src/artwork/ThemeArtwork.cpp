/*
 * Paints one design of the catalog around a notch at the top middle of a canvas, then, on request,
 * the notch itself and a dashed guide over it. draw() first makes the sizes finite and bounded,
 * then hands live designs to the installed renderer and stops there. Other designs try a vector
 * outline, then a curated drawing, then the procedural switch in drawConstruction(), and the first
 * source that claims the id wins. Shapes share the buffers of one scratch object, so each must be
 * painted before the next is built.
 */
#include "ThemeArtwork.h"

#include "ArtworkPalette.h"
#include "ArtworkPaths.h"
#include "ArtworkScratch.h"
#include "CuratedArtwork.h"
#include "DurevGeometry.h"
#include "DurevPicture.h"
#include "FigmaVectorArtwork.h"
#include "LiveArtworkRenderer.h"

#include <QPainterPath>

#include <algorithm>
#include <cmath>
#include <initializer_list>

using namespace ArtworkPalette;

namespace {

// Stored records are normalised by their readers, but a drawing must not
// turn a stray NaN into a canvas of NaN coordinates: the numbers the drawing
// reads take the record's stand-ins when they are not finite.
bool hasFiniteNumbers(const Appearance& appearance)
{
    // Must test the same three fields that withFiniteNumbers() repairs, because draw() copies the
    // record only when this returns false.
    return std::isfinite(appearance.scale) && std::isfinite(appearance.reach) && std::isfinite(appearance.intensity);
}

// Works on a copy, so the caller's record stays as it was. Each field is repaired alone: a NaN
// reach beside a scale of 1.4 becomes 1 and the 1.4 stays.
Appearance withFiniteNumbers(Appearance appearance)
{
    if (!std::isfinite(appearance.scale))
        appearance.scale = 1;
    if (!std::isfinite(appearance.reach))
        appearance.reach = 1;
    if (!std::isfinite(appearance.intensity))
        appearance.intensity = 0.7;
    return appearance;
}

QPen roundPen(const QColor& color, double width)
{
    QPen pen(color, width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    pen.setMiterLimit(10);
    return pen;
}

// Round caps on miter joins: arcs, rims and strands.
QPen roundCapPen(const QColor& color, double width)
{
    QPen pen(color, width, Qt::SolidLine, Qt::RoundCap, Qt::MiterJoin);
    pen.setMiterLimit(10);
    return pen;
}


// Builds a new path on each call. Inside drawConstruction() a lambda of the same name hides this
// function and reuses the scratch path instead.
QPainterPath ellipse(const QRectF& rect)
{
    QPainterPath path;
    path.setFillRule(Qt::WindingFill);
    path.addEllipse(rect);
    return path;
}

// Appends an open line through the points; a caller wanting an area closes it. An empty list
// leaves the path untouched.
void addPolyline(QPainterPath& path, std::initializer_list<QPointF> points)
{
    auto it = points.begin();
    if (it == points.end())
        return;
    path.moveTo(*it);
    for (++it; it != points.end(); ++it)
        path.lineTo(*it);
}

} // namespace

// Values computed once per frame for the procedural designs. L and R are cx minus and plus w / 2,
// and since y grows downwards from the top edge, h is the notch's bottom edge.
struct ThemeArtwork::Canvas {
    int id;
    double w, h, cx, L, R;
    double t;      // frame time, 0 when still
    double pulse;  // P
    QColor accent; // A
    bool reduceTransparency;
};

// Both results need animate and motion and yield to reduceMotion; only the first also needs an
// animated design. A still design with the other switches on therefore gives {false, true}.
ArtworkTimeline ArtworkTimeline::of(bool animate, bool motion, bool animated, bool reduceMotion)
{
    return {animate && motion && animated && !reduceMotion, animate && motion && !reduceMotion};
}

ArtworkTimeline ArtworkTimeline::of(const ThemeArtworkOptions& options)
{
    return of(options.animate, options.appearance.motion, options.theme.animated, options.reduceMotion);
}

const std::array<QColor, 5>& ThemeArtwork::accents()
{
    return ArtworkPalette::accents();
}

QColor ThemeArtwork::accentColor(int accent)
{
    return ArtworkPalette::accent(accent);
}

void ThemeArtwork::drawHardwareDurev(QPainter& painter, double centerX, double width, double height)
{
    // Drawn over every frame of a moving design: a picture made once spares
    // the fill of its outline each time.
    thread_local DurevPicture picture;
    // The picture belongs to the calling thread, so no lock is needed. When it reports that it
    // could not draw, the outline is painted directly.
    if (!picture.draw(painter, centerX, width, height))
        DurevPicture::drawDirectly(painter, centerX, width, height);
}

QPen ThemeArtwork::durevGuidePen()
{
    QPen dashed(ArtworkPalette::cyan(), 1, Qt::CustomDashLine, Qt::FlatCap, Qt::MiterJoin);
    dashed.setMiterLimit(10);
    // Qt measures dashes in pen widths, so at width 1 this is 3 units on and 2 off; a wider pen
    // would stretch the pattern too.
    dashed.setDashPattern({3, 2});
    dashed.setDashOffset(0);
    return dashed;
}

void ThemeArtwork::drawDurevGuide(QPainter& painter, double centerX, double width, double height)
{
    // draw() takes its radii from the same function, so the guide follows the same outline as the
    // notch painted there.
    const auto [top, bottom] = DurevGeometry::closedRadii(width, height);
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.strokePath(ExpandingDurevShape{top, bottom}.path(QRectF(centerX - width / 2, 0, width, height)),
                       durevGuidePen());
    painter.restore();
}

double ThemeArtwork::pulse(double time)
{
    return time != 0 ? 0.65 + 0.2 * std::sin(1.7 * time) : 0.8;
}

double ThemeArtwork::durevExtent(double extent)
{
    // The finite test cannot be dropped: NaN is not below 0, and std::min would return it
    // unchanged. Infinity also becomes 0, not the maximum.
    if (!std::isfinite(extent) || extent < 0)
        return 0;
    return std::min(extent, maximumDurevExtent);
}

void ThemeArtwork::draw(QPainter& painter, QSizeF canvasSize, double time, const ThemeArtworkOptions& options)
{
    // Every size is made sound here, once: a NaN or an outsized notch would
    // reach coordinates, clips and the sizes of the scratch buffers.
    const double w = durevExtent(options.durevWidth);
    const double h = durevExtent(options.durevHeight);
    const QSizeF size(std::isfinite(canvasSize.width()) ? std::max(canvasSize.width(), 0.0) : 0,
                      std::isfinite(canvasSize.height()) ? std::max(canvasSize.height(), 0.0) : 0);
    // NaN never equals itself, so a NaN extent counts as changed here, just as a negative or
    // capped one does.
    const bool soundNotch = w == options.durevWidth && h == options.durevHeight;

    // Live designs end in this branch. With no renderer installed nothing is painted, and the
    // hardware and guide steps further down are not reached for them.
    if (options.theme.live()) {
        if (LiveArtworkRenderer* live = LiveArtworkRenderer::installed()) {
            if (soundNotch) {
                live->draw(painter, size, time, options);
            } else {
                // The renderer reads the notch size from the options, so corrected extents have to
                // travel in a copy of them.
                ThemeArtworkOptions repairedOptions = options;
                repairedOptions.durevWidth = w;
                repairedOptions.durevHeight = h;
                live->draw(painter, size, time, repairedOptions);
            }
        }
        return;
    }

    // A copy only when something needs repair: the common frame reads the
    // options as they are.
    std::optional<Appearance> repaired;
    if (!hasFiniteNumbers(options.appearance))
        repaired = withFiniteNumbers(options.appearance);
    // May refer into repaired, which must therefore live until the drawing below is done.
    const Appearance& appearance = repaired ? *repaired : options.appearance;
    const int id = options.theme.id;
    const double cx = size.width() / 2;
    const double L = cx - w / 2;
    const double R = cx + w / 2;
    const QRectF canvas(0, 0, size.width(), size.height());
    ArtworkScratch& scratch = ArtworkScratch::local();

    // The clip, scaling and opacity set from here on end at the matching restore(), so the notch
    // and guide are painted unscaled and at the caller's opacity.
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setClipRect(canvas, Qt::IntersectClip);
    // An explicit setting wins; only when it is unset does the list of ids decide. The clip is set
    // before the scaling below, so it stays at the notch's true width however large the design
    // grows.
    if (appearance.artworkClipToEdges.value_or(Appearance::edgeClippedIDs().contains(id)))
        painter.setClipRect(QRectF(L, 0, w, size.height()), Qt::IntersectClip);

    bool drawn = false;
    if (std::optional<QPainterPath> outline = FigmaVectorArtwork::fittedPath(id, size, w, h, appearance)) {
        outline->setFillRule(Qt::WindingFill);
        scratch.outlines.fill(painter, *outline, black());
        drawn = true;
    }
    if (!drawn)
        drawn = CuratedArtwork::draw(id, painter, size, w, h, appearance, time, &scratch.shapes);

    // Procedural designs grow about the middle of the notch's bottom edge;
    // the outlines and curated designs above did their own scaling.
    painter.translate(cx, h);
    // The point (cx, h) stays fixed. With scale 1.5 and reach 2, a point 10 to the side lands 15
    // away, and one 10 below lands 30 below.
    painter.scale(appearance.scale, appearance.scale * appearance.reach);
    painter.translate(-cx, -h);
    // Multiplied, not replaced, so a caller's own fade survives: 0.5 with intensity 0.7 gives
    // 0.35.
    painter.setOpacity(painter.opacity() * appearance.intensity);

    if (!drawn && id >= 1 && id <= 40) {
        const Canvas construction{id, w, h, cx, L, R, time, pulse(time), accentColor(appearance.accent),
                                  options.reduceTransparency};
        drawConstruction(painter, construction, scratch);
    }
    painter.restore();
    scratch.endFrame();

    // Design 2 floats below the notch on displays without one.
    if (id == 2)
        return;
    // One path serves both options. The hardware is filled first so that the dashes stay visible
    // on the black.
    if (options.showHardware || options.showDurevGuide) {
        const auto [top, bottom] = DurevGeometry::closedRadii(w, h);
        const QPainterPath notch = ExpandingDurevShape{top, bottom}.path(QRectF(L, 0, w, h));
        painter.save();
        painter.setRenderHint(QPainter::Antialiasing);
        // A notch wider than the canvas stays on it, as the design does.
        painter.setClipRect(canvas, Qt::IntersectClip);
        if (options.showHardware) {
            painter.fillPath(notch, black());
            painter.fillPath(ellipse(QRectF(cx - 2, 8, 4, 4)), lens());
        }
        if (options.showDurevGuide)
            painter.strokePath(notch, durevGuidePen());
        painter.restore();
    }
}

// Expects a painter already clipped, scaled and faded by draw(), so the coordinates below are
// plain notch units. The lambdas are the drawing vocabulary; the switch combines them per design.
void ThemeArtwork::drawConstruction(QPainter& painter, const Canvas& c, ArtworkScratch& scratch)
{
    const double w = c.w, h = c.h, cx = c.cx, L = c.L, R = c.R, t = c.t, P = c.pulse;
    const QColor& A = c.accent;

    const auto fill = [&](const QPainterPath& path, const QColor& color) { scratch.shapes.fill(painter, path, color); };
    const auto stroke = [&](const QPainterPath& path, const QPen& pen) { scratch.shapes.stroke(painter, path, pen); };
    // Every shape is built in the one kept path: a cleared path keeps its
    // memory, so a steady frame builds its shapes without allocating. Each
    // keeps the fill rule it was drawn with as a path of its own.
    const auto fresh = [&](Qt::FillRule rule) -> QPainterPath& {
        // This empties the path that earlier callers were given a reference to. Paint a returned
        // path before calling any lambda that builds another.
        scratch.path.clear();
        scratch.path.setFillRule(rule);
        return scratch.path;
    };
    const auto rounded = [&](double x, double y, double width, double height, double r, const QColor& color) {
        QPainterPath& path = fresh(Qt::WindingFill);
        ArtworkPaths::addContinuousRoundedRect(path, QRectF(x, y, width, height), r);
        fill(path, color);
    };
    const auto ellipse = [&](const QRectF& box) -> const QPainterPath& {
        QPainterPath& path = fresh(Qt::WindingFill);
        path.addEllipse(box);
        return path;
    };
    const auto rect = [&](double x, double y, double width, double height) {
        scratch.shapes.fillRect(painter, QRectF(x, y, width, height), black());
    };
    const auto line = [&](std::initializer_list<QPointF> points, const QColor& color, double width) {
        if (points.size() > 0) {
            QPainterPath& path = fresh(Qt::WindingFill);
            addPolyline(path, points);
            stroke(path, roundPen(color, width));
        }
    };
    // The lower arc hanging below (cx, h - 3), from 15 to 165 degrees.
    const auto arcPath = [&](double radius) -> const QPainterPath& {
        // Qt counts angles counterclockwise from three o'clock, so negative ones lie below the
        // centre: the arc runs from lower right at -15 to lower left at -165. Without arcMoveTo,
        // arcTo would first draw a straight line to the arc's start.
        const QRectF box(cx - radius, h - 3 - radius, 2 * radius, 2 * radius);
        QPainterPath& path = fresh(Qt::OddEvenFill);
        path.arcMoveTo(box, -15);
        path.arcTo(box, -15, -150);
        return path;
    };
    const auto arc = [&](double radius, const QColor& color, double width) {
        stroke(arcPath(radius), roundCapPen(color, width));
    };
    // The open outline following the notch at distance o.
    const auto rimPath = [&](double o) -> const QPainterPath& {
        QPainterPath& path = fresh(Qt::OddEvenFill);
        // The sides go straight to h - 7, then each corner curves towards a control point at
        // distance o and joins the bottom 8 inside the notch edge. The top stays open, so a stroke
        // leaves no line along the screen edge.
        path.moveTo(L - o, 0);
        path.lineTo(L - o, h - 7);
        path.quadTo(L - o, h + o, L + 8, h + o);
        path.lineTo(R - 8, h + o);
        path.quadTo(R + o, h + o, R + o, h - 7);
        path.lineTo(R + o, 0);
        return path;
    };
    const auto rim = [&](const QColor& color, double width, double o) {
        stroke(rimPath(o), roundCapPen(color, width));
    };
    // The glow is a shadow under the strokes; reduce transparency drops it.
    const auto glowing = [&](const QPainterPath& path, const QPen& pen, double radius, const QColor& glow) {
        // The path is usually the shared scratch path, so nothing between the glow and the stroke
        // may build another shape.
        if (!c.reduceTransparency)
            scratch.glow.drawGlow(painter, path, pen, glow, radius);
        stroke(path, pen);
    };
    // Seven strands start evenly between L + 10 and R - 10 and fan out: tips shift by 8 * (k - 3),
    // from -24 to 24, and end T below the notch. With T 16.8 the tip lies above the second control
    // point at h + 28, so the strand dips and bends back up.
    const auto strands = [&](const QColor& color, double T, auto after) {
        for (int k = 0; k <= 6; ++k) {
            const double x = L + 10 + k * (w - 20) / 6;
            QPainterPath& strand = fresh(Qt::OddEvenFill);
            strand.moveTo(x, h);
            strand.cubicTo(x + 6 * std::sin(k + t), h + 14, x - 8 * (k - 3), h + 28, x + 8 * (k - 3), h + T);
            stroke(strand, roundCapPen(color, 1.3));
            // Called after the stroke because the callbacks build shapes in the same scratch path,
            // which would erase the strand.
            after(x);
        }
    };
    // Twenty-one bars hang from the notch, tallest in the middle: at rest 33 for k = 10 and about
    // 7.5 at both ends. Movement adds up to 4 either way, and the 0.6 phase step per bar makes it
    // run along the row as a wave.
    const auto bars = [&](double barWidth, auto colorOf) {
        for (int k = 0; k <= 20; ++k) {
            const double wobble = t != 0 ? 4 * std::sin(2 * t + 0.6 * k) : 0;
            const double height = std::max(28 * (1 - std::abs(k - 10) / 11.0) + 5 + wobble, 3.0);
            rounded(L + 5 + k * (w - 10) / 21, h, barWidth, height, 1, colorOf(k));
        }
    };
    // Mirrored by s, three strokes stand 3, 7 and 11 outside each edge, lean outwards by 3 and end
    // at h, h + 3 and h + 6.
    const auto twinPulse = [&] {
        for (int s : {-1, 1}) {
            for (int k = 0; k <= 2; ++k) {
                const double x1 = cx + s * (w / 2 + 4 * k + 3);
                line({{x1, h - 5}, {x1 + 3 * s, h + 3.0 * k}}, withOpacity(A, P), 1.5);
            }
        }
    };

    // An id without a case paints nothing here.
    switch (c.id) {
    case 2: // Floating Capsule: fixed size, for displays without a notch
        rounded(cx - 42, 8, 84, 16, 8, black());
        break;
    case 3: // Shadow Shelf
        rounded(L - 15, h, w + 30, 8, 4, withOpacity(black(), 0.18));
        rounded(L - 8, h - 2, w + 16, 5, 2, black());
        break;
    case 4:  // Aurora Rim
    case 35: // Neon Outline
        glowing(rimPath(2), roundCapPen(A, c.id == 4 ? 1 : 2), 6, withOpacity(A, P));
        break;
    case 7: // Glass Veil
        // Under reduced transparency a grey replaces the faint white fill; the rim stays as it is.
        rounded(L - 7, h - 3, w + 14, 13, 8, c.reduceTransparency ? gray() : withOpacity(white(), 0.16));
        rim(withOpacity(white(), 0.65), 1.5, 7);
        break;
    case 8:  // Twin Pulse
    case 18: // Corner Sparks
        twinPulse();
        break;
    case 9:  // Spectrum Teeth
    case 24: // Equalizer
        // The hue runs from 0.42 to about 0.99 at k = 20, so it does not pass 1.
        bars(4, [](int k) { return hue(k / 35.0 + 0.42, 0.7, 0.95); });
        break;
    // Eighteen dots trail right and down from the notch corner, fading from P to 0.15 P at k = 17.
    case 10: // Comet Trail
        for (int k = 0; k <= 17; ++k)
            rounded(R + 4 * k, h + 1.6 * k, 2, 2, 1, withOpacity(A, P * (1 - k / 20.0)));
        break;
    case 12: // Portal Ring
        arc(0.38 * w, withOpacity(A, P), 2);
        break;
    case 13: // Soft Chin
        rounded(L + 3, h - 5, w - 6, 14, 10, black());
        break;
    case 14: // Double Step
        rect(L - 7, h - 4, w + 14, 8);
        rect(L + 5, h + 4, w - 10, 5);
        break;
    case 15: { // Tapered Base
        QPainterPath& path = fresh(Qt::WindingFill);
        addPolyline(path, {{L, h - 1}, {R, h - 1}, {R - 22, h + 28}, {L + 22, h + 28}});
        path.closeSubpath();
        fill(path, black());
        break;
    }
    case 16: // Wide Canopy
        rounded(L - 28, h - 3, w + 56, 6, 3, black());
        rounded(L - 7, h, w + 14, 8, 4, black());
        break;
    case 17: // Underline
        line({{L, h + 3}, {R, h + 3}}, A, 1);
        break;
    case 19: // Castle
        // The wall reaches h + 12 and the five blocks start at h + 9, so they overlap by 3 and
        // read as one shape.
        rect(L + 12, h, w - 24, 12);
        for (int i = 0; i <= 4; ++i)
            rect(L + 12 + i * (w - 24) / 5, h + 9, 12, 11);
        break;
    // The remainder gives an uneven but repeatable skyline: heights begin 7, 24, 18, 12. Each
    // block is 1 wider than its step, so neighbours overlap.
    case 20: // Cityscape
        for (int k = 0; k <= 14; ++k)
            rect(L + k * w / 15, h, w / 15 + 1, 7 + (17 * k) % 23);
        break;
    case 22: // Circuit Board
        for (int s : {-1, 1}) {
            for (int k = 0; k <= 2; ++k) {
                const double x0 = cx + s * w / 2;
                const double y = h + 4 * k;
                line({{x0, h - 2}, {x0 + 10 * s, y + 6}, {x0 + 45 * s, y + 6}}, A, 1);
                rounded(x0 + 45 * s - 1, y + 5, 3, 3, 1.5, A);
            }
        }
        break;
    case 23: // Barcode
        bars(2, [](int) { return black(); });
        break;
    case 26: // Chevron
        line({{cx - 15, h + 2}, {cx, h + 13}, {cx + 15, h + 2}}, A, 1.5);
        break;
    case 27: // Jellyfish
        strands(A, 44.8, [](double) {});
        break;
    case 28: // Cloud Rain
        for (int i = 0; i <= 4; ++i)
            fill(ellipse(QRectF(cx - 28 + 11 * i, h - 3, 18, 16)), gray());
        for (int i = 0; i <= 4; ++i) {
            // Each drop falls 8 and starts over, a fifth of a cycle apart. At t = 0.7, drop 2 has
            // phase fmod(1.1, 1) = 0.1 and has fallen 0.8.
            const double fall = t != 0 ? 8 * std::fmod(t + 0.2 * i, 1.0) : 0;
            rounded(cx - 23 + 11 * i, h + 18 + fall, 4, 6, 2, cyan());
        }
        break;
    case 29: { // Melting Ink
        // Factors of a 28 unit drip: 0.45 gives 12.6 and 1.1 gives 30.8.
        static constexpr double drip[] = {0.45, 0.8, 1.1, 0.6, 0.35};
        rounded(L, h - 3, w, 9, 5, black());
        for (int i = 0; i <= 4; ++i)
            rounded(L + 8 + i * (w - 24) / 4, h, 15, 28 * drip[i], 7, black());
        break;
    }
    case 30: // Roots
        strands(brown(), 44.8, [&](double x) { line({{x, h + 12}, {x - 10, h + 25}}, brown(), 0.8); });
        break;
    case 31: // Vines
        strands(green(), 16.8, [&](double x) { fill(ellipse(QRectF(x, h + 10, 8, 4)), green()); });
        break;
    case 36: // Energy Leak
        for (int k = 0; k <= 4; ++k) {
            const double x = L + k * w / 4;
            // The five lengths are 5, 12, 7, 14 and 9, fixed from frame to frame; only the opacity
            // pulses.
            line({{x, h}, {x, h + 5 + (7 * k) % 12}}, withOpacity(A, P), 2);
        }
        break;
    case 37: { // Scanner
        line({{L - 12, h + 3}, {R + 12, h + 3}}, withOpacity(red(), 0.35), 1.5);
        // The centre sweeps to w / 2 on either side. The bar then passes the notch edge by 9,
        // still inside the track's overhang of 12. A still frame rests in the middle.
        const double d = t != 0 ? std::sin(1.6 * t) * w / 2 : 0;
        rounded(cx + d - 9, h + 2, 18, 2, 1, red());
        break;
    }
    case 38: // Radar Arcs
        // Radii 10, 20 and 30 grow fainter outwards; at the lowest pulse of 0.45 the last arc
        // still has opacity 0.15.
        for (int k = 1; k <= 3; ++k)
            arc(10 * k, withOpacity(A, P - 0.1 * k), 1.5);
        break;
    case 39: // Eclipse
        glowing(arcPath(0.25 * w), roundCapPen(withOpacity(white(), P), 3), 7, withOpacity(orange(), P));
        break;
    case 40: { // Prism
        line({{L - 28, h + 10}, {L, h + 1}}, white(), 1.5);
        // One white line enters from the left and three coloured ones leave from the right, ending
        // at h, h + 6 and h + 12.
        const QColor rays[] = {cyan(), pink(), orange()};
        for (int k = 0; k <= 2; ++k)
            line({{R, h + 1}, {R + 35, h + 6.0 * k}}, rays[k], 1.5);
        break;
    }
    }
}
