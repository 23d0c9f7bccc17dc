#pragma once

#include "DragRelay.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QRegion>
#include <QWindow>

#include <memory>
#include <vector>

// The desktop the overlay's panels sit on. The panels are not managed by the
// window manager (a manager's frame would take the clicks their empty input
// shape lets through), so nothing else keeps them above other windows: this
// raises them again whenever a managed window maps or moves in the stack. It
// also says whether a compositing manager draws translucent windows, and
// when that changes.
class OverlayDesktop : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    ~OverlayDesktop() override = default;

    // The X11 desktop when Qt draws on one; otherwise one that never changes
    // (composited, nothing to keep above).
    static std::unique_ptr<OverlayDesktop> create(QObject* parent = nullptr);

    // Without a compositing manager a transparent pixel shows black, so
    // panels are cut to the shape of what they draw. A manager that has just
    // started counts only once it draws the panels itself: until then the X
    // server still shows them, black wherever they are not cut.
    bool composited() const { return m_compositorRuns && m_drawsPanels; }

    // The windows that show a picture `width` wide that draws only inside
    // reach, top to bottom, each centred on the picture's middle like the
    // notch: together they hold every pixel of reach. XWayland's compositors
    // give the pointer to a window anywhere in its rectangle, whatever its
    // input shape: there the undrawn corners of one rectangle around a cone
    // would take the clicks meant for the windows beneath, and a stack of
    // narrower ones holds as little else as a window's own cost allows.
    // Nothing to reach still gives one pixel's window.
    std::vector<QRect> windowsFor(const QRegion& reach, int width) const;
    // The panels to keep above every managed window, lowest first. Raises
    // them in that order at once and after every later restack.
    void keepAbove(const QList<QWindow*>& bottomToTop);
    QList<QWindow*> keptAbove() const;
    int raises() const { return m_raises; }
    // Sends what the panels were asked to do to the display server now, not
    // when the event loop next turns (which it may not do again at quit).
    virtual void flush() {}
    // The pointer is heard only over the panels, not over other programs'
    // windows: a panel that waits for the pointer to come near never hears it.
    bool pointerHeardOnlyOverPanels() const { return m_pointerOnlyOverPanels; }
    // A frame gives a pass-through panel the pointer back unless its input
    // shape is renewed before it (OverlayWindow::renewPassThrough).
    bool passThroughRenewedBeforeFrames() const { return m_renewsPassThrough; }
    // The notch's panel gives way while the dock is open: the desktop may
    // stack the two its own way, tell the dock's panel the pointer left into
    // the notch's, and neither hears it leave when it goes off in one jump.
    bool openDockAloneOverNotch() const { return m_dockAloneOverNotch; }
    // Where the desktop tells the panels nothing of another program's drag,
    // the relay that carries it to them; null where they hear it themselves.
    DragRelay* dragRelay() const { return m_dragRelay.get(); }

signals:
    void compositingChanged(bool composited);

protected:
    // A compositing manager took the screen or left it; one that leaves
    // draws nothing more.
    void setCompositorRuns(bool runs);
    // The compositing manager took the panels to draw them itself.
    void setDrawsPanels(bool draws);
    bool compositorRuns() const { return m_compositorRuns; }
    // Raises the panels once, on the next turn of the event loop, however
    // many restacks arrive before it.
    void scheduleRaise();
    bool isPanel(WId id) const;
    // Puts one panel above every other window; here only counted.
    virtual void raiseWindow(QWindow*) {}

    bool m_routesByRectangle = false;
    bool m_pointerOnlyOverPanels = false;
    bool m_renewsPassThrough = false;
    bool m_dockAloneOverNotch = false;
    std::unique_ptr<DragRelay> m_dragRelay;

private:
    void raise();

    void switchCompositing(bool wasComposited);

    QList<QPointer<QWindow>> m_panels;
    bool m_compositorRuns = true;
    bool m_drawsPanels = true;
    bool m_raisePending = false;
    int m_raises = 0;
};

// A desktop that changes only when a test says so.
class MemoryOverlayDesktop : public OverlayDesktop {
    Q_OBJECT
public:
    using OverlayDesktop::OverlayDesktop;
    // A compositing manager starts and at once draws the panels, or stops.
    void setCompositing(bool composited)
    {
        setCompositorRuns(composited);
        setDrawsPanels(composited);
    }
    // A compositing manager takes the screen but has yet to draw the panels.
    void startCompositorDrawingLater() { setCompositorRuns(true); }
    void drawPanels() { setDrawsPanels(true); }
    // Another program's window came up.
    void mapOtherWindow() { scheduleRaise(); }
    // A compositor gives the pointer to the panels by their rectangles.
    void routePointerByRectangle(bool routes) { m_routesByRectangle = routes; }
    void hearPointerOnlyOverPanels(bool only) { m_pointerOnlyOverPanels = only; }
    void leaveOpenDockAloneOverNotch(bool alone) { m_dockAloneOverNotch = alone; }
    // Drags of other programs reach the panels only through a relay.
    MemoryDragRelay& relayDrags(Clock& clock)
    {
        m_dragRelay = std::make_unique<MemoryDragRelay>(clock);
        return static_cast<MemoryDragRelay&>(*m_dragRelay);
    }
};
