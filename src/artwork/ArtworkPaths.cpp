#include "ArtworkPaths.h"

#include <QLineF>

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

namespace {

// Walks the outline addContinuousRoundedRect adds: moveTo(point), then
// lineTo(point) and cubicTo(c1, c2, end) clockwise from the top-left, back to
// where it started; a rectangle without rounding is walked as four lines.
template<typename MoveTo, typename LineTo, typename CubicTo>
void walkContinuousRoundedRect(const QRectF& rect, double radius, MoveTo&& moveTo, LineTo&& lineTo, CubicTo&& cubicTo)
{
    const QRectF r = rect.normalized();
    const double half = std::min(r.width(), r.height()) / 2;
    const double rad = std::isfinite(radius) ? std::clamp(radius, 0.0, half) : 0;
    const double left = r.left(), right = r.right(), top = r.top(), bottom = r.bottom();
    if (rad <= 0) {
        moveTo(QPointF(left, top));
        lineTo(QPointF(right, top));
        lineTo(QPointF(right, bottom));
        lineTo(QPointF(left, bottom));
        return;
    }
    const double blend = std::clamp((half / rad - 1) / (continuousReach - 1), 0.0, 1.0);
    CornerPoint corner[12];
    for (int i = 0; i < 12; ++i) {
        corner[i] = {circularCorner[i].a + (continuousCorner[i].a - circularCorner[i].a) * blend,
                     circularCorner[i].b + (continuousCorner[i].b - circularCorner[i].b) * blend};
    }

    // Corners clockwise from the top-right; each maps (a, b) to the canvas.
    const auto topRight = [&](CornerPoint p) { return QPointF(right - p.a * rad, top + p.b * rad); };
    const auto bottomRight = [&](CornerPoint p) { return QPointF(right - p.b * rad, bottom - p.a * rad); };
    const auto bottomLeft = [&](CornerPoint p) { return QPointF(left + p.a * rad, bottom - p.b * rad); };
    const auto topLeft = [&](CornerPoint p) { return QPointF(left + p.b * rad, top + p.a * rad); };

    const auto walk = [&](auto map) {
        lineTo(map(corner[0]));
        cubicTo(map(corner[1]), map(corner[2]), map(corner[3]));
        lineTo(map(corner[4]));
        cubicTo(map(corner[5]), map(corner[6]), map(corner[7]));
        lineTo(map(corner[8]));
        cubicTo(map(corner[9]), map(corner[10]), map(corner[11]));
    };
    moveTo(topLeft(corner[11]));
    walk(topRight);
    walk(bottomRight);
    walk(bottomLeft);
    walk(topLeft);
}

} // namespace

void addContinuousRoundedRect(QPainterPath& path, const QRectF& rect, double radius)
{
    const QRectF r = rect.normalized();
    // Unrounded, QPainterPath's own rectangle, which adds nothing for an
    // empty one: callers test the path for emptiness.
    if (!(std::isfinite(radius) && radius > 0 && r.width() > 0 && r.height() > 0)) {
        path.addRect(r);
        return;
    }
    walkContinuousRoundedRect(
        r, radius, [&](QPointF p) { path.moveTo(p); }, [&](QPointF p) { path.lineTo(p); },
        [&](QPointF c1, QPointF c2, QPointF end) { path.cubicTo(c1, c2, end); });
    path.closeSubpath();
}

void addContinuousRoundedRect(OutlineRaster::Polygons& polygons, const QRectF& rect, double radius, double tolerance)
{
    std::vector<QPointF>& points = polygons.points;
    walkContinuousRoundedRect(
        rect, radius, [&](QPointF p) { points.push_back(p); }, [&](QPointF p) { points.push_back(p); },
        [&](QPointF c1, QPointF c2, QPointF end) {
            OutlineRaster::flattenCubic(points.back(), c1, c2, end, tolerance, [&](QPointF p) { points.push_back(p); });
        });
    polygons.close();
}

QPainterPath continuousRoundedRect(const QRectF& rect, double radius)
{
    QPainterPath path;
    path.setFillRule(Qt::WindingFill);
    addContinuousRoundedRect(path, rect, radius);
    return path;
}

} // namespace ArtworkPaths

namespace {

// Calls visit(a, b) for every straight piece of the first subpath of path,
// curves cut into curveSteps pieces.
template <typename Visit>
void forEachPiece(const QPainterPath& path, Visit&& visit)
{
    const int count = path.elementCount();
    QPointF current;
    for (int i = 0; i < count; ++i) {
        const QPainterPath::Element e = path.elementAt(i);
        if (e.isMoveTo()) {
            if (i > 0)
                return;
            current = e;
        } else if (e.isLineTo()) {
            visit(current, QPointF(e));
            current = e;
        } else if (e.isCurveTo() && i + 2 < count) {
            const QPointF c1 = e;
            const QPointF c2 = path.elementAt(i + 1);
            const QPointF end = path.elementAt(i + 2);
            QPointF previous = current;
            for (int k = 1; k <= ArtworkPaths::curveSteps; ++k) {
                const double t = double(k) / ArtworkPaths::curveSteps;
                const double m = 1 - t;
                const QPointF p = m * m * m * current + 3 * m * m * t * c1 + 3 * m * t * t * c2 + t * t * t * end;
                visit(previous, p);
                previous = p;
            }
            current = end;
            i += 2;
        }
    }
}

} // namespace

void ArtworkPaths::trimmedPath(const QPainterPath& source, double from, double to, QPainterPath& out)
{
    out.clear();
    from = std::isfinite(from) ? std::clamp(from, 0.0, 1.0) : 0;
    to = std::isfinite(to) ? std::clamp(to, 0.0, 1.0) : 0;
    if (!(to > from))
        return;
    double total = 0;
    forEachPiece(source, [&](QPointF a, QPointF b) { total += QLineF(a, b).length(); });
    if (!(total > 0))
        return;
    const double start = from * total;
    const double end = to * total;
    double walked = 0;
    bool started = false;
    forEachPiece(source, [&](QPointF a, QPointF b) {
        const double length = QLineF(a, b).length();
        const double next = walked + length;
        if (length > 0 && next >= start && walked <= end) {
            const auto at = [&](double distance) { return a + (b - a) * ((distance - walked) / length); };
            if (!started) {
                out.moveTo(at(std::max(start, walked)));
                started = true;
            }
            out.lineTo(at(std::min(end, next)));
        }
        walked = next;
    });
}
