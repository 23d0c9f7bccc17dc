#include "CompositionArtworkItem.h"

#include "ArtworkPaths.h"
#include "CompositionServices.h"
#include "LiveArtworkRenderer.h"

#include <QMutexLocker>
#include <QQuickWindow>
#include <QRegion>

#include <algorithm>

#include <cmath>

// The moving part of an animating composition in an item of its own, so that
// a frame repaints, blends and sends to the display only that part and not
// the whole panel.
class CompositionArtworkItem::MotionLayer : public QQuickPaintedItem {
public:
    explicit MotionLayer(CompositionArtworkItem* owner) : QQuickPaintedItem(owner), m_owner(*owner)
    {
        setAntialiasing(true);
        setOpaquePainting(false);
        setAcceptedMouseButtons(Qt::NoButton);
        setAcceptHoverEvents(false);
        setVisible(false);
    }

    // A tick's frame is drawn at the tick, not when its window renders:
    // every display's view draws its frame on the same tick before any
    // window sends one out, so the windows' frames reach the display server
    // back to back and a compositor repaints the screens once for them, not
    // once per window.
    void advance()
    {
        drawAhead();
        update();
    }

    // What the moving steps show changed: a frame drawn ahead is out of date.
    void dropAhead()
    {
        const QMutexLocker lock(&m_aheadLock);
        m_aheadReady = false;
    }

    void paint(QPainter* painter) override
    {
        // A render thread may paint while a tick draws ahead.
        const QMutexLocker lock(&m_aheadLock);
        // The frame drawn ahead when it was drawn for this very paint: the
        // same tick and the same pixels, the painter untransformed.
        const bool ready = m_aheadReady && m_aheadTime == m_owner.m_frames.tickTime() &&
                           painter->transform().isIdentity() &&
                           m_ahead.devicePixelRatio() == painter->device()->devicePixelRatio() &&
                           m_ahead.deviceIndependentSize() == size();
        m_aheadReady = false;
        if (ready)
            painter->drawImage(QPointF(), m_ahead);
        else
            draw(*painter);
    }

private:
    void draw(QPainter& painter)
    {
        painter.translate(-position());
        const QSizeF layout = m_owner.prepare(painter);
        m_painter.draw(painter, layout, m_owner.m_frames.tickTime(), m_owner.m_composition, m_owner.m_steps,
                       m_owner.m_stillTime, m_owner.m_skipOver);
    }

    void drawAhead()
    {
        const QQuickWindow* shown = window();
        // Before the first paint the still steps have no time yet.
        if (!shown || !isVisible() || size().isEmpty() || !m_owner.m_stillTime) {
            dropAhead();
            return;
        }
        const qreal ratio = shown->effectiveDevicePixelRatio();
        const QSize pixels = (size() * ratio).toSize();
        const QMutexLocker lock(&m_aheadLock);
        if (m_ahead.size() != pixels)
            m_ahead = QImage(pixels, QImage::Format_ARGB32_Premultiplied);
        m_ahead.setDevicePixelRatio(ratio);
        m_ahead.fill(Qt::transparent);
        QPainter painter(&m_ahead);
        // As the scene graph paints an antialiased item.
        painter.setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing | QPainter::SmoothPixmapTransform);
        draw(painter);
        m_aheadTime = m_owner.m_frames.tickTime();
        m_aheadReady = true;
    }

    CompositionArtworkItem& m_owner;
    // Its own, so the moving steps keep their scratch buffers from frame to frame.
    CompositionPainter m_painter;
    // Guards the frame drawn ahead and the painter's scratch buffers.
    QMutex m_aheadLock;
    QImage m_ahead;
    double m_aheadTime = 0;
    bool m_aheadReady = false;
};

CompositionArtworkItem::CompositionArtworkItem(QQuickItem* parent)
    : QQuickPaintedItem(parent)
    , m_frames(
          *this, [this] { updateSubscription(); },
          [this] {
              if (m_motion && m_motion->isVisible())
                  m_motion->advance();
              else
                  update();
          })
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
    // A moving step draws the new data with its next frame anyway; the still
    // ones are drawn again only when what they show changed.
    if (m_frames.subscribed() && (m_motionRect.isEmpty() || !drawsStillLive()))
        return;
    if (m_frames.stillLiveChanged(stillLiveDesigns()))
        update();
}

std::vector<ThemeArtworkOptions> CompositionArtworkItem::stillLiveDesigns() const
{
    std::vector<ThemeArtworkOptions> designs;
    for (size_t i = 0; i < m_steps.size(); ++i) {
        const bool drawnHere = !(i < m_skipUnder.size() && m_skipUnder[i] && m_skipAround[i]);
        if (drawnHere && m_steps[i].group != CompositionStep::Group::Hardware && m_steps[i].options.theme.live())
            designs.push_back(m_steps[i].options);
    }
    return designs;
}

bool CompositionArtworkItem::drawsStillLive() const
{
    return !stillLiveDesigns().empty();
}

std::vector<ThemeArtworkOptions> CompositionArtworkItem::liveDesigns() const
{
    std::vector<ThemeArtworkOptions> designs;
    for (const CompositionStep& s : m_steps) {
        if (s.group != CompositionStep::Group::Hardware && s.options.theme.live())
            designs.push_back(s.options);
    }
    return designs;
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
    assign(&CompositionArtwork::lampInteractionID, key.isEmpty() ? std::nullopt : std::optional<QString>(key));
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
    update();
}

void CompositionArtworkItem::setCornerRadius(double radius)
{
    if (!std::isfinite(radius) || radius < 0)
        radius = 0;
    if (m_cornerRadius == radius)
        return;
    m_cornerRadius = radius;
    emit cornerRadiusChanged();
    m_motion->dropAhead();
    m_motion->update();
    update();
}

void CompositionArtworkItem::setFrameClock(FrameClock* clock)
{
    if (!m_frames.setClock(clock))
        return;
    m_stillTime.reset();
    updateSubscription();
    update();
}

void CompositionArtworkItem::evaluate()
{
    const QList<Theme> rendered =
        m_composition.renderedLayers(CompositionServices::installed(), QDateTime::currentDateTimeUtc());
    m_steps = CompositionPainter::steps(m_composition, rendered);
    updateSubscription();
    // Drawn now with the live data as it is: a change of it is measured from here.
    m_frames.stillLiveChanged(stillLiveDesigns());
    update();
    emit stepsChanged();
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

void CompositionArtworkItem::paint(QPainter* painter)
{
    const double time = m_frames.subscribed() ? m_frames.tickTime() : m_frames.clock().now();
    if (!m_stillTime)
        m_stillTime = time;
    if (m_motionRect.isEmpty()) {
        const QSizeF layout = prepare(*painter);
        m_painter.draw(*painter, layout, time, m_composition, m_steps, m_stillTime);
        return;
    }
    painter->save();
    QSizeF layout = prepare(*painter);
    m_painter.draw(*painter, layout, time, m_composition, m_steps, m_stillTime, m_skipUnder);
    painter->restore();
    painter->setClipRegion(QRegion(QRectF(QPointF(), size()).toAlignedRect()) - QRegion(m_motionRect),
                           painter->hasClipping() ? Qt::IntersectClip : Qt::ReplaceClip);
    layout = prepare(*painter);
    m_painter.draw(*painter, layout, time, m_composition, m_steps, m_stillTime, m_skipAround);
}

QRect CompositionArtworkItem::motionRect() const
{
    return m_motionRect;
}

QQuickPaintedItem* CompositionArtworkItem::motionLayer() const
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
    m_motion->dropAhead();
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
    if (rect == m_motionRect && under == m_skipUnder && around == m_skipAround && over == m_skipOver)
        return;
    m_motionRect = rect;
    m_skipUnder = std::move(under);
    m_skipAround = std::move(around);
    m_skipOver = std::move(over);
    m_motion->setPosition(rect.topLeft());
    m_motion->setSize(rect.size());
    m_motion->setVisible(!rect.isEmpty());
    m_motion->update();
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
                                            CompositionPainter::pacedByData(m_steps));
    updateMotion();
    if (changed)
        emit animatingChanged();
}
