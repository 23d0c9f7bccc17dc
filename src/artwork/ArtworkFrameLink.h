#pragma once

#include "FrameClock.h"
#include "LiveArtworkRenderer.h"
#include "ThemeArtworkOptions.h"

#include <QByteArray>
#include <QMetaObject>
#include <QPointer>
#include <QQuickItem>

#include <functional>
#include <vector>

class QQuickWindow;

// What an artwork view shares with the rest of the program: whether it is
// on screen, its frames from the shared frame clock while it wants them, and
// what it reports to the live renderer. The view owns one and tells it of
// changes to where it shows.
class ArtworkFrameLink {
public:
    // An item, on screen while it and its window are visible, tells of scene
    // and visibility changes through itemChange(). changed: on screen or not
    // may have changed; the view decides again whether it wants frames. Every
    // tick runs tick, by default a repaint of the whole item.
    ArtworkFrameLink(QQuickItem& item, std::function<void()> changed, std::function<void()> tick = {});
    // A view of another kind, on screen while setShown() says so.
    ArtworkFrameLink(QObject& view, std::function<void()> changed, std::function<void()> tick);
    ~ArtworkFrameLink();
    ArtworkFrameLink(const ArtworkFrameLink&) = delete;
    ArtworkFrameLink& operator=(const ArtworkFrameLink&) = delete;

    // From the item's itemChange().
    void itemChange(QQuickItem::ItemChange change, const QQuickItem::ItemChangeData& data);
    bool onScreen() const;
    void setShown(bool shown);

    FrameClock& clock() const { return *m_clock; }
    // Null restores the shared clock. A new clock drops the subscription;
    // the item then decides again.
    bool setClock(FrameClock* clock);
    // Whether the item gets frames, from the clock or from the live data.
    bool subscribed() const { return m_subscribed != nullptr || m_pacer != nullptr; }
    // Whether its frames come with the live data rather than the clock.
    bool paced() const { return m_pacer != nullptr; }
    // The time of the last tick while subscribed.
    double tickTime() const { return m_tickTime; }
    // Subscribes or unsubscribes; true when wanting frames changed. paced:
    // what the item animates changes only when the live renderer has new
    // data, so its frames follow the renderer's framesAdvanced() and the
    // clock is not woken for them. interval: the time in ms between the
    // frames its motion needs; a clock ticking more often for another item
    // gives it only the ticks that many ms apart.
    bool setWanted(bool wanted, bool paced = false, int interval = FrameClock::intervalMs);
    int interval() const { return m_interval; }

    // Tells the live renderer which live designs the item shows; designs is
    // asked only while it shows some on screen.
    void reportShown(bool showsLive, const std::function<std::vector<ThemeArtworkOptions>()>& designs);

    // Whether a change of the live data alters what the still live designs
    // drawn by the item show, since the last time this said so; remembers
    // what they show now.
    bool stillLiveChanged(const std::vector<ThemeArtworkOptions>& designs);
    // The same for the moving live designs, apart from their frame time.
    bool movingLiveChanged(const std::vector<ThemeArtworkOptions>& designs);

private:
    void watchWindow(QQuickWindow* window);
    void unsubscribe();
    void frame(double time);

    QObject& m_view;
    QQuickItem* m_item = nullptr;
    bool m_shown = false;
    std::function<void()> m_changed;
    std::function<void()> m_tick;
    FrameClock* m_clock;
    QPointer<FrameClock> m_subscribed;
    QPointer<LiveArtworkRenderer> m_pacer;  // while its frames follow the live data
    QMetaObject::Connection m_pacing;
    QPointer<QQuickWindow> m_window;
    QMetaObject::Connection m_windowConnection;
    double m_tickTime = 0;
    int m_interval = FrameClock::intervalMs;
    bool m_reportedShown = false;
    std::vector<QByteArray> m_stillStates;
    std::vector<QByteArray> m_movingStates;
};
