#include "OutlineRaster.h"

#include "DeviceArea.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>

namespace {

constexpr double unit = 65536;

// The row stride of the cell buffer: the slack on the right takes the area
// of edges running along the right border.
int cellStride(int width)
{
    return width + 2;
}

qint32 fixed(double area)
{
    return qint32(std::lround(area * unit));
}

} // namespace

void OutlineRaster::addEdge(QPointF from, QPointF to)
{
    // Edges going down add, edges going up subtract: their sum across a row
    // is the winding number, and its magnitude capped at 1 the coverage.
    if (from.y() == to.y())
        return;
    double direction = 1;
    if (from.y() > to.y()) {
        std::swap(from, to);
        direction = -1;
    }
    const double dxdy = (to.x() - from.x()) / (to.y() - from.y());
    const int stride = cellStride(m_width);
    const int firstRow = std::max(int(std::floor(from.y())), 0);
    const int endRow = std::min(int(std::ceil(to.y())), m_height);
    for (int row = firstRow; row < endRow; ++row) {
        const double top = std::max(double(row), from.y());
        const double bottom = std::min(double(row + 1), to.y());
        const double dy = bottom - top;
        if (dy <= 0)
            continue;
        const double xTop = from.x() + (top - from.y()) * dxdy;
        const double xBottom = from.x() + (bottom - from.y()) * dxdy;
        const double d = dy * direction;
        const double left = std::min(xTop, xBottom);
        const double right = std::max(xTop, xBottom);
        qint32* cells = m_cells.data() + size_t(row) * size_t(stride);
        const int leftCell = int(std::floor(left));
        const int rightCell = std::max(int(std::ceil(right)), leftCell + 1);
        m_rowFirst[size_t(row)] = std::min(m_rowFirst[size_t(row)], leftCell);
        m_rowLast[size_t(row)] = std::max(m_rowLast[size_t(row)], rightCell);

        if (rightCell == leftCell + 1) {
            // Within one pixel: the part of the row right of the edge's mean
            // x counts in this pixel, the rest from the next one on.
            const double inside = 0.5 * (xTop + xBottom) - leftCell;
            const qint32 here = fixed(d * (1 - inside));
            cells[leftCell] += here;
            cells[leftCell + 1] += fixed(d) - here;
            continue;
        }
        // Across several pixels: the area right of the edge within each
        // pixel grows linearly between two triangles at the ends.
        const double slope = 1 / (right - left);
        const double leftFraction = left - leftCell;
        const double firstArea = 0.5 * slope * (1 - leftFraction) * (1 - leftFraction);
        const double rightFraction = right - rightCell + 1;
        const double lastArea = 0.5 * slope * rightFraction * rightFraction;
        // Deposits are rounded as running totals, so the row still sums to
        // exactly d and nothing is left over beyond the edge.
        double total = 0;
        qint32 deposited = 0;
        const auto deposit = [&](int cell, double area) {
            total += area;
            const qint32 next = fixed(d * total);
            cells[cell] += next - deposited;
            deposited = next;
        };
        deposit(leftCell, firstArea);
        if (rightCell == leftCell + 2) {
            deposit(leftCell + 1, 1 - firstArea - lastArea);
        } else {
            const double secondArea = slope * (1.5 - leftFraction);
            deposit(leftCell + 1, secondArea - firstArea);
            for (int cell = leftCell + 2; cell < rightCell - 1; ++cell)
                deposit(cell, slope);
            const double beforeLast = secondArea + (rightCell - leftCell - 3) * slope;
            deposit(rightCell - 1, 1 - beforeLast - lastArea);
        }
        cells[rightCell] += fixed(d) - deposited;
    }
}

void OutlineRaster::accumulate(const QPainterPath& path, const QTransform& toDevice, const QRect& area)
{
    m_width = area.width();
    m_height = area.height();
    m_cells.assign(size_t(cellStride(m_width)) * size_t(m_height), 0);
    m_rowFirst.assign(size_t(m_height), cellStride(m_width));
    m_rowLast.assign(size_t(m_height), -1);

    const QTransform local = toDevice * QTransform::fromTranslate(-area.x(), -area.y());
    // Points are kept inside the area's columns, so every cell index is
    // valid: the area holds the whole path, this only absorbs rounding.
    const double width = m_width;
    const auto inside = [width](QPointF p) { return QPointF(std::clamp(p.x(), 0.0, width), p.y()); };
    QPointF start, current;
    bool open = false;
    const auto lineTo = [&](QPointF to) {
        const QPointF next = inside(to);
        addEdge(current, next);
        current = next;
    };
    const auto close = [&] {
        if (open)
            lineTo(start);
        open = false;
    };
    const int count = path.elementCount();
    for (int i = 0; i < count; ++i) {
        const QPainterPath::Element e = path.elementAt(i);
        const QPointF point = local.map(QPointF(e.x, e.y));
        if (e.isMoveTo()) {
            close();
            start = current = inside(point);
            open = true;
        } else if (e.isLineTo()) {
            lineTo(point);
        } else if (e.isCurveTo() && i + 2 < count) {
            const QPointF p0 = current;
            const QPointF p1 = point;
            const QPointF p2 = local.map(QPointF(path.elementAt(i + 1).x, path.elementAt(i + 1).y));
            const QPointF p3 = local.map(QPointF(path.elementAt(i + 2).x, path.elementAt(i + 2).y));
            i += 2;
            // Uniform steps, as many as keep the chords within the flatness
            // of the curve: the error is at most 3/4 of the larger second
            // difference of the control points over the square of the steps.
            const QPointF d1 = p0 - 2 * p1 + p2;
            const QPointF d2 = p1 - 2 * p2 + p3;
            const double bend = std::max(std::hypot(d1.x(), d1.y()), std::hypot(d2.x(), d2.y()));
            const int steps = std::clamp(int(std::ceil(std::sqrt(0.75 * bend / flatness))), 1, 256);
            for (int step = 1; step <= steps; ++step) {
                const double t = double(step) / steps;
                const double u = 1 - t;
                lineTo(u * u * u * p0 + 3 * u * u * t * p1 + 3 * u * t * t * p2 + t * t * t * p3);
            }
        }
    }
    close();
}

std::vector<float> OutlineRaster::coverage(const QPainterPath& path, const QTransform& toDevice, const QRect& area)
{
    accumulate(path, toDevice, area);
    const int stride = cellStride(m_width);
    std::vector<float> result(size_t(m_width) * size_t(m_height));
    for (int row = 0; row < m_height; ++row) {
        qint64 winding = 0;
        for (int x = 0; x < m_width; ++x) {
            winding += m_cells[size_t(row) * size_t(stride) + size_t(x)];
            result[size_t(row) * size_t(m_width) + size_t(x)] = float(std::min<qint64>(std::abs(winding), 65536)) / 65536.0f;
        }
    }
    return result;
}

qint64 OutlineRaster::heldBytes() const
{
    const auto bytes = [](const auto& buffer) { return qint64(buffer.capacity() * sizeof(buffer[0])); };
    return m_image.sizeInBytes() + bytes(m_cells) + bytes(m_rowFirst) + bytes(m_rowLast);
}

void OutlineRaster::release()
{
    m_width = m_height = 0;
    // Moved-from, not assigned an empty list: that keeps the capacity.
    m_cells = std::vector<qint32>();
    m_rowFirst = std::vector<int>();
    m_rowLast = std::vector<int>();
    m_image = QImage();
}

void OutlineRaster::fill(QPainter& painter, const QPainterPath& path, const QColor& color)
{
    const QTransform toDevice = painter.deviceTransform();
    const QRectF pathBounds = toDevice.mapRect(path.controlPointRect());
    // The size is judged in floating point: a path a million pixels wide
    // overflows any integer product of its sides.
    if (!std::isfinite(pathBounds.width()) || !std::isfinite(pathBounds.height()) ||
        (pathBounds.width() + 3) * (pathBounds.height() + 3) > double(maximumPixels)) {
        painter.fillPath(path, color);
        return;
    }
    // Past this, the path's bounds meet the device, and being at most
    // maximumPixels in area their corners are well within int.
    const QRect visibleBounds = visibleDeviceArea(painter, pathBounds);
    if (visibleBounds.isEmpty())
        return;
    // One pixel of margin for the antialiased edge.
    const QRect bounds = pathBounds.toAlignedRect().adjusted(-1, -1, 1, 1);
    const QRect visible = visibleBounds & bounds;
    if (visible.isEmpty())
        return;
    if (m_image.width() < visible.width() || m_image.height() < visible.height()) {
        m_image = QImage(visible.size().expandedTo(m_image.size()), QImage::Format_ARGB32_Premultiplied);
        if (m_image.isNull()) {
            painter.fillPath(path, color);
            return;
        }
    }
    // Edges are accumulated over the whole path, so an outline cut by the
    // clip still fills correctly; only what the clip keeps is composited.
    accumulate(path, toDevice, bounds);

    // The colour, opaque and premultiplied, at every coverage level.
    std::array<QRgb, 256> shade;
    for (int level = 0; level < 256; ++level)
        shade[size_t(level)] = qPremultiply(qRgba(color.red(), color.green(), color.blue(), level));
    const int stride = cellStride(bounds.width());
    const int left = visible.x() - bounds.x();
    const int width = visible.width();
    for (int y = 0; y < visible.height(); ++y) {
        const int row = y + visible.y() - bounds.y();
        const qint32* cells = m_cells.data() + size_t(row) * size_t(stride);
        auto* out = reinterpret_cast<QRgb*>(m_image.scanLine(y));
        // Outside the touched cells the winding is 0: nothing to sum there.
        const int first = std::clamp(m_rowFirst[size_t(row)] - left, 0, width);
        const int last = std::clamp(m_rowLast[size_t(row)] + 1 - left, first, width);
        std::memset(out, 0, size_t(first) * sizeof(QRgb));
        qint32 winding = 0;
        for (int x = std::max(m_rowFirst[size_t(row)], 0); x < first + left; ++x)
            winding += cells[x];
        for (int x = first; x < last; ++x) {
            winding += cells[x + left];
            const qint32 magnitude = std::min(winding < 0 ? -winding : winding, qint32(unit));
            out[x] = shade[size_t((magnitude * 255 + 32768) >> 16)];
        }
        std::memset(out + last, 0, size_t(width - last) * sizeof(QRgb));
    }

    painter.save();
    const QTransform deviceScaling = painter.worldTransform().inverted() * toDevice;
    painter.setWorldTransform(QTransform::fromTranslate(visible.x(), visible.y()) * deviceScaling.inverted());
    painter.setOpacity(painter.opacity() * color.alphaF());
    painter.drawImage(QPointF(0, 0), m_image, QRect(QPoint(0, 0), visible.size()));
    painter.restore();
}
