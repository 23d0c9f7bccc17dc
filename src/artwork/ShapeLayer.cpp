#include "ShapeLayer.h"

#include "DeviceArea.h"

#include <algorithm>
#include <cstring>

namespace {

QColor opaque(QColor color)
{
    color.setAlpha(255);
    return color;
}

// How far a stroke can reach beyond its path's control points.
double strokeReach(const QPen& pen)
{
    const double half = pen.widthF() / 2;
    const double join = pen.joinStyle() == Qt::MiterJoin || pen.joinStyle() == Qt::SvgMiterJoin ? pen.miterLimit() : 1;
    const double cap = pen.capStyle() == Qt::SquareCap ? M_SQRT2 : 1;
    return half * std::max(join, cap) + 1;
}

} // namespace

void ShapeLayer::fill(QPainter& painter, const QPainterPath& path, const QColor& color)
{
    const Drawing drawOpaque = [&](QPainter& p) { p.fillPath(path, opaque(color)); };
    const Drawing drawDirect = [&](QPainter& p) { p.fillPath(path, color); };
    draw(painter, path.controlPointRect().adjusted(-1, -1, 1, 1), color.alphaF(), drawOpaque, drawDirect);
}

void ShapeLayer::fillRect(QPainter& painter, const QRectF& rect, const QColor& color)
{
    const QRectF r = rect.normalized();
    const Drawing drawOpaque = [&](QPainter& p) { p.fillRect(r, opaque(color)); };
    const Drawing drawDirect = [&](QPainter& p) { p.fillRect(r, color); };
    draw(painter, r.adjusted(-1, -1, 1, 1), color.alphaF(), drawOpaque, drawDirect);
}

void ShapeLayer::stroke(QPainter& painter, const QPainterPath& path, const QPen& pen)
{
    // Made only when the layer is used: recolouring a pen allocates.
    const Drawing drawOpaque = [&](QPainter& p) {
        QPen opaquePen = pen;
        opaquePen.setColor(opaque(pen.color()));
        p.strokePath(path, opaquePen);
    };
    const Drawing drawDirect = [&](QPainter& p) { p.strokePath(path, pen); };
    const double reach = strokeReach(pen);
    draw(painter, path.controlPointRect().adjusted(-reach, -reach, reach, reach), pen.color().alphaF(), drawOpaque,
         drawDirect);
}

void ShapeLayer::release()
{
    if (m_layer.isActive())
        m_layer.end();
    m_image = QImage();
}

void ShapeLayer::draw(QPainter& painter, const QRectF& bounds, double alpha, const Drawing& drawOpaque,
                      const Drawing& drawDirect)
{
    const double opacity = alpha * painter.opacity();
    const QTransform toDevice = painter.deviceTransform();
    const QRect area = visibleDeviceArea(painter, toDevice.mapRect(bounds));
    if (opacity >= 1 || opacity <= 0 || area.isEmpty() || (area.height() < directRows && area.width() < directColumns)) {
        if (opacity > 0)
            drawDirect(painter);
        return;
    }

    if (m_image.width() < area.width() || m_image.height() < area.height()) {
        if (m_layer.isActive())
            m_layer.end();
        m_image = QImage(area.size().expandedTo(m_image.size()), QImage::Format_ARGB32_Premultiplied);
        // Out of memory: QPainter bands the shape without a buffer.
        if (m_image.isNull()) {
            drawDirect(painter);
            return;
        }
    }
    // The painter writes straight into the image's memory, so clearing it
    // under an open painter is safe.
    for (int y = 0; y < area.height(); ++y)
        std::memset(m_image.scanLine(y), 0, size_t(area.width()) * sizeof(QRgb));
    if (!m_layer.isActive())
        m_layer.begin(&m_image);
    // Every state the drawing depends on is set afresh: the painter is kept.
    m_layer.setRenderHints(~painter.renderHints(), false);
    m_layer.setRenderHints(painter.renderHints(), true);
    // No clip to the area: setting one allocates, and what lands outside it
    // is never composited; the next shape clears only its own area.
    m_layer.setTransform(toDevice * QTransform::fromTranslate(-area.x(), -area.y()));
    drawOpaque(m_layer);

    drawAtDeviceArea(painter, area, m_image, opacity);
}
