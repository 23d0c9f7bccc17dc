#include "CompositionArtworkItem.h"

#include "ItemProperty.h"

#include <QQuickWindow>
#include <QRegion>

#include <algorithm>
#include <cmath>
#include <utility>

namespace {
// The motion layer's tiles are at most this many pixels a side: a frame that
// changes a small part of the layer repaints, blends and sends to the display
// only the tiles over it.
constexpr int motionTileSize = 32;
} // namespace

// The moving part of an animating composition in an item of its own, so that
// a frame repaints, blends and sends to the display only that part and not
// the whole panel. It shows the composition's motion picture through tiles.
class CompositionArtworkItem::MotionLayer : public QQuickItem {
public:
    explicit MotionLayer(CompositionArtworkItem* owner) : QQuickItem(owner), m_owner(*owner)
    {
        setAcceptedMouseButtons(Qt::NoButton);
        setAcceptHoverEvents(false);
        setVisible(false);
    }

    // Moves the layer over `area` of its owner, in tiles at most tileSize
    // a side.
    void setArea(const QRect& area, int tileSize);
    int tileSize() const { return m_tileSize; }
    // Repaints the tiles over `area` (layer coordinates) and returns them.
    QRegion repaint(const QRect& area);
    // The picture as its tiles show it.
    const QImage& picture() { return m_owner.m_frames.motionFrame(); }

private:
    CompositionArtworkItem& m_owner;
    std::vector<MotionTile*> m_tiles;
    int m_tileSize = motionTileSize;
};

class CompositionArtworkItem::MotionTile : public QQuickPaintedItem {
public:
    explicit MotionTile(MotionLayer* layer) : QQuickPaintedItem(layer), m_layer(*layer)
    {
        setOpaquePainting(false);
        setAcceptedMouseButtons(Qt::NoButton);
        setAcceptHoverEvents(false);
    }

    void paint(QPainter* painter) override
    {
        const QImage& frame = m_layer.picture();
        const double ratio = frame.devicePixelRatio();
        // Onto the cleared tile: a copy, not a blend.
        painter->setCompositionMode(QPainter::CompositionMode_Source);
        painter->drawImage(QRectF(QPointF(), size()), frame,
                           QRectF(position() * ratio, size() * ratio));
    }

private:
    MotionLayer& m_layer;
};

void CompositionArtworkItem::MotionLayer::setArea(const QRect& area, int tileSize)
{
    setPosition(area.topLeft());
    setSize(area.size());
    setVisible(!area.isEmpty());
    m_tileSize = std::max(tileSize, 1);
    const int columns = (area.width() + m_tileSize - 1) / m_tileSize;
    const int rows = (area.height() + m_tileSize - 1) / m_tileSize;
    const size_t count = size_t(std::max(columns, 0)) * size_t(std::max(rows, 0));
    while (m_tiles.size() > count) {
        delete m_tiles.back();
        m_tiles.pop_back();
    }
    while (m_tiles.size() < count)
        m_tiles.push_back(new MotionTile(this));
    // Tiles of equal size as near as whole pixels allow.
    for (int row = 0; row < rows; ++row) {
        const int top = area.height() * row / rows;
        const int bottom = area.height() * (row + 1) / rows;
        for (int column = 0; column < columns; ++column) {
            const int left = area.width() * column / columns;
            const int right = area.width() * (column + 1) / columns;
            MotionTile* tile = m_tiles[size_t(row * columns + column)];
            tile->setPosition(QPointF(left, top));
            tile->setSize(QSizeF(right - left, bottom - top));
        }
    }
}

QRegion CompositionArtworkItem::MotionLayer::repaint(const QRect& area)
{
    QRegion repainted;
    for (MotionTile* tile : m_tiles) {
        const QRect rect(tile->position().toPoint(), tile->size().toSize());
        if (rect.intersects(area)) {
            tile->update();
            repainted |= rect;
        }
    }
    return repainted;
}

CompositionArtworkItem::CompositionArtworkItem(QQuickItem* parent) : QQuickPaintedItem(parent), m_frames(*this)
{
    m_motion = new MotionLayer(this);
    setAntialiasing(true);
    setOpaquePainting(false);
    setAcceptedMouseButtons(Qt::NoButton);
    setAcceptHoverEvents(false);
    connect(&m_frames, &CompositionFrames::compositionChanged, this, &CompositionArtworkItem::compositionChanged);
    connect(&m_frames, &CompositionFrames::animatingChanged, this, &CompositionArtworkItem::animatingChanged);
    connect(&m_frames, &CompositionFrames::stillChanged, this, [this] { update(); });
    connect(&m_frames, &CompositionFrames::motionRectChanged, this, &CompositionArtworkItem::layMotion);
    connect(&m_frames, &CompositionFrames::motionChanged, this,
            [this](const QRect& area) { m_lastFrameRegion = m_motion->repaint(area); });
}

CompositionArtworkItem::~CompositionArtworkItem() = default;

void CompositionArtworkItem::setBaseThemeID(int id)
{
    CompositionArtwork next = composition();
    next.baseTheme = id == 0 ? std::nullopt : std::optional<Theme>(Theme::findOrBlank(id));
    setComposition(next);
}

QList<int> CompositionArtworkItem::layerThemeIDs() const
{
    QList<int> ids;
    for (const Theme& theme : composition().layerThemes)
        ids.append(theme.id);
    return ids;
}

void CompositionArtworkItem::setLayerThemeIDs(const QList<int>& ids)
{
    QList<Theme> layers;
    for (int id : ids)
        layers.append(Theme::findOrBlank(id));
    assign(&CompositionArtwork::layerThemes, layers);
}

QVariantList CompositionArtworkItem::layerThemeIDList() const
{
    QVariantList list;
    for (int id : layerThemeIDs())
        list.append(id);
    return list;
}

void CompositionArtworkItem::setLayerThemeIDList(const QVariantList& ids)
{
    QList<int> list;
    for (const QVariant& id : ids)
        list.append(id.toInt());
    setLayerThemeIDs(list);
}

QJsonObject CompositionArtworkItem::appearancesJson() const
{
    return Appearance::byThemeIDToJson(composition().appearances);
}

void CompositionArtworkItem::setAppearancesJson(const QJsonObject& json)
{
    assign(&CompositionArtwork::appearances, Appearance::byThemeIDFromJson(json));
}

void CompositionArtworkItem::setLampInteractionID(const QString& key)
{
    assign(&CompositionArtwork::lampInteractionID, ItemProperty::key(key));
}

void CompositionArtworkItem::setViewScale(double scale)
{
    // A scale that cannot be drawn shows the composition unscaled.
    if (!std::isfinite(scale) || scale <= 0)
        scale = 1;
    if (m_viewScale == scale)
        return;
    m_viewScale = scale;
    emit viewScaleChanged();
    m_frames.setViewScale(scale);
}

void CompositionArtworkItem::setCornerRadius(double radius)
{
    if (ItemProperty::assign(this, m_cornerRadius, ItemProperty::length(radius),
                             &CompositionArtworkItem::cornerRadiusChanged))
        m_frames.setCornerRadius(m_cornerRadius);
}

QQuickItem* CompositionArtworkItem::motionLayer() const
{
    return m_motion;
}

void CompositionArtworkItem::layMotion()
{
    // Frames that follow the live data draw the whole moving part anew each
    // time (new data may change all of it): tiles would only add a paint,
    // a node and a blend each to every frame.
    const QRect rect = m_frames.motionRect();
    m_motion->setArea(rect, m_frames.pacedByLiveData() ? std::max({rect.width(), rect.height(), 1}) : motionTileSize);
}

void CompositionArtworkItem::paint(QPainter* painter)
{
    m_frames.paintStill(*painter);
}

void CompositionArtworkItem::geometryChange(const QRectF& newGeometry, const QRectF& oldGeometry)
{
    QQuickPaintedItem::geometryChange(newGeometry, oldGeometry);
    m_frames.setSize(newGeometry.size());
}

void CompositionArtworkItem::itemChange(ItemChange change, const ItemChangeData& data)
{
    QQuickPaintedItem::itemChange(change, data);
    if (change == ItemSceneChange)
        m_frames.setDevicePixelRatio(data.window ? data.window->effectiveDevicePixelRatio() : 1);
    else if (change == ItemDevicePixelRatioHasChanged && window())
        m_frames.setDevicePixelRatio(window()->effectiveDevicePixelRatio());
    m_frames.itemChange(change, data);
}
