/*
 * Paints six still designs as filled shapes hanging from the notch's bottom edge. draw() turns
 * away other ids, derives a horizontal unit u and a vertical unit v from the notch width and the
 * appearance, and places the shapes in those units from the notch's edges or centre. A Filler then
 * sends each shape to the ShapeLayer if one was given, else straight to the painter. The ids in
 * isCurated() and the cases in draw() must match: an id accepted without a case would return true
 * with nothing drawn.
 */
#include "CuratedArtwork.h"

#include "ArtworkPalette.h"
#include "ArtworkPaths.h"

#include <QPainterPath>

#include <algorithm>
#include <cmath>

using ArtworkPaths::polygon;

namespace {

// The notch width at which the ratio is 1, so that u equals the appearance's scale.
constexpr double referenceWidth = 185;


QColor accentColor(double red, double green, double blue, double intensity)
{
    return ArtworkPalette::withOpacity(QColor::fromRgbF(float(red), float(green), float(blue)), intensity);
}

} // namespace

// The ratio is held between 0.4 and 1.25 before the scale applies: a width of 370 gives 2 and is
// cut to 1.25, a width of 37 gives 0.2 and is raised to 0.4. The scale can still carry u past
// those bounds, and reach stretches v alone.
CuratedArtwork::Units CuratedArtwork::units(double durevWidth, const Appearance& appearance)
{
    const double ratio = durevWidth / referenceWidth;
    // A ratio that is not a number fails the comparison and takes the floor.
    const double k = ratio >= 0.4 ? std::min(ratio, 1.25) : 0.4;
    const double u = k * appearance.scale;
    return {u, u * appearance.reach};
}

double CuratedArtwork::pixelCrownHalfWidth(double u, double durevWidth)
{
    // With a width of 185 the cap is 53.65, so u = 1 keeps 52 while u = 1.25 would ask for 65 and
    // is cut to 53.65.
    return std::min(52 * u, 0.29 * durevWidth);
}

double CuratedArtwork::pixelStairsStep(double u)
{
    // The floor takes over once u falls below 0.4.
    return std::max(5 * u, 2.0);
}

bool CuratedArtwork::isCurated(int themeID)
{
    switch (themeID) {
    case 1: case 5: case 11: case 25: case 42: case 43:
        return true;
    default:
        return false;
    }
}

bool CuratedArtwork::draw(int themeID, QPainter& painter, QSizeF size, double durevWidth, double durevHeight,
                          const Appearance& appearance, double /*time*/, ShapeLayer* shapes)
{
    if (!isCurated(themeID))
        return false;

    const double w = durevWidth;
    const double cx = size.width() / 2;
    const double L = cx - w / 2;
    const double R = cx + w / 2;
    const double t = durevHeight;
    const auto [u, v] = units(w, appearance);
    const QColor black = ArtworkPalette::black();
    const Filler fill{painter, shapes};
    const auto fillRect = [&](double x, double y, double width, double height) {
        fill.rect(QRectF(x, y, width, height), black);
    };

    switch (themeID) {
    case 1: { // Soft Shoulders
        QPainterPath path;
        path.setFillRule(Qt::WindingFill);
        // Starts 12u outside the left edge, sinks to 8v below the notch by 15u inside it, and
        // mirrors that on the right.
        path.moveTo(L - 12 * u, t);
        path.cubicTo(L - 5 * u, t, L - 3 * u, t + 8 * v, L + 15 * u, t + 8 * v);
        path.lineTo(R - 15 * u, t + 8 * v);
        path.cubicTo(R + 3 * u, t + 8 * v, R + 5 * u, t, R + 12 * u, t);
        path.closeSubpath();
        fill(path, black);
        break;
    }
    case 5: { // Pixel Crown
        const double s = 4 * v;
        const double hw = pixelCrownHalfWidth(u, w);
        // Goes down the left stairs and back up the right ones in five levels of 4v, 20v in total.
        // Only the topmost level uses the capped half width.
        fill(polygon({
                             {cx - hw, t}, {cx - hw, t + s},
                             {cx - 43 * u, t + s}, {cx - 43 * u, t + 2 * s},
                             {cx - 34 * u, t + 2 * s}, {cx - 34 * u, t + 3 * s},
                             {cx - 25 * u, t + 3 * s}, {cx - 25 * u, t + 4 * s},
                             {cx - 15 * u, t + 4 * s}, {cx - 15 * u, t + 5 * s},
                             {cx + 15 * u, t + 5 * s}, {cx + 15 * u, t + 4 * s},
                             {cx + 25 * u, t + 4 * s}, {cx + 25 * u, t + 3 * s},
                             {cx + 34 * u, t + 3 * s}, {cx + 34 * u, t + 2 * s},
                             {cx + 43 * u, t + 2 * s}, {cx + 43 * u, t + s},
                             {cx + hw, t + s}, {cx + hw, t},
                         }),
                         black);
        const QColor jewel = accentColor(1.0, 0.58, 0.08, appearance.intensity);
        // The jewels go on after the black, which would cover them. They end at most 19.5v down
        // and 10u from the centre, so they stay inside the lowest block, which reaches 20v and
        // 15u.
        for (const QPointF corner : {QPointF(cx - 10 * u, t + 16.5 * v), QPointF(cx - 1.5 * u, t + 15.5 * v),
                                     QPointF(cx + 7 * u, t + 16.5 * v)}) {
            fill(ArtworkPaths::continuousRoundedRect(QRectF(corner, QSizeF(3 * u, 3 * v)), 0.5 * u), jewel);
        }
        break;
    }
    case 11: // Origami Wings
        // Each wing is rooted 12u inside its edge, and the direction mirrors it. The tip lies 46u
        // from the root, so 34u beyond the notch.
        drawOrigamiWing(fill, {L + 12 * u, t}, -1, u, v, appearance.intensity);
        drawOrigamiWing(fill, {R - 12 * u, t}, +1, u, v, appearance.intensity);
        break;
    case 25: { // Pixel Stairs
        const double step = pixelStairsStep(u);
        const double hw = std::min(44 * u, 0.25 * w);
        const double bh = 5 * v;
        // Slightly more than two steps wide, so a block overlaps the one in the next row, which is
        // shifted inwards by one step.
        const double bw = 2.05 * step;
        for (int row = 0; row < 3; ++row) {
            const double y = t + row * bh;
            fillRect(cx - hw + row * step, y, bw, bh);
            fillRect(cx + hw - row * step - bw, y, bw, bh);
        }
        // Closes the stairs below the three rows of 5v, starting at the outer edges of the third
        // row. With u = 1 and a width of 185, hw is 44 and step 5, so the bar runs from -34 to 34
        // about the centre.
        fillRect(cx - hw + 2 * step, t + 15 * v, 2 * (hw - 2 * step), bh);
        break;
    }
    case 42: // Ink Drops · Beaded
        // Each drop is its offset from the centre, full width and depth, the deepest in the
        // middle.
        drawInkDrops(fill, L, R, t,
                     {{-50 * u, 6 * u, 9 * v}, {-25 * u, 7 * u, 13 * v}, {0, 8 * u, 17 * v}, {25 * u, 7 * u, 13 * v},
                      {50 * u, 6 * u, 9 * v}},
                     8 * u, 2 * v);
        break;
    case 43: { // Pixelated Edges
        const double hb = 4 * v;
        // Three rows go outwards as they go down, each overlapping the one above by 4u across; the
        // right side mirrors the left.
        fillRect(L - 10 * u, t, 22 * u, hb);
        fillRect(L - 18 * u, t + hb, 12 * u, hb);
        fillRect(L - 28 * u, t + 2 * hb, 14 * u, hb);
        fillRect(R - 12 * u, t, 22 * u, hb);
        fillRect(R + 6 * u, t + hb, 12 * u, hb);
        fillRect(R + 14 * u, t + 2 * hb, 14 * u, hb);
        break;
    }
    }
    return true;
}

void CuratedArtwork::Filler::operator()(const QPainterPath& path, const QColor& color) const
{
    if (shapes)
        shapes->fill(painter, path, color);
    else
        painter.fillPath(path, color);
}

// Normalized so that negative sides still cover the same area. The bar of the stairs has a
// negative width when hw is less than two steps.
void CuratedArtwork::Filler::rect(const QRectF& rect, const QColor& color) const
{
    if (shapes)
        shapes->fillRect(painter, rect.normalized(), color);
    else
        painter.fillRect(rect.normalized(), color);
}

void CuratedArtwork::drawInkDrops(const Filler& fill, double left, double right, double h,
                                  std::initializer_list<Drop> drops, double bridgeInset, double bridgeHeight)
{
    const QColor black = ArtworkPalette::black();
    // The thin bar joins the tops of the drops, which would otherwise hang apart.
    fill.rect(QRectF(left + bridgeInset, h, (right - left) - 2 * bridgeInset, bridgeHeight), black);
    for (const Drop& drop : drops) {
        const double m = (left + right) / 2 + drop.offset;
        const double a = drop.width / 2;
        const double y1 = h + 1;
        const double b = h + drop.depth;
        QPainterPath path;
        path.setFillRule(Qt::WindingFill);
        path.moveTo(m - a, y1);
        // The side narrows from the half width a to 0.72a, then the two quadratic curves round off
        // the bottom at depth b. A drop 8 wide and 17 deep has a = 4, so its side ends 2.88 from
        // the middle at h + 14.8.
        path.cubicTo(m - 0.96 * a, h + 0.35 * drop.depth, m - 0.52 * a, h + 0.64 * drop.depth, m - 0.72 * a,
                     b - 0.55 * a);
        path.quadTo(m - 0.68 * a, b, m, b);
        path.quadTo(m + 0.68 * a, b, m + 0.72 * a, b - 0.55 * a);
        path.cubicTo(m + 0.52 * a, h + 0.64 * drop.depth, m + 0.96 * a, h + 0.35 * drop.depth, m + a, y1);
        path.closeSubpath();
        fill(path, black);
    }
}

void CuratedArtwork::drawOrigamiWing(const Filler& fill, QPointF root, double direction, double horizontalUnit,
                                     double verticalUnit, double intensity)
{
    const double x = root.x(), y = root.y(), d = direction, hu = horizontalUnit, vu = verticalUnit;
    const QPointF A(x - 10 * d * hu, y);
    const QPointF B(x + 46 * d * hu, y + 3 * vu);
    const QPointF C(x + 8 * d * hu, y + 16 * vu);
    const QPointF D(x + 27 * d * hu, y + 7 * vu);
    // The black triangle is the whole wing and has to come first. D lies inside it, so the two
    // coloured facets leave the part between B, C and D black.
    fill(polygon({A, B, C}), ArtworkPalette::black());
    fill(polygon({A, B, D}), accentColor(0.94, 0.29, 0.08, intensity));
    fill(polygon({A, D, C}), accentColor(0.58, 0.12, 0.04, intensity));
}
