#include "CompositionArtworkItem.h"

#include "ArtworkPaths.h"
#include "CompositionServices.h"
#include "ItemProperty.h"
#include "LiveArtworkRenderer.h"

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
// Past this many pixels, no glow reaches.
constexpr int glowMargin = 24;
} // namespace

// The moving part of an animating composition in an item of its own, so that
// a frame repaints, blends and sends to the display only that part and not
// the whole panel. It draws each frame into an image of its own, only where
// the frame changed, and shows it through tiles.
class CompositionArtworkItem::MotionLayer : public QQuickItem {
public:
    explicit MotionLayer(CompositionArtworkItem* owner) : QQuickItem(owner), m_owner(*owner)
    {
        setAcceptedMouseButtons(Qt::NoButton);
        setAcceptHoverEvents(false);
        setVisible(false);
    }

    // Moves the layer over `area` of its owner, in tiles at most tileSize
    // a side; everything is drawn again.
    void setArea(const QRect& area, int tileSize);
    int tileSize() const { return m_tileSize; }
    // Draws the part `area` of the frame again (in layer coordinates; empty:
    // nothing), and whatever was marked stale, and repaints the tiles over
    // it. Returns that part, as whole tiles.
    QRegion invalidate(const QRect& area);
    // The whole layer is drawn again with the next invalidate().
    void markStale() { m_stale = bounds(); }
    QRect bounds() const { return QRect(QPoint(), size().toSize()); }
    // The moving steps in the owner's coordinates.
    void paintFrame(QPainter& painter)
    {
        const QSizeF layout = m_owner.prepare(painter);
        m_painter.draw(painter, layout, m_owner.m_frames.tickTime(), m_owner.m_composition, m_owner.m_steps,
                       m_owner.m_stillTime, m_owner.m_skipOver);
    }
    // The frame, drawn again where it is stale.
    const QImage& frame();
    // Repaints the tiles with the window's next frame if they show an older one.
    void catchUp();

private:
    CompositionArtworkItem& m_owner;
    // Its own, so the moving steps keep their scratch buffers from frame to frame.
    CompositionPainter m_painter;
    std::vector<MotionTile*> m_tiles;
    QImage m_frame;
    QImage m_part;  // a part drawn again, with its margin
    QRect m_stale;
    int m_tileSize = motionTileSize;
    // Frames sent outside left the tiles showing an older one.
    bool m_tilesBehind = false;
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
        const QImage& frame = m_layer.frame();
        const double ratio = frame.devicePixelRatio();
        // Onto the cleared tile: a copy, not a blend.
        painter->setCompositionMode(QPainter::CompositionMode_Source);
        painter->drawImage(QRectF(QPointF(), size()), frame,
                           QRectF(position() * ratio, size() * ratio));
    }

private:
    MotionLayer& m_layer;
};

void CompositionArtworkItem::MotionLayer::catchUp()
{
    if (!std::exchange(m_tilesBehind, false))
        return;
    for (MotionTile* tile : m_tiles)
        tile->update();
}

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
    markStale();
    invalidate(QRect());
}

QRegion CompositionArtworkItem::MotionLayer::invalidate(const QRect& area)
{
    m_stale |= area.intersected(bounds());
    QRegion repainted;
    if (m_stale.isEmpty())
        return repainted;
    for (MotionTile* tile : m_tiles) {
        const QRect rect(tile->position().toPoint(), tile->size().toSize());
        if (rect.intersects(m_stale)) {
            // Sent outside, a frame goes to the display without the tiles.
            if (m_owner.m_framesSentOutside)
                m_tilesBehind = true;
            else
                tile->update();
            repainted |= rect;
        }
    }
    if (!repainted.isEmpty())
        emit m_owner.motionRepainted(repainted.translated(position().toPoint()));
    return repainted;
}

const QImage& CompositionArtworkItem::MotionLayer::frame()
{
    const double ratio = window() ? window()->effectiveDevicePixelRatio() : 1;
    const QSize pixels = (size() * ratio).toSize();
    if (m_frame.size() != pixels || m_frame.devicePixelRatio() != ratio) {
        m_frame = QImage(pixels, QImage::Format_ARGB32_Premultiplied);
        m_frame.setDevicePixelRatio(ratio);
        m_stale = bounds();
    }
    if (m_stale.isEmpty() || m_frame.isNull()) {
        m_stale = QRect();
        return m_frame;
    }
    // A glow blurs what lies around the part drawn again: that part is drawn
    // with a margin on its own, and only the part itself is copied.
    const QRect drawn = m_stale == bounds() ? m_stale : m_stale.adjusted(-glowMargin, -glowMargin, glowMargin, glowMargin)
                                                                  .intersected(bounds());
    QImage* target = &m_frame;
    if (drawn != m_stale) {
        const QSize needed = (QSizeF(drawn.size()) * ratio).toSize();
        if (m_part.width() < needed.width() || m_part.height() < needed.height())
            m_part = QImage(needed.expandedTo(m_part.size()), QImage::Format_ARGB32_Premultiplied);
        m_part.setDevicePixelRatio(ratio);
        target = m_part.isNull() ? &m_frame : &m_part;
    }
    const QPoint origin = target == &m_frame ? QPoint() : drawn.topLeft();
    // A frame that follows the live data draws the whole layer: cleared at
    // once rather than through the painter's clip and composition.
    const bool whole = target == &m_frame && m_stale == bounds();
    if (whole)
        m_frame.fill(Qt::transparent);
    {
        QPainter painter(target);
        painter.setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform);
        const QRect area = (target == &m_frame ? m_stale : drawn).translated(-origin);
        if (!whole) {
            painter.setClipRect(area);
            painter.setCompositionMode(QPainter::CompositionMode_Source);
            painter.fillRect(area, Qt::transparent);
            painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
        }
        painter.translate(-position() - origin);
        paintFrame(painter);
    }
    if (target != &m_frame) {
        QPainter painter(&m_frame);
        painter.setCompositionMode(QPainter::CompositionMode_Source);
        painter.drawImage(QRectF(m_stale), m_part, QRectF(QPointF(m_stale.topLeft() - origin) * ratio,
                                                          QSizeF(m_stale.size()) * ratio));
    }
    m_stale = QRect();
    return m_frame;
}

CompositionArtworkItem::CompositionArtworkItem(QQuickItem* parent)
    : QQuickPaintedItem(parent), m_frames(*this, [this] { updateSubscription(); }, [this] { frame(); })
{
    m_motion = new MotionLayer(this);
    setAntialiasing(true);
    setOpaquePainting(false);
    setAcceptedMouseButtons(Qt::NoButton);
    setAcceptHoverEvents(false);
    if (CompositionServices* services = CompositionServices::installed())
        connect(services, &CompositionServices::changed, this, &CompositionArtworkItem::evaluate);
    if (LiveArtworkRenderer* live = LiveArtworkRenderer::installed())
        connect(live, &LiveArtworkRenderer::changed, this, &CompositionArtworkItem::liveDataChanged);
    evaluate();
}

CompositionArtworkItem::~CompositionArtworkItem() = default;

bool CompositionArtworkItem::showsLive() const
{
    return std::any_of(m_steps.cbegin(), m_steps.cend(), [](const CompositionStep& s) {
        return s.group != CompositionStep::Group::Hardware && s.options.theme.live();
    });
}

void CompositionArtworkItem::liveDataChanged()
{
    if (!showsLive())
        return;
    updateSubscription();
    // The moving steps draw new data with the next frame, all of it: it may
    // change what they show beyond what the frame time moves. Data they do
    // not read (the clock's second, the machine's figures under a comet)
    // leaves that frame to where the motion went. The still ones are drawn
    // again only when what they show changed.
    if (m_frames.subscribed() && !m_motionRect.isEmpty() && m_frames.movingLiveChanged(movingLiveDesigns()))
        m_motion->markStale();
    if (m_frames.subscribed() && (m_motionRect.isEmpty() || !drawsStillLive()))
        return;
    if (m_frames.stillLiveChanged(stillLiveDesigns()))
        update();
}

template<typename Where>
std::vector<ThemeArtworkOptions> CompositionArtworkItem::liveDesignsWhere(Where&& where) const
{
    std::vector<ThemeArtworkOptions> designs;
    for (size_t i = 0; i < m_steps.size(); ++i) {
        const CompositionStep& s = m_steps[i];
        if (s.group != CompositionStep::Group::Hardware && s.options.theme.live() && where(i))
            designs.push_back(s.options);
    }
    return designs;
}

std::vector<ThemeArtworkOptions> CompositionArtworkItem::stillLiveDesigns() const
{
    return liveDesignsWhere([this](size_t i) { return !(i < m_skipUnder.size() && m_skipUnder[i] && m_skipAround[i]); });
}

std::vector<ThemeArtworkOptions> CompositionArtworkItem::movingLiveDesigns() const
{
    // Every step from the first moving one up is drawn in the moving layer.
    return liveDesignsWhere([this](size_t i) { return i < m_skipOver.size() && !m_skipOver[i]; });
}

bool CompositionArtworkItem::drawsStillLive() const
{
    return !stillLiveDesigns().empty();
}

std::vector<ThemeArtworkOptions> CompositionArtworkItem::liveDesigns() const
{
    return liveDesignsWhere([](size_t) { return true; });
}

void CompositionArtworkItem::setComposition(const CompositionArtwork& composition)
{
    if (m_composition == composition)
        return;
    m_composition = composition;
    // A new drawing takes the time of its first frame; the charging and dock
    // state coming and going, or layers starting to move, must not make a
    // still base jump.
    m_stillTime.reset();
    emit compositionChanged();
    evaluate();
}

void CompositionArtworkItem::setBaseThemeID(int id)
{
    CompositionArtwork next = m_composition;
    next.baseTheme = id == 0 ? std::nullopt : std::optional<Theme>(Theme::findOrBlank(id));
    setComposition(next);
}

QList<int> CompositionArtworkItem::layerThemeIDs() const
{
    QList<int> ids;
    for (const Theme& theme : m_composition.layerThemes)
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
    return Appearance::byThemeIDToJson(m_composition.appearances);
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
    updateMotion();
    repaint();
}

void CompositionArtworkItem::setCornerRadius(double radius)
{
    if (ItemProperty::assign(this, m_cornerRadius, ItemProperty::length(radius),
                             &CompositionArtworkItem::cornerRadiusChanged))
        repaint();
}

void CompositionArtworkItem::setFrameClock(FrameClock* clock)
{
    if (!m_frames.setClock(clock))
        return;
    m_stillTime.reset();
    updateSubscription();
    repaint();
}

void CompositionArtworkItem::evaluate()
{
    const QList<Theme> rendered =
        m_composition.renderedLayers(CompositionServices::installed(), QDateTime::currentDateTimeUtc());
    m_steps = CompositionPainter::steps(m_composition, rendered);
    updateSubscription();
    // Drawn now with the live data as it is: a change of it is measured from here.
    m_frames.stillLiveChanged(stillLiveDesigns());
    repaint();
    emit stepsChanged();
}

void CompositionArtworkItem::repaint()
{
    update();
    m_motion->markStale();
    m_motion->invalidate(QRect());
    m_motionTime = m_frames.tickTime();
}

void CompositionArtworkItem::frame()
{
    if (!m_motion->isVisible()) {
        update();
        return;
    }
    const double time = m_frames.tickTime();
    // Where the moving steps differ from the frame shown, as drawn.
    QRectF moving;
    const QSizeF layout = layoutSize();
    for (size_t i = 0; i < m_steps.size(); ++i) {
        if (!m_skipOver[i] && m_skipAround[i])
            moving |= CompositionPainter::stepChange(layout, m_composition, m_steps[i], m_motionTime, time);
    }
    // A pixel more each way for the smoothing of a scaled view.
    const QRect changed =
        viewTransform().mapRect(moving).toAlignedRect().adjusted(-1, -1, 1, 1).translated(-m_motionRect.topLeft());
    m_motionTime = time;
    m_lastFrameRegion = m_motion->invalidate(changed);
    // Drawn at the tick, not as its window renders: every display's view
    // draws its frame on the same tick before any window sends one, so the
    // frames reach the display server back to back and a compositor repaints
    // the screens once for them rather than once a window. Frames sent
    // outside the scene graph go out at once, still back to back.
    if (!m_lastFrameRegion.isEmpty()) {
        (void)m_motion->frame();
        if (m_framesSentOutside)
            emit frameToSend();
    }
}

void CompositionArtworkItem::setFramesSentOutside(bool outside)
{
    if (m_framesSentOutside == outside)
        return;
    m_framesSentOutside = outside;
    if (!outside)
        m_motion->catchUp();
}

void CompositionArtworkItem::catchUpTiles()
{
    m_motion->catchUp();
}

void CompositionArtworkItem::paintMotion(QPainter* painter)
{
    if (m_motion->isVisible())
        m_motion->paintFrame(*painter);
}

QSizeF CompositionArtworkItem::prepare(QPainter& painter) const
{
    if (m_cornerRadius > 0)
        painter.setClipPath(ArtworkPaths::continuousRoundedRect(QRectF(QPointF(), size()), m_cornerRadius),
                            painter.hasClipping() ? Qt::IntersectClip : Qt::ReplaceClip);
    painter.setTransform(viewTransform(), true);
    return layoutSize();
}

QSizeF CompositionArtworkItem::layoutSize() const
{
    return m_viewScale != 1 ? size() / m_viewScale : size();
}

// The layout drawn at the view scale about the item's top centre.
QTransform CompositionArtworkItem::viewTransform() const
{
    QTransform view;
    if (m_viewScale != 1) {
        view.translate(width() / 2, 0);
        view.scale(m_viewScale, m_viewScale);
        view.translate(-layoutSize().width() / 2, 0);
    }
    return view;
}

double CompositionArtworkItem::frameTime() const
{
    return m_frames.subscribed() ? m_frames.tickTime() : m_frames.clock().now();
}

void CompositionArtworkItem::drawFrame(QPainter& painter, CompositionPainter& composition) const
{
    const double time = frameTime();
    const QSizeF layout = prepare(painter);
    composition.draw(painter, layout, time, m_composition, m_steps, m_stillTime.value_or(time));
}

void CompositionArtworkItem::drawStill(QPainter& painter, CompositionPainter& composition) const
{
    const double time = frameTime();
    paintStill(painter, composition, time, m_stillTime.value_or(time));
}

const QImage& CompositionArtworkItem::motionFrame()
{
    m_motion->invalidate(QRect());
    return m_motion->frame();
}

void CompositionArtworkItem::paint(QPainter* painter)
{
    const double time = frameTime();
    if (!m_stillTime)
        m_stillTime = m_stillSource && m_stillSource->m_composition == m_composition && m_stillSource->m_stillTime
                           ? *m_stillSource->m_stillTime
                           : time;
    paintStill(*painter, m_painter, time, *m_stillTime);
}

void CompositionArtworkItem::paintStill(QPainter& painter, CompositionPainter& composition, double time,
                                        double stillTime) const
{
    if (m_motionRect.isEmpty()) {
        const QSizeF layout = prepare(painter);
        composition.draw(painter, layout, time, m_composition, m_steps, stillTime);
        return;
    }
    painter.save();
    QSizeF layout = prepare(painter);
    composition.draw(painter, layout, time, m_composition, m_steps, stillTime, m_skipUnder);
    painter.restore();
    painter.setClipRegion(QRegion(QRectF(QPointF(), size()).toAlignedRect()) - QRegion(m_motionRect),
                          painter.hasClipping() ? Qt::IntersectClip : Qt::ReplaceClip);
    layout = prepare(painter);
    composition.draw(painter, layout, time, m_composition, m_steps, stillTime, m_skipAround);
}

QRect CompositionArtworkItem::motionRect() const
{
    return m_motionRect;
}

QQuickItem* CompositionArtworkItem::motionLayer() const
{
    return m_motion;
}

void CompositionArtworkItem::geometryChange(const QRectF& newGeometry, const QRectF& oldGeometry)
{
    QQuickPaintedItem::geometryChange(newGeometry, oldGeometry);
    if (newGeometry.size() != oldGeometry.size())
        updateMotion();
}

void CompositionArtworkItem::updateMotion()
{
    // Called whenever the steps, the scale, the size or the clock change.
    QRectF moving;
    size_t first = m_steps.size();
    std::vector<bool> animated(m_steps.size(), false);
    const QSizeF layout = layoutSize();
    if (m_frames.subscribed()) {
        for (size_t i = 0; i < m_steps.size(); ++i) {
            if (!CompositionPainter::stepAnimates(m_steps[i]))
                continue;
            animated[i] = true;
            first = std::min(first, i);
            moving |= CompositionPainter::stepExtent(layout, m_composition, m_steps[i]);
        }
    }
    QRect rect;
    if (!moving.isEmpty())
        rect = viewTransform().mapRect(moving).toAlignedRect().intersected(QRectF(QPointF(), size()).toAlignedRect());
    std::vector<bool> under(m_steps.size()), around(m_steps.size()), over(m_steps.size());
    if (!rect.isEmpty()) {
        for (size_t i = 0; i < m_steps.size(); ++i) {
            under[i] = i >= first;
            around[i] = i < first || animated[i];
            over[i] = i < first;
        }
    }
    // Frames that follow the live data draw the whole moving part anew each
    // time (new data may change all of it): tiles would only add a paint,
    // a node and a blend each to every frame.
    const int tileSize = m_frames.paced() ? std::max({rect.width(), rect.height(), 1}) : motionTileSize;
    if (rect == m_motionRect && under == m_skipUnder && around == m_skipAround && over == m_skipOver &&
        tileSize == m_motion->tileSize())
        return;
    m_motionRect = rect;
    m_skipUnder = std::move(under);
    m_skipAround = std::move(around);
    m_skipOver = std::move(over);
    // Drawn whole at the frame time.
    m_motion->setArea(rect, tileSize);
    m_motionTime = m_frames.tickTime();
    update();
}

void CompositionArtworkItem::itemChange(ItemChange change, const ItemChangeData& data)
{
    QQuickPaintedItem::itemChange(change, data);
    m_frames.itemChange(change, data);
}

void CompositionArtworkItem::updateSubscription()
{
    m_frames.reportShown(showsLive(), [this] { return liveDesigns(); });
    const bool changed = m_frames.setWanted(m_frames.onScreen() && CompositionPainter::animates(m_steps),
                                            CompositionPainter::pacedByData(m_steps),
                                            CompositionPainter::frameInterval(layoutSize(), m_steps));
    updateMotion();
    if (changed)
        emit animatingChanged();
}
