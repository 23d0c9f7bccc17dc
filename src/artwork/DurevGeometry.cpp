/*
 * Computes the notch's outline in three forms: an open ring path, a fillable closed shape, and
 * points at given fractions of the exposed edge's length. The ring and the points take their
 * corner radii from closedRadii(), while the fillable shape uses the radii set on it and cuts them
 * to fit. For the points, the outline is first flattened into a polyline on the stack, then
 * measured once, then sampled, and those steps must run in that order.
 */
#include "DurevGeometry.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace DurevGeometry {

namespace {

double usableLength(double v)
{
    // Zero, negative, infinite and NaN lengths all become 0, so the divisions and minimums in
    // closedRadii() work on finite numbers.
    return std::isfinite(v) && v > 0 ? v : 0;
}

// The exposed outline as a polyline kept on the stack: at most six corner
// points and four curves of twenty points each.
class Polyline {
public:
    static constexpr int curveSteps = 20;
    static constexpr int capacity = 6 + 4 * curveSteps;

    void append(QPointF p)
    {
        // Exact comparison: QPointF's operator== is fuzzy.
        if (m_count > 0 && m_points[m_count - 1].x() == p.x() && m_points[m_count - 1].y() == p.y())
            return;
        // Checked in debug builds only, so an outline with another corner or curve must raise the
        // capacity as well.
        Q_ASSERT(m_count < capacity);
        m_points[m_count++] = p;
    }

    void quadTo(QPointF control, QPointF end)
    {
        // The curve starts at the last point appended, so at least one append() must come first.
        const QPointF start = m_points[m_count - 1];
        for (int i = 1; i <= curveSteps; ++i) {
            const double s = double(i) / curveSteps;
            const double u = 1 - s;
            // Halfway, at step 10, the weights of start, control and end are 0.25, 0.5 and 0.25;
            // at step 20 the result is the end point itself.
            append(u * u * start + 2 * s * u * control + s * s * end);
        }
    }

    // Lengths along the line, once for every point asked of it.
    void measure()
    {
        m_distance[0] = 0;
        for (int i = 1; i < m_count; ++i) {
            const QPointF d = m_points[i] - m_points[i - 1];
            m_distance[i] = m_distance[i - 1] + std::hypot(d.x(), d.y());
        }
    }

    QPointF pointAt(double progress) const
    {
        const std::array<double, capacity>& distance = m_distance;
        const double total = distance[m_count - 1];
        // A progress that is not a number fails the comparison and counts as 0.
        const double target = progress >= 0 ? std::min(progress, 1.0) * total : 0;
        if (target <= 0)
            return m_points[0];
        for (int j = 1; j < m_count; ++j) {
            if (target <= distance[j]) {
                // With distances 0, 10 and 30, a progress of 0.5 aims at 15, which lies a quarter
                // of the way along the second segment. The small floor keeps the division from
                // blowing up on a tiny segment.
                const double f = (target - distance[j - 1]) / std::max(distance[j] - distance[j - 1], 0.0001);
                return m_points[j - 1] + f * (m_points[j] - m_points[j - 1]);
            }
        }
        return m_points[m_count - 1];
    }

private:
    std::array<QPointF, capacity> m_points;
    // Holds meaningful values only after measure(), and only for the first m_count entries.
    std::array<double, capacity> m_distance;
    int m_count = 0;
};

} // namespace

Radii closedRadii(double width, double height)
{
    const double w = usableLength(width);
    const double h = usableLength(height);
    // The tighter dimension sets the scale: 80 by 12 gives min(0.375, 0.432) = 0.375, so the radii
    // are 2.25 and 5.25. Widening a notch of fixed height beyond the reference proportions leaves
    // its corners as they are.
    const double k = std::max(std::min(h / referenceSize.height(), w / referenceSize.width()), 0.0);

    double top = std::max(closedTopRadius * k, 0.0);
    // With the present constants these limits do not bite, since 6/32 is below a third and 14/32
    // below a half. They keep the corners from overlapping should the constants grow.
    top = std::min(w / 4, top);
    top = std::min(h / 3, top);

    double bottom = std::max(closedBottomRadius * k, 0.0);
    bottom = std::min(w / 4, bottom);
    bottom = std::min(h / 2, bottom);
    return {top, bottom};
}

QPainterPath ringPerimeterPath(const QRectF& rect, double outset)
{
    const QRectF r = rect.normalized();
    const auto [t, b] = closedRadii(r.width(), r.height());
    const double o = std::isfinite(outset) ? std::max(outset, 0.0) : 0;
    // The sides stand in from the rectangle by the shoulder radius: for 185 by 32 with an outset
    // of 2, they lie at 4 and 181 and the bottom at 34.
    const double left = r.left() + t - o;
    const double right = r.right() - t + o;
    const double bottomEdge = r.bottom() + o;

    QPainterPath path;
    path.moveTo(left, r.top());
    path.lineTo(left, r.bottom() - b);
    // The curve's end on the bottom edge does not move sideways with the outset; the corner widens
    // instead.
    path.quadTo(QPointF(left, bottomEdge), QPointF(r.left() + t + b, bottomEdge));
    path.lineTo(r.right() - t - b, bottomEdge);
    path.quadTo(QPointF(right, bottomEdge), QPointF(right, r.bottom() - b));
    path.lineTo(right, r.top());
    return path;
}

void exposedPerimeterPoints(std::span<const double> progress, const QRectF& rect, double outset, double topExtension,
                            std::span<QPointF> points)
{
    const QRectF r = rect.normalized();
    const auto [t, b] = closedRadii(r.width(), r.height());
    const double o = std::isfinite(outset) ? std::max(outset, 0.0) : 0;
    // An extension below the rectangle's top is ignored.
    const double top = std::isfinite(topExtension) ? std::min(topExtension, r.top()) : r.top();
    const double minX = r.left(), maxX = r.right(), minY = r.top(), maxY = r.bottom();

    Polyline line;
    line.append({minX - o, top});
    line.append({minX - o, minY});
    // The left shoulder, curving from the screen edge down into the side. The outset shifts it
    // sideways but not down, so the outline still meets the rectangle's top.
    line.quadTo({minX + t - o, minY}, {minX + t - o, minY + t});
    line.append({minX + t - o, maxY - b});
    line.quadTo({minX + t - o, maxY + o}, {minX + t + b, maxY + o});
    line.append({maxX - t - b, maxY + o});
    line.quadTo({maxX - t + o, maxY + o}, {maxX - t + o, maxY - b});
    line.append({maxX - t + o, minY + t});
    line.quadTo({maxX - t + o, minY}, {maxX + o, minY});
    line.append({maxX + o, top});
    line.measure();
    // Progress 0 is the left end and 1 the right end. Any surplus entries in the longer span are
    // ignored.
    for (size_t i = 0; i < std::min(progress.size(), points.size()); ++i)
        points[i] = line.pointAt(progress[i]);
}

} // namespace DurevGeometry

namespace {

// Not a number and negative radii both give a square corner.
double fittedRadius(double radius, double limit)
{
    return radius > 0 ? std::min(radius, limit) : 0;
}

} // namespace

QPainterPath ExpandingDurevShape::path(const QRectF& rect) const
{
    const QRectF r = rect.normalized();
    const double w = r.width();
    const double h = r.height();
    // At most a third and a half of the height, and a quarter of the width each: the sides always
    // have room for both curves, and the bottom line cannot run backwards.
    const double t = fittedRadius(topRadius, std::min(h / 3, w / 4));
    const double b = fittedRadius(bottomRadius, std::min(h / 2, w / 4));
    const double minX = r.left(), maxX = r.right(), minY = r.top(), maxY = r.bottom();

    QPainterPath path;
    path.setFillRule(Qt::WindingFill);
    path.moveTo(minX, minY);
    // The full width is reached only at the top edge; below the shoulders the body is narrower by
    // twice the top radius.
    path.quadTo(QPointF(minX + t, minY), QPointF(minX + t, minY + t));
    path.lineTo(minX + t, maxY - b);
    path.quadTo(QPointF(minX + t, maxY), QPointF(minX + t + b, maxY));
    path.lineTo(maxX - t - b, maxY);
    path.quadTo(QPointF(maxX - t, maxY), QPointF(maxX - t, maxY - b));
    path.lineTo(maxX - t, minY + t);
    path.quadTo(QPointF(maxX - t, minY), QPointF(maxX, minY));
    path.closeSubpath();
    return path;
}
