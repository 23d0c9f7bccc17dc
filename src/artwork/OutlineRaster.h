#pragma once

#include <QColor>
#include <QImage>
#include <QPainter>
#include <QPainterPath>

#include <vector>

// Fills large, intricate outlines (the vector silhouettes) with the non-zero
// rule and exact-area antialiasing, faster than QPainter does. Qt's raster
// renders such a path in bands, walking the whole outline again for every
// band; here each flattened edge deposits its signed area into the pixels it
// crosses once, and one running sum per row turns that into coverage. The
// coverage is composited as an image, so the painter's clip and opacity
// apply as they would to fillPath. Buffers are kept and only grow, up to
// maximumPixels.
class OutlineRaster {
public:
    void fill(QPainter& painter, const QPainterPath& path, const QColor& color);

    // The coverage (0 ... 1) of path under toDevice in the device pixels of
    // area, row by row; for tests.
    std::vector<float> coverage(const QPainterPath& path, const QTransform& toDevice, const QRect& area);

    // How far, in device pixels, the straight pieces curves are drawn with
    // may stray from the curve.
    static constexpr double flatness = 0.1;
    // Larger areas go to QPainter, which bands them without a big buffer.
    static constexpr qint64 maximumPixels = 2048 * 2048;

    qint64 heldBytes() const;
    void release();

private:
    // Deposits the signed areas of path's edges into m_cells, in units of
    // 1/65536 of a pixel, and notes each row's first and last touched cell.
    void accumulate(const QPainterPath& path, const QTransform& toDevice, const QRect& area);
    void addEdge(QPointF from, QPointF to);

    int m_width = 0;
    int m_height = 0;
    std::vector<qint32> m_cells;  // (m_width + 2) x m_height
    std::vector<int> m_rowFirst;  // first touched cell of each row, or m_width + 2
    std::vector<int> m_rowLast;   // last touched cell of each row, or -1
    QImage m_image;
};
