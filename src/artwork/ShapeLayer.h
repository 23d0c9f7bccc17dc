#pragma once

#include <QColor>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QPen>

#include <functional>

// Fills and strokes shapes as QPainter would, but routes the tall
// translucent ones through an opaque scratch image composited at the shape's
// opacity. Qt's raster engine hands large translucent fills to its thread
// pool, and waking the pool costs several times the fill itself; an opaque
// fill and an image blend stay on the calling thread. The result is the same
// coverage times the same opacity. The scratch image only grows, up to the
// size of the paint device, and its painter stays open between shapes and
// frames: opening one costs several allocations.
class ShapeLayer {
public:
    ShapeLayer() = default;
    ShapeLayer(const ShapeLayer&) = delete;
    ShapeLayer& operator=(const ShapeLayer&) = delete;

    void fill(QPainter& painter, const QPainterPath& path, const QColor& color);
    // A rectangle without rounded corners, which QPainter fills far faster
    // than the same rectangle as a path.
    void fillRect(QPainter& painter, const QRectF& rect, const QColor& color);
    void stroke(QPainter& painter, const QPainterPath& path, const QPen& pen);

    // The pool takes over from about a hundred spans. A shape makes a few
    // spans per row and one per edge pixel along shallow edges, so as
    // measured it stays below that while under 24 device rows tall and 48
    // wide; such shapes are drawn directly.
    static constexpr int directRows = 24;
    static constexpr int directColumns = 48;

    qint64 heldBytes() const { return m_image.sizeInBytes(); }
    void release();

private:
    using Drawing = std::function<void(QPainter&)>;
    void draw(QPainter& painter, const QRectF& bounds, double alpha, const Drawing& drawOpaque,
              const Drawing& drawDirect);

    QImage m_image; // Format_ARGB32_Premultiplied, device pixels
    QPainter m_layer; // open on m_image once a shape has needed it
};
