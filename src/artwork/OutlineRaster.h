#pragma once

#include <QBrush>
#include <QColor>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QPainterPathStroker>
#include <QPen>

#include <algorithm>
#include <array>
#include <cmath>
#include <span>
#include <vector>

// Fills large, intricate outlines (the vector silhouettes) with the non-zero
// rule and exact-area antialiasing, faster than QPainter does. Qt's raster
// renders such a path in bands, walking the whole outline again for every
// band; here each flattened edge deposits its signed area into the pixels it
// crosses once, and one running sum per row turns that into coverage. The
// coverage is composited as an image, so the painter's clip and opacity
// apply as they would to fillPath. Buffers are kept and only grow, up to
// maximumPixels.
//
// Being composited as an image, a fill never reaches Qt's thread pool, which
// the raster engine hands translucent and shaded fills of many spans to.
// Solid colours and linear gradients (pad spread, logical coordinates, no
// brush transform) are shaded here, from Qt's own gradient table; other
// brushes go to QPainter.
class OutlineRaster {
public:
    void fill(QPainter& painter, const QPainterPath& path, const QColor& color);
    void fill(QPainter& painter, const QPainterPath& path, Qt::GlobalColor color) { fill(painter, path, QColor(color)); }
    void fill(QPainter& painter, const QPainterPath& path, const QBrush& brush);
    // A closed polygon, non-zero.
    void fill(QPainter& painter, std::span<const QPointF> polygon, const QBrush& brush);
    // Closed polygons one after the other, filled together non-zero: many
    // small shapes without a path's cost for every point.
    struct Polygons {
        std::vector<QPointF> points;
        std::vector<size_t> ends;  // one past each polygon's last point
        void clear()
        {
            points.clear();
            ends.clear();
        }
        void close() { ends.push_back(points.size()); }
        bool empty() const { return ends.empty(); }
    };
    void fill(QPainter& painter, const Polygons& polygons, const QBrush& brush);
    void fill(QPainter& painter, const Polygons& polygons, const QColor& color);
    // Polygon i in colors[i], each over the ones before as separate fills
    // would be, composited in one go: many small shapes of many colours cost
    // one image drawn rather than one each. Polygons past the colours are
    // left out.
    void fillInTurn(QPainter& painter, const Polygons& polygons, std::span<const QColor> colors);

    // The coverage (0 ... 1) of path under toDevice in the device pixels of
    // area, row by row; for tests.
    std::vector<float> coverage(const QPainterPath& path, const QTransform& toDevice, const QRect& area);

    // How far, in device pixels, the straight pieces curves are drawn with
    // may stray from the curve.
    static constexpr double flatness = 0.1;
    // Larger areas go to QPainter, which bands them without a big buffer.
    static constexpr qint64 maximumPixels = 2048 * 2048;

    // Writes the coverage of path under toDevice, times alpha / 255, into
    // the 8-bit plane out of size device pixels, rows stride apart. False,
    // with out untouched, when the outline is too big for the buffers.
    bool coverage(const QPainterPath& path, const QTransform& toDevice, QSize size, uchar* out, qsizetype stride,
                  int alpha = 255);
    // The outline a solid, non-cosmetic pen strokes along path, filling
    // non-zero; stroker is kept by the caller for its memory.
    static QPainterPath strokeOutline(QPainterPathStroker& stroker, const QPainterPath& path, const QPen& pen);

    // Calls to(point) for the points after p0 of chords within tolerance of
    // the cubic from p0 to p3, ending with p3 itself.
    template<typename To>
    static void flattenCubic(QPointF p0, QPointF p1, QPointF p2, QPointF p3, double tolerance, To&& to)
    {
        // Uniform steps, as many as keep the chords within the tolerance of
        // the curve: the error is at most 3/4 of the larger second
        // difference of the control points over the square of the steps.
        const QPointF d1 = p0 - 2 * p1 + p2;
        const QPointF d2 = p1 - 2 * p2 + p3;
        const double bend2 = std::max(QPointF::dotProduct(d1, d1), QPointF::dotProduct(d2, d2));
        const double steps2 = std::sqrt(bend2) * 0.75 / tolerance;
        const int steps = steps2 < 65536 ? std::max(int(std::ceil(std::sqrt(steps2))), 1) : 256;
        // Stepped by forward differences of the cubic, three additions a
        // point; the last point is the end itself, free of their drift.
        const double h = 1.0 / steps;
        const QPointF a = (p3 - p0) + 3 * (p1 - p2);
        const QPointF b = 3 * (p0 - 2 * p1 + p2);
        const QPointF c = 3 * (p1 - p0);
        QPointF point = p0;
        QPointF first = ((a * h + b) * h + c) * h;
        QPointF second = (6 * a * h + 2 * b) * h * h;
        const QPointF third = 6 * a * h * h * h;
        for (int step = 1; step < steps; ++step) {
            point += first;
            first += second;
            second += third;
            to(point);
        }
        to(p3);
    }

    // Whether fill shades this brush itself rather than handing it to QPainter.
    static bool shadesItself(const QPainter& painter, const QBrush& brush);

    qint64 heldBytes() const;
    void release();

private:
    // Calls shade(x, y, level) for the accumulated coverage level (0...255)
    // of every device pixel of visible, putting the result in rowOf(y)[x]
    // (y and x counted from visible's corner).
    template<typename RowOf, typename Shade>
    void sweepRows(const QRect& bounds, const QRect& visible, RowOf&& rowOf, Shade&& shade);
    // Clears the cells for area.
    void prepare(const QRect& area);
    // Deposits the signed areas of path's edges into m_cells, in units of
    // 1/65536 of a pixel, and notes each row's first and last touched cell.
    void accumulate(const QPainterPath& path, const QTransform& toDevice, const QRect& area);
    void accumulate(std::span<const QPointF> points, std::span<const size_t> ends, const QTransform& toDevice,
                    const QRect& area);
    // Paint: a QBrush or a QColor.
    template<typename Paint>
    void fillPolygons(QPainter& painter, std::span<const QPointF> points, std::span<const size_t> ends,
                      const Paint& paint);
    void addEdge(QPointF from, QPointF to);
    // Where a fill of these user-space bounds goes in device pixels: false
    // when it is too big for the buffers; otherwise bounds (with a pixel of
    // margin) and the part of it that can show, which may be empty.
    bool placement(const QPainter& painter, const QRectF& userBounds, QRect& bounds, QRect& visible);
    // A solid colour, or the gradient when set.
    struct Shading {
        QColor color;
        const QLinearGradient* gradient;
    };
    static Shading shadingOf(const QBrush& brush);
    void fillPath(QPainter& painter, const QPainterPath& path, const Shading& shading);
    // Shades the accumulated coverage and composites it.
    void composite(QPainter& painter, const QRect& bounds, const QRect& visible, const Shading& shading);
    // Qt's colours of the gradient at 1024 steps, made again only when the
    // gradient changes.
    const std::array<QRgb, 1024>& gradientTable(const QGradient& gradient);

    int m_width = 0;
    int m_height = 0;
    std::vector<qint32> m_cells;  // (m_width + 2) x m_height
    std::vector<int> m_rowFirst;  // first touched cell of each row, or m_width + 2
    std::vector<int> m_rowLast;   // last touched cell of each row, or -1
    QImage m_image;
    std::vector<uchar> m_levels;  // one shape's coverage, for fillInTurn
    // The gradient m_table was made from.
    QGradientStops m_tableStops;
    QGradient::InterpolationMode m_tableMode = QGradient::ColorInterpolation;
    bool m_tableMade = false;
    std::array<QRgb, 1024> m_table {};
};
