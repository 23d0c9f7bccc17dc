#pragma once

#include "OverlayHost.h"

#include "CompositionArtwork.h"

#include <QImage>
#include <QRegion>

#include <map>
#include <QByteArray>
#include <QPointer>
#include <QQuickWindow>
#include <QTimer>

#include <array>
#include <memory>
#include <vector>
#include <optional>
#include <utility>

class CompositionArtworkItem;
class DockViewFactory;
class LampCordControl;
class OverlayDesktop;
class QQmlEngine;

// The overlay's windows. Each display keeps one window per panel kind from
// render to render: a render changes their frames and contents instead of
// rebuilding them, so nothing flickers. A closed dock is only its notch's
// activation panel: the dock's own panel and views are made when the pointer
// reaches the notch, shown only while the dock is open or closing, and given
// back once it has stayed closed a while.
class OverlayWindows : public OverlayHost {
    Q_OBJECT
public:
    enum class Kind { Artwork, LampClick, LampCord, Dock, DockActivation };

    // Without a desktop the panels count as composited and nothing else covers them.
    explicit OverlayWindows(QQmlEngine& engine, OverlayDesktop* desktop = nullptr, QObject* parent = nullptr);
    ~OverlayWindows() override;

    void show(const OverlayPlan& plan) override;
    void closeAll() override;
    void orderOutAll() override;
    void setLampCordTakesPointer(const QString& displayID, bool takes) override;
    void setDockTakesPointer(const QString& displayID, bool takes) override;
    // Without views the dock's panels are left out.
    void setDockViews(DockViewFactory* views) { m_dockViews = views; }
    // How long a closed dock keeps its panel and views for a quick return.
    void setDockReleaseDelay(int ms) { m_dockRelease.setInterval(ms); }

    QQuickWindow* window(const QString& displayID, Kind kind) const;
    QQuickItem* content(const QString& displayID, Kind kind) const;
    CompositionArtworkItem* artwork(const QString& displayID) const;
    // The artwork's window and its further pieces, top to bottom.
    std::vector<QQuickWindow*> artworkWindows(const QString& displayID) const;
    int windowCount() const;

signals:
    // Closed docks gave their panels and views back.
    void dockPanelsReleased();

private:
    struct Panel {
        std::unique_ptr<QQuickWindow> window;
        QPointer<QObject> content;
        bool passThrough = true;
        // What a dock view draws itself (its outline and tooltips) and its
        // tooltips alone, as it said when last asked.
        std::optional<QRegion> viewDrawn;
        std::optional<QRegion> viewPopups;
    };
    static constexpr int kindCount = 5;
    struct DisplayPanels {
        // Outlives the lamp panels whose content refers to it.
        std::unique_ptr<LampCordControl> lampControl;
        std::array<Panel, kindCount> panels;
        // Where the pointer goes to a window by its rectangle, the artwork's
        // further windows, each showing a piece of its frame below the
        // artwork's own window; none otherwise.
        std::vector<Panel> pieces;
        // The last render's plan, for a dock panel made or shown later.
        std::optional<DisplayOverlayPlan> dockPlan;
        // The artwork's planned frame; its window covers only what it can draw there.
        QRect artworkFrame;
        // What the artwork drew when the panels were last cut, over its
        // planned frame, and the pixels of it that show and that are black.
        QImage drawn;
        QRegion opaque;
        QRegion black;
        // The motion layer's place then, and what the item itself drew
        // there (null: nothing), under each frame's moving pixels.
        QRect motionRect;
        QImage stillUnder;
        // The motion layer's tiles that repaint with the next frame, in
        // the planned frame's coordinates.
        QRegion motionRepainted;
        // The frame's mark after its new shapes, and the tiles it repaints
        // (window coordinates), until it is sent.
        std::optional<std::pair<quint32, QRegion>> afterShapes;
        // Whether a frame's shape uncovered pixels with no exposure made,
        // until that frame is sent; and whether frames are seen sent on this
        // thread, as that needs.
        bool unexposed = false;
        bool sentHere = false;
        // Its own scratch: a frame's cut must not disturb the artwork's.
        CompositionPainter cutPainter;
        // The frame the artwork's panel was last cut to; whether the live
        // data brought frames since, which may share a time; and whether
        // what it draws changed since in a way no frame tells.
        double cutTime = 0;
        bool advanced = false;
        bool recut = false;
        // What its live steps showed then, as the live renderer tells it.
        std::vector<QByteArray> stillStates;

        Panel& operator[](Kind kind) { return panels[size_t(kind)]; }
        const Panel& operator[](Kind kind) const { return panels[size_t(kind)]; }
    };

    // Makes the content of a new panel; null when it cannot be made.
    QQuickItem* makeContent(const QString& displayID, DisplayPanels& panels, Kind kind, QQuickItem* root);
    void setTakesPointer(const QString& displayID, Kind kind, bool takes);

    // Makes the window of a panel if it has none; false when its content
    // could not be made.
    bool ensure(const QString& displayID, DisplayPanels& panels, Kind kind);
    void place(Panel& panel, const QRectF& frame);
    // Fits the artwork's window, and its pieces where there are any, to what
    // its design can draw, the drawing kept where its frame puts it; true
    // when a window moved, changed size, came or went.
    bool placeArtwork(DisplayPanels& panels);
    void close(Panel& panel);
    // Without a compositor a panel shows black wherever it is transparent: it
    // is cut to what it draws (the artwork's black, above the artwork).
    // True when its shape changed. paintedNext: what the panel's next frame
    // repaints (window coordinates); a shape that uncovers nothing else is
    // set without exposures. A dock view is asked again what it draws
    // unless viewsKept: a moving artwork's frames reshape the panels above it
    // with what the views said when they or the panels last changed.
    bool updateMask(DisplayPanels& panels, Kind kind, const QRegion* paintedNext = nullptr, bool viewsKept = false);
    void updateMasks();
    // The part of the artwork's planned frame its window shows.
    static QRect shownPart(const DisplayPanels& panels);
    // Draws the artwork over area of what it drew, as its next paint shows it.
    static void redraw(DisplayPanels& panels, const QRect& area);
    // Lays the motion layer's picture, as its tiles show it, over area of
    // what the item itself drew under it.
    static void redrawMotion(DisplayPanels& panels, const QRect& area);
    // The pixels of area that show and that are black, as drawn now.
    static void reshape(DisplayPanels& panels, const QRect& area);
    static void reshaped(DisplayPanels& panels, const QRect& area, const QRegion& shown, const QRegion& black);
    // redrawMotion, then reshape, over area.
    static void redrawMotionAndReshape(DisplayPanels& panels, const QRect& area);
    // Before a frame of the artwork's panel is drawn and sent: what the
    // artwork drew is brought up to that frame and, without a compositor,
    // the panels are cut to it, so none shows a frame beyond its shape or
    // black where the frame draws nothing. Returns, when only the moving
    // part changed, what of it the frame repaints (window coordinates).
    QRegion cutFrame(const QString& displayID);
    // A frame of the artwork's moving part is laid over what lies under it
    // (and without a compositor, cut to) and sent to the display at once,
    // not drawn again through the window's scene graph, which costs a frame
    // as much again (a third of a music style's). The window still draws it
    // where the desktop cannot take it.
    void sendFrame(const QString& displayID);
    // Whether the artwork's frames go to its panel past the window's scene graph.
    bool sendsFrames(const DisplayPanels& panels) const;
    // Whether the panels keep what the artwork drew: to cut them to it, or
    // to send its frames from.
    bool keepsDrawn(const DisplayPanels& panels) const;
    // Live data changed what a still artwork draws: its panels are cut again.
    void liveDataChanged();
    // Shows the dock's panel while its dock is open or closing, making it first.
    Q_SLOT void syncDockPanels();
    // A frame drawn but not sent (a grab) after a shape set without
    // exposures: its moving part is sent with the next.
    void repaintUnsent();
    // The end of a frame of the artwork's panel, sent or not.
    void frameEnded(const QString& displayID);
    // Closes the panels of docks that stayed closed, the pointer away.
    void releaseRestingDocks();
    // Stacks every shown panel in the order of the kinds, above other windows.
    void restack();

    QQmlEngine& m_engine;
    std::unique_ptr<OverlayDesktop> m_ownDesktop;
    OverlayDesktop* m_desktop;
    DockViewFactory* m_dockViews = nullptr;
    std::map<QString, DisplayPanels> m_displays;
    bool m_warnedUncomposited = false;
    // A render, or a compositor coming or going, places the artwork itself
    // once its composition is set.
    bool m_rendering = false;
    bool m_unsentCheck = false;
    QTimer m_dockRelease;
};
