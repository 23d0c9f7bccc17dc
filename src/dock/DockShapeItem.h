#pragma once

#include "ItemProperty.h"

#include <QColor>
#include <QImage>
#include <QQuickPaintedItem>
#include <QtQml/qqmlregistration.h>

// The dock's outline: the notch shape hanging from the item's top edge,
// centred, grown to shapeWidth × shapeHeight with the given radii, its
// shadow and the one-point strip that joins it to the screen edge. Only the
// shape takes the pointer, so a transparent closed notch still does.
class DockShapeItem : public QQuickPaintedItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(double shapeWidth READ shapeWidth WRITE setShapeWidth NOTIFY shapeChanged)
    Q_PROPERTY(double shapeHeight READ shapeHeight WRITE setShapeHeight NOTIFY shapeChanged)
    Q_PROPERTY(double topRadius READ topRadius WRITE setTopRadius NOTIFY shapeChanged)
    Q_PROPERTY(double bottomRadius READ bottomRadius WRITE setBottomRadius NOTIFY shapeChanged)
    Q_PROPERTY(QColor fillColor READ fillColor WRITE setFillColor NOTIFY shapeChanged)
    Q_PROPERTY(double shadowOpacity READ shadowOpacity WRITE setShadowOpacity NOTIFY shapeChanged)
public:
    static constexpr double shadowRadius = 15;
    static constexpr double shadowOffsetY = 8;

    explicit DockShapeItem(QQuickItem* parent = nullptr);

    double shapeWidth() const { return m_width; }
    void setShapeWidth(double width);
    double shapeHeight() const { return m_height; }
    void setShapeHeight(double height);
    double topRadius() const { return m_topRadius; }
    void setTopRadius(double radius);
    double bottomRadius() const { return m_bottomRadius; }
    void setBottomRadius(double radius);
    QColor fillColor() const { return m_fill; }
    void setFillColor(const QColor& color) { ItemProperty::assign(this, m_fill, color, &DockShapeItem::shapeChanged); }
    double shadowOpacity() const { return m_shadowOpacity; }
    void setShadowOpacity(double opacity);

    // The shape's rectangle in the item's coordinates.
    QRectF shapeRect() const;
    bool contains(const QPointF& point) const override;
    void paint(QPainter* painter) override;

    // The shadow's nine-slice tile in device pixels: box blurs of `blur`
    // pixels over a body whose bottom corners have `radius`.
    static QImage shadowTile(int blur, int radius, double opacity);

signals:
    void shapeChanged();

private:
    void changed(double& field, double value);
    void drawShadow(QPainter* painter, const QRectF& body);

    double m_width = 185;
    double m_height = 32;
    double m_topRadius = 6;
    double m_bottomRadius = 14;
    QColor m_fill = Qt::black;
    double m_shadowOpacity = 0;
    QImage m_shadowTile;
    int m_shadowTileBlur = -1;
    int m_shadowTileRadius = -1;
    double m_shadowTileOpacity = -1;
};
