#include "CompositionArtworkItem.h"

#include "ArtworkPaths.h"
#include "CompositionServices.h"
#include "LiveArtworkRenderer.h"

#include <algorithm>

#include <cmath>

CompositionArtworkItem::CompositionArtworkItem(QQuickItem* parent)
    : QQuickPaintedItem(parent), m_frames(*this, [this] { updateSubscription(); })
{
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
    // An animating composition draws the new data with its next frame anyway.
    if (!m_frames.subscribed())
        update();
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
    update();
}

void CompositionArtworkItem::paint(QPainter* painter)
{
    const double time = m_frames.subscribed() ? m_frames.tickTime() : m_frames.clock().now();
    if (!m_stillTime)
        m_stillTime = time;
    if (m_cornerRadius > 0)
        painter->setClipPath(ArtworkPaths::continuousRoundedRect(QRectF(QPointF(), size()), m_cornerRadius));
    QSizeF layout = size();
    if (m_viewScale != 1) {
        layout /= m_viewScale;
        painter->translate(width() / 2, 0);
        painter->scale(m_viewScale, m_viewScale);
        painter->translate(-layout.width() / 2, 0);
    }
    m_painter.draw(*painter, layout, time, m_composition, m_steps, m_stillTime);
}

void CompositionArtworkItem::itemChange(ItemChange change, const ItemChangeData& data)
{
    QQuickPaintedItem::itemChange(change, data);
    m_frames.itemChange(change, data);
}

void CompositionArtworkItem::updateSubscription()
{
    m_frames.reportShown(showsLive(), [this] { return liveDesigns(); });
    if (m_frames.setWanted(m_frames.onScreen() && CompositionPainter::animates(m_steps)))
        emit animatingChanged();
}
