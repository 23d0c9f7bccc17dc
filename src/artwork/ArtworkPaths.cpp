#include "ArtworkPaths.h"

#include <algorithm>
#include <cmath>

namespace ArtworkPaths {

namespace {

// One corner walked from the edge it is entered by to the edge it leaves by,
// in radii: `a` back along the entering edge from the corner, `b` along the
// leaving one. Three curves joined by two short lines; the circular corner is
// written in the same steps so the two can be blended point by point.
struct CornerPoint {
    double a, b;
};

constexpr double continuousReach = 1.52866483;
constexpr double circleRest = 1 - 0.5522847498;

constexpr CornerPoint continuousCorner[12] = {
    {1.52866483, 0},
    {1.08849323, 0}, {0.86840689, 0}, {0.66993427, 0.06549600},
    {0.63149399, 0.07491100},
    {0.37282392, 0.16905899}, {0.16905899, 0.37282392}, {0.07491100, 0.63149399},
    {0.06549600, 0.66993427},
    {0, 0.86840689}, {0, 1.08849323}, {0, 1.52866483},
};

constexpr CornerPoint circularCorner[12] = {
    {1, 0},
    {1, 0}, {1, 0}, {1, 0},
    {1, 0},
    {circleRest, 0}, {0, circleRest}, {0, 1},
    {0, 1},
    {0, 1}, {0, 1}, {0, 1},
};

} // namespace

QPainterPath polyline(std::initializer_list<QPointF> points)
{
    QPainterPath path;
    path.setFillRule(Qt::WindingFill);
    auto it = points.begin();
    if (it == points.end())
        return path;
    path.moveTo(*it);
    for (++it; it != points.end(); ++it)
        path.lineTo(*it);
    return path;
}

QPainterPath polygon(std::initializer_list<QPointF> points)
{
    QPainterPath path = polyline(points);
    if (!path.isEmpty())
        path.closeSubpath();
    return path;
}

void addContinuousRoundedRect(QPainterPath& path, const QRectF& rect, double radius)
{
    const QRectF r = rect.normalized();
    const double half = std::min(r.width(), r.height()) / 2;
    const double rad = std::isfinite(radius) ? std::clamp(radius, 0.0, half) : 0;
    if (rad <= 0) {
        path.addRect(r);
        return;
    }
    const double blend = std::clamp((half / rad - 1) / (continuousReach - 1), 0.0, 1.0);
    CornerPoint corner[12];
    for (int i = 0; i < 12; ++i) {
        corner[i] = {circularCorner[i].a + (continuousCorner[i].a - circularCorner[i].a) * blend,
                     circularCorner[i].b + (continuousCorner[i].b - circularCorner[i].b) * blend};
    }

    const double left = r.left(), right = r.right(), top = r.top(), bottom = r.bottom();
    // Corners clockwise from the top-right; each maps (a, b) to the canvas.
    const auto topRight = [&](CornerPoint p) { return QPointF(right - p.a * rad, top + p.b * rad); };
    const auto bottomRight = [&](CornerPoint p) { return QPointF(right - p.b * rad, bottom - p.a * rad); };
    const auto bottomLeft = [&](CornerPoint p) { return QPointF(left + p.a * rad, bottom - p.b * rad); };
    const auto topLeft = [&](CornerPoint p) { return QPointF(left + p.b * rad, top + p.a * rad); };

    const auto walk = [&](auto map) {
        path.lineTo(map(corner[0]));
        path.cubicTo(map(corner[1]), map(corner[2]), map(corner[3]));
        path.lineTo(map(corner[4]));
        path.cubicTo(map(corner[5]), map(corner[6]), map(corner[7]));
        path.lineTo(map(corner[8]));
        path.cubicTo(map(corner[9]), map(corner[10]), map(corner[11]));
    };
    path.moveTo(topLeft(corner[11]));
    walk(topRight);
    walk(bottomRight);
    walk(bottomLeft);
    walk(topLeft);
    path.closeSubpath();
}

QPainterPath continuousRoundedRect(const QRectF& rect, double radius)
{
    QPainterPath path;
    path.setFillRule(Qt::WindingFill);
    addContinuousRoundedRect(path, rect, radius);
    return path;
}

} // namespace ArtworkPaths
