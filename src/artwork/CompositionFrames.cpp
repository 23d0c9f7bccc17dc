#include "CompositionFrames.h"

#include "ArtworkPaths.h"
#include "CompositionServices.h"
#include "LiveArtworkRenderer.h"

#include <QRegion>

#include <algorithm>
#include <cmath>
#include <utility>

namespace {
// Past this many pixels, no glow reaches.
constexpr int glowMargin = 24;
} // namespace

CompositionFrames::CompositionFrames(QQuickItem& item)
    : m_link(item, [this] { updateSubscription(); }, [this] { frame(); })
{
    follow();
}

CompositionFrames::CompositionFrames()
    : m_link(static_cast<QObject&>(*this), [this] { updateSubscription(); }, [this] { frame(); })
{
    follow();
}

void CompositionFrames::follow()
{
    if (CompositionServices* services = CompositionServices::installed())
        connect(services, &CompositionServices::changed, this, &CompositionFrames::evaluate);
    if (LiveArtworkRenderer* live = LiveArtworkRenderer::installed())
        connect(live, &LiveArtworkRenderer::changed, this, &CompositionFrames::liveDataChanged);
    evaluate();
}

CompositionFrames::~CompositionFrames() = default;

void CompositionFrames::setComposition(const CompositionArtwork& composition)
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

void CompositionFrames::setSize(QSizeF size)
{
    if (m_size == size)
        return;
    m_size = size;
    updateMotion();
}

void CompositionFrames::setViewScale(double scale)
{
    if (m_viewScale == scale)
        return;
    m_viewScale = scale;
    updateMotion();
    repaint();
}

void CompositionFrames::setCornerRadius(double radius)
{
    if (m_cornerRadius == radius)
        return;
    m_cornerRadius = radius;
    repaint();
}

void CompositionFrames::setDevicePixelRatio(double ratio)
{
    m_ratio = ratio > 0 ? ratio : 1;
}

bool CompositionFrames::setFrameClock(FrameClock* clock)
{
    if (!m_link.setClock(clock))
        return false;
    m_stillTime.reset();
    updateSubscription();
    repaint();
    return true;
}

void CompositionFrames::itemChange(QQuickItem::ItemChange change, const QQuickItem::ItemChangeData& data)
{
    m_link.itemChange(change, data);
}

bool CompositionFrames::showsLive() const
{
    return std::any_of(m_steps.cbegin(), m_steps.cend(), [](const CompositionStep& s) {
        return s.group != CompositionStep::Group::Hardware && s.options.theme.live();
    });
}

template <typename Where>
std::vector<ThemeArtworkOptions> CompositionFrames::liveDesignsWhere(Where&& where) const
{
    std::vector<ThemeArtworkOptions> designs;
    for (size_t i = 0; i < m_steps.size(); ++i) {
        const CompositionStep& s = m_steps[i];
        if (s.group != CompositionStep::Group::Hardware && s.options.theme.live() && where(i))
            designs.push_back(s.options);
    }
    return designs;
}

std::vector<ThemeArtworkOptions> CompositionFrames::stillLiveDesigns() const
{
    return liveDesignsWhere([this](size_t i) { return !(i < m_skipUnder.size() && m_skipUnder[i] && m_skipAround[i]); });
}

std::vector<ThemeArtworkOptions> CompositionFrames::movingLiveDesigns() const
{
    // Every step from the first moving one up is drawn in the picture.
    return liveDesignsWhere([this](size_t i) { return i < m_skipOver.size() && !m_skipOver[i]; });
}

void CompositionFrames::liveDataChanged()
{
    if (!showsLive())
        return;
    updateSubscription();
    // The moving steps draw new data with the next frame, all of it: it may
    // change what they show beyond what the frame time moves. Data they do
    // not read (the clock's second, the machine's figures under a comet)
    // leaves that frame to where the motion went. The still ones are drawn
    // again only when what they show changed.
    if (m_link.subscribed() && !m_motionRect.isEmpty() && m_link.movingLiveChanged(movingLiveDesigns()))
        m_stale = pictureBounds();
    if (m_link.subscribed() && (m_motionRect.isEmpty() || stillLiveDesigns().empty()))
        return;
    if (m_link.stillLiveChanged(stillLiveDesigns()))
        emit stillChanged();
}

void CompositionFrames::evaluate()
{
    const QList<Theme> rendered =
        m_composition.renderedLayers(CompositionServices::installed(), QDateTime::currentDateTimeUtc());
    m_steps = CompositionPainter::steps(m_composition, rendered);
    updateSubscription();
    // Drawn now with the live data as it is: a change of it is measured from here.
    m_link.stillLiveChanged(stillLiveDesigns());
    repaint();
    emit stepsChanged();
}

void CompositionFrames::repaint()
{
    emit stillChanged();
    m_stale = pictureBounds();
    invalidate(QRect());
    m_motionTime = m_link.tickTime();
}

void CompositionFrames::invalidate(const QRect& area)
{
    m_stale |= area.intersected(pictureBounds());
    if (!m_stale.isEmpty())
        emit motionChanged(m_stale);
}

void CompositionFrames::frame()
{
    if (m_motionRect.isEmpty()) {
        emit stillChanged();
        return;
    }
    const double time = m_link.tickTime();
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
    // Drawn at the tick, not as the view shows it: every display's view
    // draws its frame on the same tick before any sends one, so the frames
    // reach the display server back to back and a compositor repaints the
    // screens once for them rather than once a view.
    m_stale |= changed.intersected(pictureBounds());
    if (m_stale.isEmpty())
        return;
    const QRect area = m_stale;
    (void)motionFrame();
    emit motionChanged(area);
}

double CompositionFrames::frameTime() const
{
    return m_link.subscribed() ? m_link.tickTime() : m_link.clock().now();
}

QSizeF CompositionFrames::prepare(QPainter& painter) const
{
    if (m_cornerRadius > 0)
        painter.setClipPath(ArtworkPaths::continuousRoundedRect(QRectF(QPointF(), m_size), m_cornerRadius),
                            painter.hasClipping() ? Qt::IntersectClip : Qt::ReplaceClip);
    painter.setTransform(viewTransform(), true);
    return layoutSize();
}

QSizeF CompositionFrames::layoutSize() const
{
    return m_viewScale != 1 ? m_size / m_viewScale : m_size;
}

// The layout drawn at the view scale about the view's top centre.
QTransform CompositionFrames::viewTransform() const
{
    QTransform view;
    if (m_viewScale != 1) {
        view.translate(m_size.width() / 2, 0);
        view.scale(m_viewScale, m_viewScale);
        view.translate(-layoutSize().width() / 2, 0);
    }
    return view;
}

void CompositionFrames::paintStill(QPainter& painter)
{
    const double time = frameTime();
    if (!m_stillTime)
        m_stillTime = time;
    paintStill(painter, m_painter, time, *m_stillTime);
}

void CompositionFrames::drawFrame(QPainter& painter, CompositionPainter& composition) const
{
    const double time = frameTime();
    const QSizeF layout = prepare(painter);
    composition.draw(painter, layout, time, m_composition, m_steps, m_stillTime.value_or(time));
}

void CompositionFrames::drawStill(QPainter& painter, CompositionPainter& composition) const
{
    const double time = frameTime();
    paintStill(painter, composition, time, m_stillTime.value_or(time));
}

void CompositionFrames::paintStill(QPainter& painter, CompositionPainter& composition, double time,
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
    painter.setClipRegion(QRegion(QRectF(QPointF(), m_size).toAlignedRect()) - QRegion(m_motionRect),
                          painter.hasClipping() ? Qt::IntersectClip : Qt::ReplaceClip);
    layout = prepare(painter);
    composition.draw(painter, layout, time, m_composition, m_steps, stillTime, m_skipAround);
}

void CompositionFrames::paintMotion(QPainter& painter)
{
    if (m_motionRect.isEmpty())
        return;
    const QSizeF layout = prepare(painter);
    m_motionPainter.draw(painter, layout, m_link.tickTime(), m_composition, m_steps, m_stillTime, m_skipOver);
}

const QImage& CompositionFrames::motionFrame()
{
    const QSize pixels = (QSizeF(m_motionRect.size()) * m_ratio).toSize();
    if (m_picture.size() != pixels || m_picture.devicePixelRatio() != m_ratio) {
        m_picture = QImage(pixels, QImage::Format_ARGB32_Premultiplied);
        m_picture.setDevicePixelRatio(m_ratio);
        m_stale = pictureBounds();
    }
    if (m_stale.isEmpty() || m_picture.isNull()) {
        m_stale = QRect();
        return m_picture;
    }
    const QRect bounds = pictureBounds();
    // A glow blurs what lies around the part drawn again: that part is drawn
    // with a margin on its own, and only the part itself is copied.
    const QRect drawn =
        m_stale == bounds ? m_stale : m_stale.adjusted(-glowMargin, -glowMargin, glowMargin, glowMargin).intersected(bounds);
    QImage* target = &m_picture;
    if (drawn != m_stale) {
        const QSize needed = (QSizeF(drawn.size()) * m_ratio).toSize();
        if (m_part.width() < needed.width() || m_part.height() < needed.height())
            m_part = QImage(needed.expandedTo(m_part.size()), QImage::Format_ARGB32_Premultiplied);
        m_part.setDevicePixelRatio(m_ratio);
        target = m_part.isNull() ? &m_picture : &m_part;
    }
    const QPoint origin = target == &m_picture ? QPoint() : drawn.topLeft();
    // A frame that follows the live data draws the whole picture: cleared at
    // once rather than through the painter's clip and composition.
    const bool whole = target == &m_picture && m_stale == bounds;
    if (whole)
        m_picture.fill(Qt::transparent);
    {
        QPainter painter(target);
        painter.setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform);
        const QRect area = (target == &m_picture ? m_stale : drawn).translated(-origin);
        if (!whole) {
            painter.setClipRect(area);
            painter.setCompositionMode(QPainter::CompositionMode_Source);
            painter.fillRect(area, Qt::transparent);
            painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
        }
        painter.translate(-m_motionRect.topLeft() - origin);
        paintMotion(painter);
    }
    if (target != &m_picture) {
        QPainter painter(&m_picture);
        painter.setCompositionMode(QPainter::CompositionMode_Source);
        painter.drawImage(QRectF(m_stale), m_part,
                          QRectF(QPointF(m_stale.topLeft() - origin) * m_ratio, QSizeF(m_stale.size()) * m_ratio));
    }
    m_stale = QRect();
    return m_picture;
}

void CompositionFrames::updateMotion()
{
    // Called whenever the steps, the scale, the size or the clock change.
    QRectF moving;
    size_t first = m_steps.size();
    std::vector<bool> animated(m_steps.size(), false);
    const QSizeF layout = layoutSize();
    if (m_link.subscribed()) {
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
        rect = viewTransform().mapRect(moving).toAlignedRect().intersected(QRectF(QPointF(), m_size).toAlignedRect());
    std::vector<bool> under(m_steps.size()), around(m_steps.size()), over(m_steps.size());
    if (!rect.isEmpty()) {
        for (size_t i = 0; i < m_steps.size(); ++i) {
            under[i] = i >= first;
            around[i] = i < first || animated[i];
            over[i] = i < first;
        }
    }
    if (rect == m_motionRect && under == m_skipUnder && around == m_skipAround && over == m_skipOver &&
        m_motionPaced == m_link.paced())
        return;
    m_motionRect = rect;
    m_motionPaced = m_link.paced();
    m_skipUnder = std::move(under);
    m_skipAround = std::move(around);
    m_skipOver = std::move(over);
    // Drawn whole at the frame time.
    m_stale = pictureBounds();
    m_motionTime = m_link.tickTime();
    emit motionRectChanged();
    invalidate(QRect());
    emit stillChanged();
}

void CompositionFrames::updateSubscription()
{
    m_link.reportShown(showsLive(), [this] { return liveDesignsWhere([](size_t) { return true; }); });
    const bool changed = m_link.setWanted(m_link.onScreen() && CompositionPainter::animates(m_steps),
                                          CompositionPainter::pacedByData(m_steps),
                                          CompositionPainter::frameInterval(layoutSize(), m_steps));
    updateMotion();
    if (changed)
        emit animatingChanged();
}
