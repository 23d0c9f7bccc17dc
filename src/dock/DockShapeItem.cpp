#include "DockShapeItem.h"

#include "DurevGeometry.h"

#include <QPainter>

#include <cmath>

namespace {
// Layers of the shadow's soft edge; enough that no band shows at its opacity.
constexpr int shadowSteps = 6;

// The shadow of a square with rounded bottom corners, one pixel between the
// corners, with its soft edge around it: stretched to any size without
// being drawn again, so a frame of the opening costs only its edges.
QImage shadowTile(int radius, double opacity)
{
    const int margin = int(DockShapeItem::shadowRadius);
    const int side = 2 * (margin + radius) + 1;
    QImage tile(side, side, QImage::Format_ARGB32_Premultiplied);
    tile.fill(Qt::transparent);
    QPainter p(&tile);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF inner(margin, margin, 2 * radius + 1, 2 * radius + 1);
    // The top reaches past the tile: the shadow hangs from the screen edge.
    const QPainterPath shape = ExpandingDurevShape{0, double(radius)}.path(inner.adjusted(0, -margin - 1, 0, 0));
    QColor c(0, 0, 0);
    c.setAlphaF(float(1 - std::pow(1 - opacity, 1.0 / shadowSteps)));
    p.setBrush(c);
    for (int i = shadowSteps; i >= 1; --i) {
        p.setPen(QPen(c, 2 * DockShapeItem::shadowRadius * i / shadowSteps, Qt::SolidLine, Qt::RoundCap,
                      Qt::RoundJoin));
        p.drawPath(shape);
    }
    return tile;
}
} // namespace

void DockShapeItem::drawShadow(QPainter* painter, const QRectF& body)
{
    const int radius = int(std::lround(std::clamp(m_bottomRadius, 0.0, std::min(body.width(), body.height()) / 2)));
    if (m_shadowTile.isNull() || radius != m_shadowTileRadius || m_shadowOpacity != m_shadowTileOpacity) {
        m_shadowTile = shadowTile(radius, m_shadowOpacity);
        m_shadowTileRadius = radius;
        m_shadowTileOpacity = m_shadowOpacity;
    }
    const double corner = shadowRadius + radius;
    const QRectF out = body.adjusted(-shadowRadius, -shadowRadius, shadowRadius, shadowRadius);
    const double side = m_shadowTile.width();
    // Nine slices of the tile: corners as they are, edges stretched. The
    // middle lies under the shape and is left out.
    const double xs[] = {out.left(), out.left() + corner, out.right() - corner, out.right()};
    const double ys[] = {out.top(), out.top() + corner, out.bottom() - corner, out.bottom()};
    const double sx[] = {0, corner, side - corner, side};
    for (int row = 0; row < 3; ++row) {
        for (int column = 0; column < 3; ++column) {
            if (row == 1 && column == 1)
                continue;
            const QRectF target(QPointF(xs[column], ys[row]), QPointF(xs[column + 1], ys[row + 1]));
            const QRectF source(QPointF(sx[column], sx[row]), QPointF(sx[column + 1], sx[row + 1]));
            if (target.width() > 0 && target.height() > 0)
                painter->drawImage(target, m_shadowTile, source);
        }
    }
}

DockShapeItem::DockShapeItem(QQuickItem* parent) : QQuickPaintedItem(parent)
{
    setAntialiasing(true);
    connect(this, &DockShapeItem::shapeChanged, this, [this] { update(); });
}

void DockShapeItem::changed(double& field, double value)
{
    if (!std::isfinite(value) || field == value)
        return;
    field = value;
    emit shapeChanged();
}

void DockShapeItem::setShapeWidth(double width)
{
    changed(m_width, std::max(width, 0.0));
}

void DockShapeItem::setShapeHeight(double height)
{
    changed(m_height, std::max(height, 0.0));
}

void DockShapeItem::setTopRadius(double radius)
{
    changed(m_topRadius, radius);
}

void DockShapeItem::setBottomRadius(double radius)
{
    changed(m_bottomRadius, radius);
}

void DockShapeItem::setShadowOpacity(double opacity)
{
    changed(m_shadowOpacity, std::clamp(opacity, 0.0, 1.0));
}

void DockShapeItem::setFillColor(const QColor& color)
{
    if (color == m_fill)
        return;
    m_fill = color;
    emit shapeChanged();
}

QRectF DockShapeItem::shapeRect() const
{
    return QRectF((width() - m_width) / 2, 0, m_width, m_height);
}

bool DockShapeItem::contains(const QPointF& point) const
{
    const QRectF rect = shapeRect();
    if (!rect.contains(point))
        return false;
    return ExpandingDurevShape{m_topRadius, m_bottomRadius}.path(rect).contains(point);
}

void DockShapeItem::paint(QPainter* painter)
{
    const QRectF rect = shapeRect();
    if (rect.isEmpty())
        return;
    const QPainterPath path = ExpandingDurevShape{m_topRadius, m_bottomRadius}.path(rect);
    // The shoulders' width, as the shape cuts its radius to fit.
    const double t = std::min({rect.width() / 4, rect.height() / 3, std::max(m_topRadius, 0.0)});
    painter->setRenderHint(QPainter::Antialiasing);
    if (m_shadowOpacity > 0) {
        // Cast by the body between the shoulders, which hang from the screen edge.
        const QRectF body = rect.adjusted(t, shadowOffsetY, -t, shadowOffsetY);
        drawShadow(painter, body);
    }
    if (m_fill.alpha() == 0)
        return;
    painter->setPen(Qt::NoPen);
    painter->setBrush(m_fill);
    painter->drawPath(path);
    // Closes the hairline the flared shoulders leave along the screen edge.
    painter->fillRect(QRectF(rect.left() + t, rect.top(), rect.width() - 2 * t, 1), m_fill);
}
