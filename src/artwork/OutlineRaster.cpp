#include "OutlineRaster.h"

#include "DeviceArea.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <type_traits>

namespace {

constexpr double unit = 65536;

// The row stride of the cell buffer: the slack on the right takes the area
// of edges running along the right border.
int cellStride(int width)
{
    return width + 2;
}

// A non-negative area in units, rounded by hand: lround is a library call,
// and this runs for every pixel an edge crosses. Signed areas are rounded as
// their magnitudes, half away from zero.
qint32 fixed(double area)
{
    return qint32(area * unit + 0.5);
}

// floor and ceil for values well within int, free of the rounding-mode
// dance the compiler makes of std::floor and std::ceil on plain x86-64.
int floorToInt(double v)
{
    const int i = int(v);
    return i - int(v < double(i));
}

int ceilToInt(double v)
{
    const int i = int(v);
    return i + int(v > double(i));
}

// A premultiplied pixel times level / 255, rounded, two channels at a time.
QRgb scaled(QRgb pixel, uint level)
{
    quint32 redBlue = (pixel & 0xff00ff) * level;
    redBlue = ((redBlue + ((redBlue >> 8) & 0xff00ff) + 0x800080) >> 8) & 0xff00ff;
    quint32 alphaGreen = ((pixel >> 8) & 0xff00ff) * level;
    alphaGreen = (alphaGreen + ((alphaGreen >> 8) & 0xff00ff) + 0x800080) & 0xff00ff00;
    return alphaGreen | redBlue;
}

} // namespace

void OutlineRaster::addEdge(QPointF from, QPointF to)
{
    // Edges going down add, edges going up subtract: their sum across a row
    // is the winding number, and its magnitude capped at 1 the coverage.
    if (from.y() == to.y())
        return;
    qint32 direction = 1;
    if (from.y() > to.y()) {
        std::swap(from, to);
        direction = -1;
    }
    // Outside the rows the edge is cut to; also keeps the conversions to int
    // within range for an outline reaching far past the area.
    if (to.y() <= 0 || from.y() >= m_height)
        return;
    const double x0 = from.x();
    const double y0 = from.y();
    const double dxdy = (to.x() - x0) / (to.y() - y0);
    // The area a pixel's width of the edge adds within a row, in 1/65536 of
    // a unit; only rows across several pixels, where dxdy is not 0, use it.
    const double perColumn = unit * unit / std::abs(dxdy);
    const double xLimit = m_width;
    const int stride = cellStride(m_width);
    const int firstRow = y0 <= 0 ? 0 : floorToInt(y0);
    const int endRow = to.y() >= m_height ? m_height : ceilToInt(to.y());
    double top = std::max(double(firstRow), y0);
    // Edges come in with x inside the area; the clamp only takes up
    // rounding along the edge, which would reach past the row's cells.
    double xTop = std::clamp(x0 + (top - y0) * dxdy, 0.0, xLimit);
    qint32* cells = m_cells.data() + size_t(firstRow) * size_t(stride);
    for (int row = firstRow; row < endRow; ++row, cells += stride) {
        const double bottom = std::min(double(row + 1), to.y());
        const double xBottom = std::clamp(x0 + (bottom - y0) * dxdy, 0.0, xLimit);
        const double dy = bottom - top;
        const double left = std::min(xTop, xBottom);
        const double right = std::max(xTop, xBottom);
        const double meanX = 0.5 * (xTop + xBottom);
        top = bottom;
        xTop = xBottom;
        const int leftCell = int(left);
        const int rightCell = std::max(ceilToInt(right), leftCell + 1);
        int& rowFirst = m_rowFirst[size_t(row)];
        int& rowLast = m_rowLast[size_t(row)];
        rowFirst = std::min(rowFirst, leftCell);
        rowLast = std::max(rowLast, rightCell);
        const qint32 whole = direction * fixed(dy);

        if (rightCell == leftCell + 1) {
            // Within one pixel: the part of the row right of the edge's mean
            // x counts in this pixel, the rest from the next one on.
            const qint32 here = direction * fixed(dy * (1 - (meanX - leftCell)));
            cells[leftCell] += here;
            cells[leftCell + 1] += whole - here;
            continue;
        }
        // Across several pixels: the area right of the edge within each
        // pixel grows linearly between two triangles at the ends, a pixel's
        // width of it adding the row's height over its run, which is the
        // edge's own dy/dx whatever the row's height. Deposits are rounded
        // as running totals, so the row still sums to exactly its whole and
        // nothing is left over beyond the edge; the totals are kept in
        // 1/65536 of a unit, so the cells between the ends take whole-number
        // steps.
        const double leftFraction = left - leftCell;
        const double rightFraction = right - rightCell + 1;
        qint32 deposited = 0;
        const auto depositTotal = [&](int cell, qint64 total) {
            const qint32 next = qint32((total + 0x8000) >> 16);
            cells[cell] += direction * (next - deposited);
            deposited = next;
        };
        const auto fine = [](double area) { return qint64(area + 0.5); };
        depositTotal(leftCell, fine(0.5 * perColumn * (1 - leftFraction) * (1 - leftFraction)));
        if (rightCell > leftCell + 2) {
            qint64 total = fine(perColumn * (1.5 - leftFraction));
            depositTotal(leftCell + 1, total);
            const qint64 step = fine(perColumn);
            for (int cell = leftCell + 2; cell < rightCell - 1; ++cell) {
                total += step;
                depositTotal(cell, total);
            }
        }
        depositTotal(rightCell - 1, fine(dy * unit * unit - 0.5 * perColumn * rightFraction * rightFraction));
        cells[rightCell] += whole - direction * deposited;
    }
}

void OutlineRaster::prepare(const QRect& area)
{
    m_width = area.width();
    m_height = area.height();
    m_cells.assign(size_t(cellStride(m_width)) * size_t(m_height), 0);
    m_rowFirst.assign(size_t(m_height), cellStride(m_width));
    m_rowLast.assign(size_t(m_height), -1);
}

namespace {

// Calls visit(polygon, i) for each non-empty polygon i of a list given as its
// points and the end of each; ends out of order or past the points, and
// polygons holding a point that is not a number (no edge of theirs has a
// place), are skipped.
template<typename Visit>
void forEachPolygon(std::span<const QPointF> points, std::span<const size_t> ends, Visit&& visit)
{
    size_t start = 0;
    for (size_t i = 0; i < ends.size(); ++i) {
        const size_t end = ends[i];
        if (end > start && end <= points.size()) {
            const std::span<const QPointF> polygon = points.subspan(start, end - start);
            if (std::all_of(polygon.begin(), polygon.end(),
                            [](const QPointF& p) { return std::isfinite(p.x()) && std::isfinite(p.y()); }))
                visit(polygon, i);
        }
        start = end;
    }
}

// The rectangle a polygon's points span.
QRectF boundsOf(std::span<const QPointF> polygon)
{
    double left = polygon[0].x(), right = left, top = polygon[0].y(), bottom = top;
    for (const QPointF& p : polygon.subspan(1)) {
        left = std::min(left, p.x());
        right = std::max(right, p.x());
        top = std::min(top, p.y());
        bottom = std::max(bottom, p.y());
    }
    return QRectF(QPointF(left, top), QPointF(right, bottom));
}

// Walks closed outlines in device pixels of an area, keeping points inside
// the area's columns so that every cell index is valid: the area holds the
// whole outline, this only absorbs rounding.
template<typename AddEdge>
class EdgeWalk {
public:
    EdgeWalk(const QTransform& toDevice, const QRect& area, AddEdge addEdge)
        : m_local(toDevice * QTransform::fromTranslate(-area.x(), -area.y()))
        , m_projective(m_local.type() == QTransform::TxProject)
        , m_width(area.width())
        , m_addEdge(addEdge)
    {
    }
    QPointF map(double x, double y) const
    {
        if (m_projective)
            return m_local.map(QPointF(x, y));
        return {m_local.m11() * x + m_local.m21() * y + m_local.dx(), m_local.m12() * x + m_local.m22() * y + m_local.dy()};
    }
    void moveTo(QPointF point)
    {
        close();
        m_start = m_current = inside(point);
        m_open = true;
    }
    void lineTo(QPointF point)
    {
        const QPointF next = inside(point);
        m_addEdge(m_current, next);
        m_current = next;
    }
    QPointF current() const { return m_current; }
    void close()
    {
        if (m_open)
            lineTo(m_start);
        m_open = false;
    }

private:
    QPointF inside(QPointF p) const { return QPointF(std::clamp(p.x(), 0.0, m_width), p.y()); }

    QTransform m_local;
    bool m_projective;
    double m_width;
    AddEdge m_addEdge;
    QPointF m_start;
    QPointF m_current;
    bool m_open = false;
};

} // namespace

void OutlineRaster::accumulate(const QPainterPath& path, const QTransform& toDevice, const QRect& area)
{
    prepare(area);
    EdgeWalk walk(toDevice, area, [this](QPointF from, QPointF to) { addEdge(from, to); });
    const int count = path.elementCount();
    for (int i = 0; i < count; ++i) {
        const QPainterPath::Element e = path.elementAt(i);
        const QPointF point = walk.map(e.x, e.y);
        if (e.isMoveTo()) {
            walk.moveTo(point);
        } else if (e.isLineTo()) {
            walk.lineTo(point);
        } else if (e.isCurveTo() && i + 2 < count) {
            const QPointF p0 = walk.current();
            const QPointF p1 = point;
            const QPointF p2 = walk.map(path.elementAt(i + 1).x, path.elementAt(i + 1).y);
            const QPointF p3 = walk.map(path.elementAt(i + 2).x, path.elementAt(i + 2).y);
            i += 2;
            flattenCubic(p0, p1, p2, p3, flatness, [&walk](QPointF to) { walk.lineTo(to); });
        }
    }
    walk.close();
}

void OutlineRaster::accumulate(std::span<const QPointF> points, std::span<const size_t> ends, const QTransform& toDevice,
                               const QRect& area)
{
    prepare(area);
    EdgeWalk walk(toDevice, area, [this](QPointF from, QPointF to) { addEdge(from, to); });
    forEachPolygon(points, ends, [&walk](std::span<const QPointF> polygon, size_t) {
        walk.moveTo(walk.map(polygon[0].x(), polygon[0].y()));
        for (const QPointF& p : polygon.subspan(1))
            walk.lineTo(walk.map(p.x(), p.y()));
    });
    walk.close();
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
    return m_image.sizeInBytes() + bytes(m_cells) + bytes(m_rowFirst) + bytes(m_rowLast) + bytes(m_levels);
}

void OutlineRaster::release()
{
    m_width = m_height = 0;
    // Moved-from, not assigned an empty list: that keeps the capacity.
    m_cells = std::vector<qint32>();
    m_rowFirst = std::vector<int>();
    m_rowLast = std::vector<int>();
    m_levels = std::vector<uchar>();
    m_image = QImage();
    m_tableStops = QGradientStops();
    m_tableMade = false;
}

template<typename RowOf, typename Shade>
void OutlineRaster::sweepRows(const QRect& bounds, const QRect& visible, RowOf&& rowOf, Shade&& shade)
{
    const int stride = cellStride(bounds.width());
    const int left = visible.x() - bounds.x();
    const int width = visible.width();
    for (int y = 0; y < visible.height(); ++y) {
        const int row = y + visible.y() - bounds.y();
        const qint32* cells = m_cells.data() + size_t(row) * size_t(stride);
        auto* out = rowOf(y);
        using Pixel = std::remove_reference_t<decltype(*out)>;
        // Outside the touched cells the winding is 0: nothing to sum there.
        const int first = std::clamp(m_rowFirst[size_t(row)] - left, 0, width);
        const int last = std::clamp(m_rowLast[size_t(row)] + 1 - left, first, width);
        std::memset(out, 0, size_t(first) * sizeof(Pixel));
        qint32 winding = 0;
        for (int x = std::max(m_rowFirst[size_t(row)], 0); x < first + left; ++x)
            winding += cells[x];
        for (int x = first; x < last;) {
            // Between the edges of a thin outline nothing is covered: such
            // runs are only cleared.
            if (winding == 0 && cells[x + left] == 0) {
                int end = x + 1;
                // Four cells a step where the run is long, as across the
                // wide rows of a wave.
                for (; end + 4 <= last; end += 4) {
                    quint64 pair[2];
                    std::memcpy(pair, cells + end + left, sizeof pair);
                    if ((pair[0] | pair[1]) != 0)
                        break;
                }
                while (end < last && cells[end + left] == 0)
                    ++end;
                std::memset(out + x, 0, size_t(end - x) * sizeof(Pixel));
                x = end;
                continue;
            }
            winding += cells[x + left];
            const qint32 magnitude = std::min(winding < 0 ? -winding : winding, qint32(unit));
            out[x] = shade(visible.x() + x, visible.y() + y, (magnitude * 255 + 32768) >> 16);
            ++x;
        }
        std::memset(out + last, 0, size_t(width - last) * sizeof(Pixel));
    }
}

bool OutlineRaster::coverage(const QPainterPath& path, const QTransform& toDevice, QSize size, uchar* out,
                             qsizetype stride, int alpha)
{
    const QRectF pathBounds = toDevice.mapRect(path.controlPointRect());
    if (!std::isfinite(pathBounds.width()) || !std::isfinite(pathBounds.height()) ||
        (pathBounds.width() + 3) * (pathBounds.height() + 3) > double(maximumPixels))
        return false;
    for (int y = 0; y < size.height(); ++y)
        std::memset(out + y * stride, 0, size_t(size.width()));
    // Checked in floating point first: the bounds may lie too far off for int.
    if (!pathBounds.adjusted(-1, -1, 1, 1).intersects(QRectF(QPointF(0, 0), QSizeF(size))))
        return true;
    const QRect bounds = pathBounds.toAlignedRect().adjusted(-1, -1, 1, 1);
    const QRect visible = bounds & QRect(QPoint(0, 0), size);
    if (visible.isEmpty())
        return true;
    // Over the whole outline, which the size may cut, as fill does.
    accumulate(path, toDevice, bounds);
    sweepRows(bounds, visible, [&](int y) { return out + (visible.y() + y) * stride + visible.x(); },
              [alpha](int, int, int level) { return uchar((level * alpha + 127) / 255); });
    return true;
}

QPainterPath OutlineRaster::strokeOutline(QPainterPathStroker& stroker, const QPainterPath& path, const QPen& pen)
{
    stroker.setWidth(pen.widthF());
    stroker.setCapStyle(pen.capStyle());
    stroker.setJoinStyle(pen.joinStyle());
    stroker.setMiterLimit(pen.miterLimit());
    QPainterPath outline = stroker.createStroke(path);
    outline.setFillRule(Qt::WindingFill);
    return outline;
}

bool OutlineRaster::shadesItself(const QPainter& painter, const QBrush& brush)
{
    if (brush.style() == Qt::SolidPattern)
        return true;
    // A gradient's position is affine in device pixels only without perspective.
    if (painter.deviceTransform().type() == QTransform::TxProject)
        return false;
    const QGradient* gradient = brush.gradient();
    return brush.style() == Qt::LinearGradientPattern && gradient && brush.transform().isIdentity() &&
           gradient->spread() == QGradient::PadSpread && gradient->coordinateMode() == QGradient::LogicalMode;
}

bool OutlineRaster::placement(const QPainter& painter, const QRectF& userBounds, QRect& bounds, QRect& visible)
{
    const QRectF pathBounds = painter.deviceTransform().mapRect(userBounds);
    // The size is judged in floating point: a path a million pixels wide
    // overflows any integer product of its sides.
    if (!std::isfinite(pathBounds.width()) || !std::isfinite(pathBounds.height()) ||
        (pathBounds.width() + 3) * (pathBounds.height() + 3) > double(maximumPixels))
        return false;
    // Past this, the path's bounds meet the device, and being at most
    // maximumPixels in area their corners are well within int.
    const QRect visibleBounds = visibleDeviceArea(painter, pathBounds);
    if (visibleBounds.isEmpty()) {
        visible = QRect();
        return true;
    }
    // One pixel of margin for the antialiased edge.
    bounds = pathBounds.toAlignedRect().adjusted(-1, -1, 1, 1);
    visible = visibleBounds & bounds;
    if (visible.isEmpty())
        return true;
    if (m_image.width() < visible.width() || m_image.height() < visible.height())
        m_image = QImage(visible.size().expandedTo(m_image.size()), QImage::Format_ARGB32_Premultiplied);
    return !m_image.isNull();
}

void OutlineRaster::fill(QPainter& painter, const QPainterPath& path, const QColor& color)
{
    fillPath(painter, path, {color, nullptr});
}

void OutlineRaster::fill(QPainter& painter, const QPainterPath& path, const QBrush& brush)
{
    if (!shadesItself(painter, brush)) {
        painter.fillPath(path, brush);
        return;
    }
    fillPath(painter, path, shadingOf(brush));
}

OutlineRaster::Shading OutlineRaster::shadingOf(const QBrush& brush)
{
    if (brush.style() == Qt::SolidPattern)
        return {brush.color(), nullptr};
    return {QColor(), static_cast<const QLinearGradient*>(brush.gradient())};
}

void OutlineRaster::fillPath(QPainter& painter, const QPainterPath& path, const Shading& shading)
{
    QRect bounds, visible;
    if (!placement(painter, path.controlPointRect(), bounds, visible)) {
        if (shading.gradient)
            painter.fillPath(path, *shading.gradient);
        else
            painter.fillPath(path, shading.color);
        return;
    }
    if (visible.isEmpty())
        return;
    // Edges are accumulated over the whole path, so an outline cut by the
    // clip still fills correctly; only what the clip keeps is composited.
    accumulate(path, painter.deviceTransform(), bounds);
    composite(painter, bounds, visible, shading);
}

void OutlineRaster::fill(QPainter& painter, std::span<const QPointF> polygon, const QBrush& brush)
{
    if (polygon.size() < 3)
        return;
    const size_t end = polygon.size();
    fillPolygons(painter, polygon, std::span<const size_t>(&end, 1), brush);
}

void OutlineRaster::fill(QPainter& painter, const Polygons& polygons, const QBrush& brush)
{
    fillPolygons(painter, polygons.points, polygons.ends, brush);
}

void OutlineRaster::fill(QPainter& painter, const Polygons& polygons, const QColor& color)
{
    fillPolygons(painter, polygons.points, polygons.ends, color);
}

template<typename Paint>
void OutlineRaster::fillPolygons(QPainter& painter, std::span<const QPointF> points, std::span<const size_t> ends,
                                 const Paint& paint)
{
    // A colour needs no brush, which would be allocated every frame.
    constexpr bool isColor = std::is_same_v<Paint, QColor>;
    if (points.empty() || ends.empty())
        return;
    double x0 = points[0].x(), x1 = x0, y0 = points[0].y(), y1 = y0;
    for (const QPointF& p : points) {
        x0 = std::min(x0, p.x());
        x1 = std::max(x1, p.x());
        y0 = std::min(y0, p.y());
        y1 = std::max(y1, p.y());
    }
    QRect bounds, visible;
    bool shades = true;
    if constexpr (!isColor)
        shades = shadesItself(painter, paint);
    if (!shades || !placement(painter, QRectF(QPointF(x0, y0), QPointF(x1, y1)), bounds, visible)) {
        QPainterPath path;
        path.setFillRule(Qt::WindingFill);
        forEachPolygon(points, ends, [&path](std::span<const QPointF> polygon, size_t) {
            path.moveTo(polygon[0]);
            for (const QPointF& p : polygon.subspan(1))
                path.lineTo(p);
            path.closeSubpath();
        });
        painter.fillPath(path, paint);
        return;
    }
    if (visible.isEmpty())
        return;
    accumulate(points, ends, painter.deviceTransform(), bounds);
    if constexpr (isColor)
        composite(painter, bounds, visible, {paint, nullptr});
    else
        composite(painter, bounds, visible, shadingOf(paint));
}

void OutlineRaster::fillInTurn(QPainter& painter, const Polygons& polygons, std::span<const QColor> colors)
{
    const std::span<const QPointF> points(polygons.points);
    const std::span<const size_t> ends = std::span(polygons.ends).first(std::min(polygons.ends.size(), colors.size()));
    // Each polygon exactly as a fill of its own would draw it.
    const auto oneByOne = [&] {
        size_t start = 0;
        for (size_t i = 0; i < ends.size(); ++i) {
            const size_t end = ends[i];
            if (end > start + 2 && end <= points.size()) {
                const size_t length = end - start;
                fillPolygons(painter, points.subspan(start, length), std::span<const size_t>(&length, 1), colors[i]);
            }
            start = end;
        }
    };
    // Source-over is associative, so the shapes may meet in a layer first;
    // under any other mode each goes to the painter itself.
    if (painter.compositionMode() != QPainter::CompositionMode_SourceOver) {
        oneByOne();
        return;
    }
    QRectF shapes;
    forEachPolygon(points, ends, [&shapes](std::span<const QPointF> polygon, size_t) { shapes |= boundsOf(polygon); });
    if (shapes.isNull())
        return;
    QRect bounds, visible;
    if (!placement(painter, shapes, bounds, visible)) {
        oneByOne();
        return;
    }
    if (visible.isEmpty())
        return;
    for (int y = 0; y < visible.height(); ++y)
        std::memset(m_image.scanLine(y), 0, size_t(visible.width()) * sizeof(QRgb));
    // The painter's opacity goes into each colour: the layer is drawn whole.
    const double opacity = painter.opacity();
    const QTransform& toDevice = painter.deviceTransform();
    forEachPolygon(points, ends, [&](std::span<const QPointF> polygon, size_t i) {
        const QRect shapeBounds = toDevice.mapRect(boundsOf(polygon)).toAlignedRect().adjusted(-1, -1, 1, 1) & bounds;
        const QRect shapeVisible = shapeBounds & visible;
        const QRgb rgba = colors[i].rgba();
        const int alpha = std::clamp(int(qAlpha(rgba) * opacity + 0.5), 0, 255);
        // Fewer than three points enclose nothing.
        if (polygon.size() < 3 || shapeVisible.isEmpty() || alpha == 0)
            return;
        const size_t end = polygon.size();
        accumulate(polygon, std::span<const size_t>(&end, 1), toDevice, shapeBounds);
        const int width = shapeVisible.width();
        m_levels.resize(size_t(width) * size_t(shapeVisible.height()));
        sweepRows(shapeBounds, shapeVisible, [&](int y) { return m_levels.data() + size_t(y) * size_t(width); },
                  [](int, int, int level) { return uchar(level); });
        const QRgb premultiplied = qPremultiply(qRgba(qRed(rgba), qGreen(rgba), qBlue(rgba), alpha));
        const QPoint offset = shapeVisible.topLeft() - visible.topLeft();
        for (int y = 0; y < shapeVisible.height(); ++y) {
            const uchar* levels = m_levels.data() + size_t(y) * size_t(width);
            auto* out = reinterpret_cast<QRgb*>(m_image.scanLine(y + offset.y())) + offset.x();
            for (int x = 0; x < width; ++x) {
                if (levels[x] == 0)
                    continue;
                const QRgb source = levels[x] == 255 ? premultiplied : scaled(premultiplied, levels[x]);
                out[x] = source + scaled(out[x], 255 - qAlpha(source));
            }
        }
    });
    drawAtDeviceArea(painter, visible, m_image, 1.0);
}

const std::array<QRgb, 1024>& OutlineRaster::gradientTable(const QGradient& gradient)
{
    // Compared by stops, which costs no allocation, unlike a brush.
    if (m_tableMade && m_tableStops == gradient.stops() && m_tableMode == gradient.interpolationMode())
        return m_table;
    // Pixel i of a row from 0.5 to 1023.5 samples the gradient at i / 1023,
    // which is entry i of the raster engine's own table.
    QLinearGradient row(0.5, 0, m_table.size() - 0.5, 0);
    row.setStops(gradient.stops());
    row.setInterpolationMode(gradient.interpolationMode());
    QImage image(int(m_table.size()), 1, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    {
        QPainter painter(&image);
        painter.setCompositionMode(QPainter::CompositionMode_Source);
        painter.fillRect(image.rect(), row);
    }
    const auto* pixels = reinterpret_cast<const QRgb*>(image.constScanLine(0));
    std::copy(pixels, pixels + m_table.size(), m_table.begin());
    m_tableStops = gradient.stops();
    m_tableMode = gradient.interpolationMode();
    m_tableMade = true;
    return m_table;
}

void OutlineRaster::composite(QPainter& painter, const QRect& bounds, const QRect& visible, const Shading& shading)
{
    const auto sweep = [&](auto&& shade) {
        sweepRows(bounds, visible, [&](int y) { return reinterpret_cast<QRgb*>(m_image.scanLine(y)); }, shade);
    };

    double opacity = painter.opacity();
    if (!shading.gradient) {
        // The colour, premultiplied, at every coverage level. Its alpha is
        // applied here rather than with the opacity, which the raster engine
        // takes in 256 steps: a faint colour would vanish.
        const QRgb rgba = shading.color.rgba();
        const int alpha = qAlpha(rgba);
        std::array<QRgb, 256> shade;
        for (int level = 0; level < 256; ++level)
            shade[size_t(level)] = qPremultiply(qRgba(qRed(rgba), qGreen(rgba), qBlue(rgba), (level * alpha + 127) / 255));
        sweep([&](int, int, int level) { return shade[size_t(level)]; });
    } else {
        const QLinearGradient* gradient = shading.gradient;
        const std::array<QRgb, 1024>& table = gradientTable(*gradient);
        // The gradient's position is affine in device pixels: the position
        // along start to end of the pixel's centre taken back to user space.
        const QTransform toUser = painter.deviceTransform().inverted();
        const QPointF start = gradient->start();
        const QPointF d = gradient->finalStop() - start;
        const double length2 = d.x() * d.x() + d.y() * d.y();
        const double scale = length2 > 0 ? double(table.size() - 1) / length2 : 0;
        const double ax = (toUser.m11() * d.x() + toUser.m12() * d.y()) * scale;
        const double ay = (toUser.m21() * d.x() + toUser.m22() * d.y()) * scale;
        const double a0 = ((toUser.dx() - start.x()) * d.x() + (toUser.dy() - start.y()) * d.y()) * scale;
        const int lastEntry = int(table.size()) - 1;
        sweep([&](int x, int y, int level) -> QRgb {
            if (level == 0)
                return 0;
            const double position = ax * (x + 0.5) + ay * (y + 0.5) + a0 + 0.5;
            // Compared before the conversion, which a huge value would overflow.
            const int entry = position <= 0 ? 0 : position >= lastEntry ? lastEntry : int(position);
            const QRgb c = table[size_t(entry)];
            return level == 255 ? c : scaled(c, uint(level));
        });
    }

    drawAtDeviceArea(painter, visible, m_image, opacity);
}
