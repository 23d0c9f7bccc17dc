/*
 * Paints a rounded stage background in two layers, a fixed diagonal gradient and then a radial
 * glow in the accent colour. Changes of size or accent only request a repaint; the drawing itself
 * happens when Qt Quick calls paint.
 */
#include "StudioStageBackdrop.h"

#include "ItemProperty.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>

StudioStageBackdrop::StudioStageBackdrop(QQuickItem* parent) : QQuickPaintedItem(parent)
{
    setAntialiasing(true);
    connect(this, &QQuickItem::widthChanged, this, [this] { update(); });
    connect(this, &QQuickItem::heightChanged, this, [this] { update(); });
}

void StudioStageBackdrop::setAccent(const QColor& accent)
{
    if (ItemProperty::assign(this, m_accent, accent, &StudioStageBackdrop::accentChanged))
        update();
}

void StudioStageBackdrop::paint(QPainter* painter)
{
    const QRectF bounds(0, 0, width(), height());
    if (bounds.isEmpty())
        return;
    painter->setRenderHint(QPainter::Antialiasing);
    QPainterPath shape;
    shape.addRoundedRect(bounds, cornerRadius, cornerRadius);
    // Both fills below are plain rectangles, and the glow's square can reach past the item, so the
    // clip has to be set before either.
    painter->setClipPath(shape);

    QLinearGradient fill(bounds.topLeft(), bounds.bottomRight());
    fill.setColorAt(0, QColor::fromRgbF(0.11f, 0.16f, 0.23f));
    fill.setColorAt(0.5, QColor::fromRgbF(0.22f, 0.17f, 0.27f));
    fill.setColorAt(1, QColor::fromRgbF(0.07f, 0.10f, 0.15f));
    painter->fillRect(bounds, fill);

    // The blur as a radial fall-off: full strength well inside the disc,
    // half at its edge, nothing one blur radius outside.
    const QPointF centre(bounds.width() / 2 - 180, glowRadius + 230);
    // 155 + 68 = 223, which puts the stops below at about 0, 0.39, 0.70 and 1 of the gradient's
    // radius.
    const double outer = glowRadius + glowBlur;
    QRadialGradient glow(centre, outer);
    QColor colour = m_accent;
    const auto at = [&](double radius, double opacity) {
        // Replaces the accent's own alpha, so a translucent accent glows as strongly as an opaque
        // one.
        colour.setAlphaF(float(opacity));
        glow.setColorAt(radius / outer, colour);
    };
    at(0, glowOpacity);
    at(glowRadius - glowBlur, glowOpacity);
    at(glowRadius, glowOpacity / 2);
    at(outer, 0);
    painter->fillRect(QRectF(centre.x() - outer, centre.y() - outer, outer * 2, outer * 2), glow);
}
