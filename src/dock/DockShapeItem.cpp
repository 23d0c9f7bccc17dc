#include "DockShapeItem.h"

#include "DurevGeometry.h"

#include <QPainter>

#include <cmath>

namespace {
// Layers of the shadow's soft edge; enough that no band shows at its opacity.
constexpr int shadowSteps = 6;
} // namespace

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
    painter->setRenderHint(QPainter::Antialiasing);
    if (m_shadowOpacity > 0) {
        // A blur drawn as widening, faint outlines of the offset shape:
        // cheap enough to redraw on every frame of the opening.
        const QPainterPath shadow = path.translated(0, shadowOffsetY);
        const double layerAlpha = 1 - std::pow(1 - m_shadowOpacity, 1.0 / shadowSteps);
        QColor c(0, 0, 0);
        c.setAlphaF(float(layerAlpha));
        painter->setBrush(c);
        for (int i = shadowSteps; i >= 1; --i) {
            painter->setPen(QPen(c, 2 * shadowRadius * i / shadowSteps, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
            painter->drawPath(shadow);
        }
    }
    if (m_fill.alpha() == 0)
        return;
    painter->setPen(Qt::NoPen);
    painter->setBrush(m_fill);
    painter->drawPath(path);
    // Closes the hairline the flared shoulders leave along the screen edge.
    const double t = std::min({rect.width() / 4, rect.height() / 3, std::max(m_topRadius, 0.0)});
    painter->fillRect(QRectF(rect.left() + t, rect.top(), rect.width() - 2 * t, 1), m_fill);
}
