#include "CompositionArtworkItem.h"

#include "CompositionServices.h"
#include "LiveArtworkRenderer.h"

#include <algorithm>

CompositionArtworkItem::CompositionArtworkItem(QQuickItem* parent)
    : QQuickPaintedItem(parent)
    // Resolved on the GUI thread: see ThemeArtworkItem.
    , m_frameClock(&FrameClock::shared())
{
    setAntialiasing(true);
    setOpaquePainting(false);
    setAcceptedMouseButtons(Qt::NoButton);
    setAcceptHoverEvents(false);
    if (CompositionServices* services = CompositionServices::installed())
        connect(services, &CompositionServices::changed, this, &CompositionArtworkItem::evaluate);
    if (LiveArtworkRenderer* live = LiveArtworkRenderer::installed())
        connect(live, &LiveArtworkRenderer::changed, this, &CompositionArtworkItem::liveDataChanged);
    watchWindow(window());
    evaluate();
}

CompositionArtworkItem::~CompositionArtworkItem()
{
    if (m_subscribedClock)
        m_subscribedClock->unsubscribe(this);
    if (m_reportedShown) {
        if (LiveArtworkRenderer* live = LiveArtworkRenderer::installed())
            live->setShown(this, {});
    }
}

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
    if (!m_subscribedClock)
        update();
}

void CompositionArtworkItem::reportShown()
{
    LiveArtworkRenderer* live = LiveArtworkRenderer::installed();
    const bool shown = live && showsLive() && isVisible() && m_window && m_window->isVisible();
    if (!shown && !m_reportedShown)
        return;
    m_reportedShown = shown;
    if (!live)
        return;
    std::vector<ThemeArtworkOptions> designs;
    if (shown) {
        for (const CompositionStep& s : m_steps) {
            if (s.group != CompositionStep::Group::Hardware && s.options.theme.live())
                designs.push_back(s.options);
        }
    }
    live->setShown(this, designs);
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

void CompositionArtworkItem::setFrameClock(FrameClock* clock)
{
    if (!clock)
        clock = &FrameClock::shared();
    if (m_frameClock == clock)
        return;
    if (m_subscribedClock) {
        disconnect(m_subscribedClock, nullptr, this, nullptr);
        m_subscribedClock->unsubscribe(this);
        m_subscribedClock = nullptr;
    }
    m_frameClock = clock;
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
    const double time = m_subscribedClock ? m_tickTime : m_frameClock->now();
    if (!m_stillTime)
        m_stillTime = time;
    m_painter.draw(*painter, size(), time, m_composition, m_steps, m_stillTime);
}

void CompositionArtworkItem::itemChange(ItemChange change, const ItemChangeData& data)
{
    QQuickPaintedItem::itemChange(change, data);
    if (change == ItemSceneChange) {
        watchWindow(data.window);
        updateSubscription();
    } else if (change == ItemVisibleHasChanged) {
        updateSubscription();
    }
}

void CompositionArtworkItem::watchWindow(QQuickWindow* window)
{
    if (m_window == window)
        return;
    if (m_window)
        disconnect(m_window, &QWindow::visibleChanged, this, &CompositionArtworkItem::updateSubscription);
    m_window = window;
    if (m_window)
        connect(m_window, &QWindow::visibleChanged, this, &CompositionArtworkItem::updateSubscription);
}

void CompositionArtworkItem::updateSubscription()
{
    reportShown();
    const bool wanted = isVisible() && m_window && m_window->isVisible() && CompositionPainter::animates(m_steps);
    if (wanted == (m_subscribedClock != nullptr))
        return;
    if (wanted) {
        FrameClock& clock = *m_frameClock;
        m_subscribedClock = &clock;
        m_tickTime = clock.now();
        connect(&clock, &FrameClock::tick, this, [this](double time) {
            m_tickTime = time;
            update();
        });
        clock.subscribe(this);
    } else {
        disconnect(m_subscribedClock, nullptr, this, nullptr);
        m_subscribedClock->unsubscribe(this);
        m_subscribedClock = nullptr;
    }
    emit animatingChanged();
}
