/*
 * Keeps one set of artwork options for a QML item and turns changes of them into frame
 * subscriptions and repaints. The option setters go through assign(), which calls refresh() when
 * the stored value changed; refresh() settles the subscription and then schedules a paint. New
 * data from the live renderer comes in through liveDataChanged() instead, which may skip the
 * repaint. paint() takes its time from frameTime() and hands it to the artwork together with the
 * options.
 */
#include "ThemeArtworkItem.h"

#include "ArtworkPaths.h"
#include "FrameClock.h"
#include "LiveArtworkRenderer.h"

#include <QLoggingCategory>
#include <QQuickWindow>


ThemeArtworkItem::ThemeArtworkItem(QQuickItem* parent)
    : QQuickPaintedItem(parent), m_frames(*this, [this] { updateSubscription(); })
{
    m_options.theme = Theme::findOrBlank(m_options.appearance.themeID);
    setAntialiasing(true);
    setOpaquePainting(false);
    // Artwork is decoration: it never takes the pointer.
    setAcceptedMouseButtons(Qt::NoButton);
    setAcceptHoverEvents(false);
    // Connected only here, so a renderer has to be installed before the item is created for its
    // changes to reach liveDataChanged().
    if (LiveArtworkRenderer* live = LiveArtworkRenderer::installed())
        connect(live, &LiveArtworkRenderer::changed, this, &ThemeArtworkItem::liveDataChanged);
}

ThemeArtworkItem::~ThemeArtworkItem() = default;

void ThemeArtworkItem::setThemeID(int themeID)
{
    // Only the theme is replaced. The stored appearance stays as it is, even when it was made for
    // another design.
    if (m_options.theme.id == themeID)
        return;
    m_options.theme = Theme::findOrBlank(themeID);
    emit themeIDChanged();
    refresh();
}

void ThemeArtworkItem::setAppearanceJson(const QJsonObject& json)
{
    QString error;
    if (std::optional<Appearance> decoded = Appearance::fromJson(json, &error)) {
        setAppearance(*decoded);
        return;
    }
    // The defaults are those of the theme set at this moment; a theme ID assigned afterwards does
    // not bring its own.
    qWarning("ThemeArtworkItem: appearance not usable (%s); drawing design %d with its defaults",
             qPrintable(error), m_options.theme.id);
    setAppearance(Appearance::preferred(m_options.theme.id));
}

void ThemeArtworkItem::setAppearance(const Appearance& appearance)
{
    assign(m_options.appearance, appearance, &ThemeArtworkItem::appearanceChanged);
}

// A binding may hand over anything: what is kept is the size as drawn, so a
// NaN never sits in the options (where it would differ from itself and
// repaint at every assignment).
void ThemeArtworkItem::setDurevWidth(double width)
{
    assign(m_options.durevWidth, ThemeArtwork::durevExtent(width), &ThemeArtworkItem::durevWidthChanged);
}

void ThemeArtworkItem::setDurevHeight(double height)
{
    assign(m_options.durevHeight, ThemeArtwork::durevExtent(height), &ThemeArtworkItem::durevHeightChanged);
}

void ThemeArtworkItem::setShowHardware(bool show)
{
    assign(m_options.showHardware, show, &ThemeArtworkItem::showHardwareChanged);
}

void ThemeArtworkItem::setAnimate(bool animate)
{
    assign(m_options.animate, animate, &ThemeArtworkItem::animateChanged);
}

void ThemeArtworkItem::setReduceTransparency(bool reduce)
{
    assign(m_options.reduceTransparency, reduce, &ThemeArtworkItem::reduceTransparencyChanged);
}

void ThemeArtworkItem::setShowDurevGuide(bool show)
{
    assign(m_options.showDurevGuide, show, &ThemeArtworkItem::showDurevGuideChanged);
}

void ThemeArtworkItem::setReduceMotion(bool reduce)
{
    assign(m_options.reduceMotion, reduce, &ThemeArtworkItem::reduceMotionChanged);
}

void ThemeArtworkItem::setDisplayID(const QString& displayID)
{
    assign(m_options.displayID, displayID, &ThemeArtworkItem::displayIDChanged);
}

void ThemeArtworkItem::setRingIndex(int ringIndex)
{
    assign(m_options.ringIndex, ringIndex, &ThemeArtworkItem::ringIndexChanged);
}

void ThemeArtworkItem::setForceLampCordVisible(bool force)
{
    assign(m_options.forceLampCordVisible, force, &ThemeArtworkItem::forceLampCordVisibleChanged);
}

void ThemeArtworkItem::setLampInteractionID(const QString& key)
{
    assign(m_options.lampInteractionID, ItemProperty::key(key), &ThemeArtworkItem::lampInteractionIDChanged);
}

void ThemeArtworkItem::setLiveShowcase(bool showcase)
{
    assign(m_options.liveShowcase, showcase, &ThemeArtworkItem::liveShowcaseChanged);
}

void ThemeArtworkItem::setLampRenderPart(LampPart part)
{
    // A value outside the enum, which a cast from an integer can produce, falls through to All, so
    // the options hold one of the three parts.
    const LampRenderPart value = part == LampGlowOnly  ? LampRenderPart::GlowOnly
                                 : part == LampCordOnly ? LampRenderPart::CordOnly
                                                        : LampRenderPart::All;
    assign(m_options.lampRenderPart, value, &ThemeArtworkItem::lampRenderPartChanged);
}

void ThemeArtworkItem::setFrameClock(FrameClock* clock)
{
    if (m_frames.setClock(clock))
        refresh();
}

// While subscribed, the time is that of the link's tick, so an extra repaint between two ticks
// does not move the drawing on. A still live design reads the clock afresh at each call. Any other
// still design gets 0, or, when its time flows, the time kept from its first paint: painted first
// at 100 and again at 160, it is drawn at 100 both times.
double ThemeArtworkItem::frameTime() const
{
    const FrameClock& clock = m_frames.clock();
    if (m_frames.subscribed())
        return m_frames.tickTime();
    if (m_options.theme.live())
        return clock.now();
    if (!ArtworkTimeline::of(m_options).timeFlows)
        return 0;
    return m_stillTime.value_or(clock.now());
}

void ThemeArtworkItem::paint(QPainter* painter)
{
    const double time = frameTime();
    // frameTime() is const and cannot keep the time it returns, so the first still paint stores it
    // here for the later ones.
    if (!m_frames.subscribed() && !m_options.theme.live() && ArtworkTimeline::of(m_options).timeFlows && !m_stillTime)
        m_stillTime = time;
    if (m_cornerRadius > 0)
        painter->setClipPath(ArtworkPaths::continuousRoundedRect(QRectF(QPointF(), size()), m_cornerRadius));
    m_artwork.draw(*painter, size(), time, m_options);
}

void ThemeArtworkItem::setCornerRadius(double radius)
{
    // The radius is not one of the artwork options and has no bearing on the subscription, so a
    // plain repaint is enough.
    if (ItemProperty::assign(this, m_cornerRadius, ItemProperty::length(radius), &ThemeArtworkItem::cornerRadiusChanged))
        update();
}

void ThemeArtworkItem::itemChange(ItemChange change, const ItemChangeData& data)
{
    QQuickPaintedItem::itemChange(change, data);
    // wantsFrames() relies on the link to know whether the item is on screen, so the link has to
    // be told of item changes too.
    m_frames.itemChange(change, data);
}

bool ThemeArtworkItem::wantsFrames() const
{
    // Being off screen overrules everything else. On screen, a live design leaves the answer to
    // the renderer and gets no frames without one, while other designs follow their timeline.
    if (!m_frames.onScreen())
        return false;
    if (m_options.theme.live()) {
        const LiveArtworkRenderer* live = LiveArtworkRenderer::installed();
        return live && live->animates(m_options);
    }
    return ArtworkTimeline::of(m_options).animating;
}

void ThemeArtworkItem::refresh()
{
    // Goes before update(), since a changed subscription drops the kept still time that the next
    // paint would otherwise use.
    updateSubscription();
    // Drawn now with the live data as it is: a change of it is measured from here.
    if (m_options.theme.live())
        m_frames.stillLiveChanged({m_options});
    update();
}

void ThemeArtworkItem::liveDataChanged()
{
    if (!m_options.theme.live())
        return;
    // New data can start or stop a live animation, so the subscription is settled before
    // subscribed() is read below.
    updateSubscription();
    // An animating item draws the new data with its next frame anyway; a
    // still one only when what it shows changed.
    if (!m_frames.subscribed() && m_frames.stillLiveChanged({m_options}))
        update();
}

void ThemeArtworkItem::updateSubscription()
{
    m_frames.reportShown(m_options.theme.live(), [this] { return std::vector<ThemeArtworkOptions>{m_options}; });
    const LiveArtworkRenderer* live = m_options.theme.live() ? LiveArtworkRenderer::installed() : nullptr;
    // Designs that are not live run at the clock's standard interval and are not paced by data.
    // When setWanted() returns false the kept still time survives, so changing an option of a
    // still design redraws it at the same moment.
    if (!m_frames.setWanted(wantsFrames(), live && live->pacedByData(m_options),
                            live ? live->frameInterval(size(), m_options) : FrameClock::intervalMs))
        return;
    // A still drawing takes the time of its first frame from here on.
    m_stillTime.reset();
    emit animatingChanged();
}
