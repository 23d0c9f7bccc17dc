/*
 * Feeds an artwork view its frames, either from a FrameClock or from the live renderer's
 * framesAdvanced(), and tracks whether the view is on screen. Visibility changes run the changed
 * callback, from which the view is expected to call setWanted() again. Each frame that is let
 * through records its time and then runs the tick callback. At most one of the two sources is
 * connected at a time, and without an installed renderer the clock is used.
 */
#include "ArtworkFrameLink.h"

#include "FrameClock.h"
#include "LiveArtworkRenderer.h"

#include <QQuickWindow>

#include <algorithm>

// The cast selects the QObject constructor, which does the shared setup. Nothing here runs the
// changed callback, so the view makes its first decision itself.
ArtworkFrameLink::ArtworkFrameLink(QQuickItem& item, std::function<void()> changed, std::function<void()> tick)
    : ArtworkFrameLink(static_cast<QObject&>(item), std::move(changed),
                       tick ? std::move(tick) : std::function<void()>([&item] { item.update(); }))
{
    // A set item makes onScreen() ask the item and its window and ignore setShown().
    m_item = &item;
    // An item built with a parent joined its window before its itemChange
    // could hear of it.
    watchWindow(item.window());
}

ArtworkFrameLink::ArtworkFrameLink(QObject& view, std::function<void()> changed, std::function<void()> tick)
    : m_view(view)
    , m_changed(std::move(changed))
    , m_tick(std::move(tick))
    // Resolved here, on the GUI thread: paint() may run on the render thread,
    // and a clock first made there would own a timer that never starts.
    , m_clock(&FrameClock::shared())
{
}

ArtworkFrameLink::~ArtworkFrameLink()
{
    // The connected lambdas capture this, while their context is the view, which can outlive the
    // link; they must go before the link does.
    QObject::disconnect(m_windowConnection);
    unsubscribe();
    if (m_reportedShown) {
        if (LiveArtworkRenderer* live = LiveArtworkRenderer::installed())
            live->setShown(&m_view, {});
    }
}

void ArtworkFrameLink::itemChange(QQuickItem::ItemChange change, const QQuickItem::ItemChangeData& data)
{
    if (change == QQuickItem::ItemSceneChange) {
        // The new window is stored first, so that onScreen() is already right inside the callback.
        watchWindow(data.window);
        m_changed();
    } else if (change == QQuickItem::ItemVisibleHasChanged) {
        m_changed();
    }
}

bool ArtworkFrameLink::onScreen() const
{
    if (!m_item)
        return m_shown;
    return m_item->isVisible() && m_window && m_window->isVisible();
}

void ArtworkFrameLink::setShown(bool shown)
{
    if (m_shown == shown)
        return;
    m_shown = shown;
    m_changed();
}

// Runs no callback itself. The window is held weakly, so once it is destroyed onScreen() is false.
void ArtworkFrameLink::watchWindow(QQuickWindow* window)
{
    if (m_window == window)
        return;
    QObject::disconnect(m_windowConnection);
    m_window = window;
    if (m_window)
        m_windowConnection = QObject::connect(m_window, &QWindow::visibleChanged, &m_view, [this] { m_changed(); });
}

// On true the view gets no frames until it calls setWanted() again, even if it was paced by live
// data. The clock is not owned and must outlive its use here.
bool ArtworkFrameLink::setClock(FrameClock* clock)
{
    if (!clock)
        clock = &FrameClock::shared();
    if (m_clock == clock)
        return false;
    unsubscribe();
    m_clock = clock;
    return true;
}

bool ArtworkFrameLink::setWanted(bool wanted, bool paced, int interval)
{
    LiveArtworkRenderer* live = LiveArtworkRenderer::installed();
    paced = wanted && paced && live;
    interval = std::max(interval, int(FrameClock::intervalMs));
    const bool was = subscribed();
    // Neither wanting frames nor their source changes.
    if (wanted == was && paced == this->paced()) {
        // Still on the clock, at another pace: it keeps its frame time.
        if (m_subscribed && interval != m_interval) {
            m_interval = interval;
            m_subscribed->subscribe(&m_view, m_interval);
        }
        return false;
    }
    m_interval = interval;
    // Drops the old source first, so a switch between clock and live data never delivers frames
    // from both.
    unsubscribe();
    if (!wanted)
        return true;
    // Elapsed time counts from now, so a slow view also waits out its interval before the first
    // tick.
    m_tickTime = m_clock->now();
    if (paced) {
        m_pacer = live;
        m_pacing = QObject::connect(live, &LiveArtworkRenderer::framesAdvanced, &m_view,
                                    [this] { frame(m_clock->now()); });
    } else {
        m_subscribed = m_clock;
        QObject::connect(m_clock, &FrameClock::tick, &m_view, [this](double time) { frame(time); });
        m_clock->subscribe(&m_view, m_interval);
    }
    // Merely switching the source returns false, since frames were wanted before as well.
    return !was;
}

void ArtworkFrameLink::frame(double time)
{
    // Ticks come as often as the clock's most demanding subscriber wants;
    // this one skips those closer than its own interval, to half a tick.
    if (m_subscribed && m_interval > m_subscribed->interval()) {
        // Times are in seconds, intervals in ms. With an interval of 100 and a clock at 30 the
        // limit is 0.085 s: ticks after 0.03 and 0.06 are skipped, the one after 0.09 runs. A
        // negative difference, from a clock that went back, lets the tick through.
        const double elapsed = time - m_tickTime;
        if (elapsed >= 0 && elapsed < (m_interval - m_subscribed->interval() / 2.0) / 1000)
            return;
    }
    m_tickTime = time;
    m_tick();
}

void ArtworkFrameLink::unsubscribe()
{
    QObject::disconnect(m_pacing);
    m_pacer = nullptr;
    if (!m_subscribed)
        return;
    // Cuts every connection from this clock to the view, including any made elsewhere.
    QObject::disconnect(m_subscribed, nullptr, &m_view, nullptr);
    m_subscribed->unsubscribe(&m_view);
    m_subscribed = nullptr;
}

void ArtworkFrameLink::reportShown(bool showsLive, const std::function<std::vector<ThemeArtworkOptions>()>& designs)
{
    LiveArtworkRenderer* live = LiveArtworkRenderer::installed();
    const bool shown = live && showsLive && onScreen();
    // Nothing to show and nothing to withdraw. While shown, each call reports again, so a changed
    // set of designs gets through.
    if (!shown && !m_reportedShown)
        return;
    m_reportedShown = shown;
    if (live)
        live->setShown(&m_view, shown ? designs() : std::vector<ThemeArtworkOptions>{});
}

bool ArtworkFrameLink::stillLiveChanged(const std::vector<ThemeArtworkOptions>& designs)
{
    return LiveArtworkRenderer::stillStatesChanged(designs, m_stillStates);
}

// Keeps its states apart from the still ones, so asking one question does not use up the other's
// change.
bool ArtworkFrameLink::movingLiveChanged(const std::vector<ThemeArtworkOptions>& designs)
{
    return LiveArtworkRenderer::movingStatesChanged(designs, m_movingStates);
}
