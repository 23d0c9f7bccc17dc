#include "SlabFill.h"

#include "DeviceArea.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

// The drawing thread's buffers, kept so that a frame reuses their memory.
struct SlabScratch {
    std::vector<QPointF> points;  // the outline's subpaths, one after another
    std::vector<int> starts;      // where each subpath begins in points, and the end
    std::vector<QPointF> half;    // a subpath clipped to one side
    std::vector<QPointF> clipped;
    QPainterPath slab;
};

SlabScratch& scratch()
{
    thread_local SlabScratch s;
    return s;
}

// Sutherland-Hodgman against one vertical line. Clipping a closed polygon to
// a convex region keeps the winding number of every point inside it.
void clipToSide(std::span<const QPointF> in, double edge, bool keepRight, std::vector<QPointF>& out)
{
    out.clear();
    if (in.empty())
        return;
    const auto inside = [&](const QPointF& p) { return keepRight ? p.x() >= edge : p.x() <= edge; };
    QPointF previous = in.back();
    bool previousInside = inside(previous);
    for (const QPointF& p : in) {
        const bool pInside = inside(p);
        if (pInside != previousInside) {
            const double t = (edge - previous.x()) / (p.x() - previous.x());
            out.emplace_back(edge, previous.y() + t * (p.y() - previous.y()));
        }
        if (pInside)
            out.push_back(p);
        previous = p;
        previousInside = pInside;
    }
}

// Fills the subpaths in s.points (split at s.starts) slab by slab, or in one
// piece; the painter's pen is off and its brush set.
void fillSubpaths(QPainter& painter, SlabScratch& s)
{
    const auto subpath = [&](size_t i) {
        return std::span<const QPointF>(s.points.data() + s.starts[i], size_t(s.starts[i + 1] - s.starts[i]));
    };
    const size_t count = s.starts.size() - 1;
    const auto fillWhole = [&] {
        if (count == 1) {
            painter.drawPolygon(s.points.data(), int(s.points.size()), Qt::WindingFill);
            return;
        }
        s.slab.clear();
        s.slab.setFillRule(Qt::WindingFill);
        for (size_t i = 0; i < count; ++i) {
            const auto sub = subpath(i);
            if (sub.empty())
                continue;
            s.slab.moveTo(sub.front());
            for (size_t k = 1; k < sub.size(); ++k)
                s.slab.lineTo(sub[k]);
            s.slab.closeSubpath();
        }
        painter.drawPath(s.slab);
    };

    const QTransform t = painter.deviceTransform();
    if (s.points.size() < 3 || t.type() > QTransform::TxScale || t.m11() == 0) {
        fillWhole();
        return;
    }
    double x0 = s.points.front().x(), x1 = x0, y0 = s.points.front().y(), y1 = y0;
    for (const QPointF& p : s.points) {
        x0 = std::min(x0, p.x());
        x1 = std::max(x1, p.x());
        y0 = std::min(y0, p.y());
        y1 = std::max(y1, p.y());
    }
    // Only the columns that can show are cut: an outline may reach far
    // beyond the device.
    const QRect visible = visibleDeviceArea(painter, t.mapRect(QRectF(QPointF(x0, y0), QPointF(x1, y1))));
    if (visible.isEmpty())
        return;
    const double left = visible.left();
    const double right = double(visible.right()) + 1;
    if (right - left <= 2 * SlabFill::slabPixels) {
        fillWhole();
        return;
    }
    for (double x = left; x < right; x += SlabFill::slabPixels) {
        // The slab's sides on whole device pixels, taken back to user space.
        const double u0 = (x - t.dx()) / t.m11();
        const double u1 = (std::min(x + SlabFill::slabPixels, right) - t.dx()) / t.m11();
        const double lo = std::min(u0, u1);
        const double hi = std::max(u0, u1);
        s.slab.clear();
        s.slab.setFillRule(Qt::WindingFill);
        for (size_t i = 0; i < count; ++i) {
            clipToSide(subpath(i), lo, true, s.half);
            clipToSide(s.half, hi, false, s.clipped);
            if (s.clipped.size() < 3)
                continue;
            s.slab.moveTo(s.clipped.front());
            for (size_t k = 1; k < s.clipped.size(); ++k)
                s.slab.lineTo(s.clipped[k]);
            s.slab.closeSubpath();
        }
        if (!s.slab.isEmpty())
            painter.drawPath(s.slab);
    }
}

void fillPrepared(QPainter& painter, SlabScratch& s, const QBrush& brush)
{
    painter.save();
    painter.setPen(Qt::NoPen);
    painter.setBrush(brush);
    fillSubpaths(painter, s);
    painter.restore();
}

} // namespace

void SlabFill::fill(QPainter& painter, std::span<const QPointF> polygon, const QBrush& brush)
{
    SlabScratch& s = scratch();
    s.points.assign(polygon.begin(), polygon.end());
    s.starts.assign({0, int(polygon.size())});
    fillPrepared(painter, s, brush);
}

void SlabFill::fill(QPainter& painter, const QPainterPath& outline, const QBrush& brush)
{
    SlabScratch& s = scratch();
    s.points.clear();
    s.starts.clear();
    const int elements = outline.elementCount();
    for (int i = 0; i < elements; ++i) {
        const QPainterPath::Element e = outline.elementAt(i);
        if (e.isCurveTo()) {
            painter.fillPath(outline, brush);
            return;
        }
        if (e.isMoveTo())
            s.starts.push_back(int(s.points.size()));
        s.points.emplace_back(e.x, e.y);
    }
    if (s.starts.empty()) // an outline that does not begin with a move
        s.starts.push_back(0);
    s.starts.push_back(int(s.points.size()));
    fillPrepared(painter, s, brush);
}
