#pragma once

#include "MemoryRelease.h"
#include "OverlayHost.h"

#include <QPointer>
#include <QQuickWindow>
#include <QRegion>

#include <array>
#include <map>
#include <memory>
#include <optional>

class ArtworkPanel;
class Clock;
class ClockTimer;
class DockViewFactory;
class FrameClock;
class LampCordControl;
class OverlayDesktop;
class QQmlEngine;

// The overlay's windows. Each display keeps its panels from render to
// render: a render changes their frames and contents instead of rebuilding
// them, so nothing flickers. The artwork is a picture the desktop shows; the
// lamp's and the dock's panels are windows of views. A closed dock is only
// its notch's activation panel: the dock's own panel and views are made when
// the pointer reaches the notch, shown only while the dock is open or
// closing, and given back once it has stayed closed a while.
class OverlayWindows : public OverlayHost {
    Q_OBJECT
public:
    // Without a desktop the panels lie on a composited one that asks nothing
    // of them; without frames the artwork moves on the shared frame clock.
    OverlayWindows(QQmlEngine& engine, Clock& clock, OverlayDesktop* desktop = nullptr, FrameClock* frames = nullptr,
                   QObject* parent = nullptr);
    ~OverlayWindows() override;

    void show(const OverlayPlan& plan) override;
    void closeAll() override;
    void orderOutAll() override;
    void setLampCordTakesPointer(const QString& displayID, bool takes) override;
    void setDockTakesPointer(const QString& displayID, bool takes) override;
    // Without views the dock's panels are left out.
    void setDockViews(DockViewFactory* views) { m_dockViews = views; }

private:
    // The panels of views, in the order they stack above the artwork.
    enum class Kind { LampClick, LampCord, Dock, DockActivation };
    struct Panel {
        std::unique_ptr<QQuickWindow> window;
        QPointer<QObject> content;
        bool passThrough = true;
        // What a dock view draws itself (its outline and tooltips) and its
        // tooltips alone, as it said when last asked.
        std::optional<QRegion> viewDrawn;
        std::optional<QRegion> viewPopups;
    };
    static constexpr int kindCount = 4;
    struct DisplayPanels {
        // Outlives the lamp panels whose content refers to it.
        std::unique_ptr<LampCordControl> lampControl;
        std::unique_ptr<ArtworkPanel> artwork;
        std::array<Panel, kindCount> panels;
        // The last render's plan, for a dock panel made or shown later.
        std::optional<DisplayOverlayPlan> dockPlan;
        // The dock's panel has shown a frame since it was last shown.
        bool dockOnScreen = false;

        Panel& operator[](Kind kind) { return panels[size_t(kind)]; }
        const Panel& operator[](Kind kind) const { return panels[size_t(kind)]; }
    };

    // Makes the content of a new panel; null when it cannot be made.
    QQuickItem* makeContent(const QString& displayID, DisplayPanels& panels, Kind kind, QQuickItem* root);
    void setTakesPointer(const QString& displayID, Kind kind, bool takes);
    // Makes the window of a panel if it has none; false when its content
    // could not be made.
    bool ensure(const QString& displayID, DisplayPanels& panels, Kind kind);
    // Makes the display's artwork panel if it has none.
    ArtworkPanel& ensureArtwork(DisplayPanels& panels);
    void place(Panel& panel, const QRectF& frame);
    void close(Panel& panel);
    // Without a compositor a panel shows black wherever it is transparent: it
    // is cut to what it draws, and those above the artwork keep its black.
    // A dock view is asked again what it draws unless viewsKept: a moving
    // artwork's frames reshape the panels above it with what the views said
    // when they or the panels last changed.
    void updateMask(DisplayPanels& panels, Kind kind, bool viewsKept = false);
    void updateMasks();
    // The artwork's black changed inside area (global): the panels over it cut again.
    void artworkBlackChanged(const QRect& area);
    // Shows the dock's panel while its dock is open or closing, making it first.
    Q_SLOT void syncDockPanels();
    // Closes the panels of docks that stayed closed, the pointer away.
    void releaseRestingDocks();
    // Stacks every shown panel, the artwork lowest, above other windows.
    void restack();
    // The shown dock panel that takes a drag at a global point, if any.
    QWindow* dropPanelAt(QPoint global) const;
    // Where the desktop relays other programs' drags, the relay covers the
    // shown dock panels of every display.
    void coverDropPanels();

    QQmlEngine& m_engine;
    std::unique_ptr<OverlayDesktop> m_ownDesktop;
    OverlayDesktop* m_desktop;
    FrameClock* m_frames;
    DockViewFactory* m_dockViews = nullptr;
    std::map<QString, DisplayPanels> m_displays;
    bool m_warnedUncomposited = false;
    std::unique_ptr<ClockTimer> m_dockRelease;
    // Declared last: a closed dock still being taken apart goes first.
    WindowTeardown m_teardown;
};
