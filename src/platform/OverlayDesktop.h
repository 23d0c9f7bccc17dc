#pragma once

#include <QImage>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QRegion>
#include <QWindow>

#include <map>
#include <memory>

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

    // Whether the pointer goes to a panel anywhere in its rectangle, whatever
    // its input shape: XWayland's compositors route it by the X window's
    // rectangle, so a panel there should be no larger than what it draws.
    bool routesPointerByRectangle() const { return m_routesByRectangle; }
    // The panels to keep above every managed window, lowest first. Raises
    // them in that order at once and after every later restack.
    void keepAbove(const QList<QWindow*>& bottomToTop);
    int raises() const { return m_raises; }
    // Sends what the panels were asked to do to the display server now, not
    // when the event loop next turns (which it may not do again at quit).
    virtual void flush() {}

    // Without a compositor, a panel's shape that grows makes the display
    // server expose what it uncovers, and Qt answers every exposure by
    // drawing and sending the whole panel again; yet the frame sent right
    // after the new shape paints the uncovered pixels itself when they lie
    // in what it repaints. A frame marks its place among the requests once
    // its shapes are set and, once sent, tells what it repainted after the
    // mark (window coordinates): an exposure that only such pixels answer,
    // all sent after the server made it, is not drawn again.
    virtual quint32 markShapes() { return 0; }
    virtual void sentAfterShapes(QWindow* window, quint32 mark, const QRegion& repainted)
    {
        Q_UNUSED(window);
        Q_UNUSED(mark);
        Q_UNUSED(repainted);
    }
    // Sets a panel's shape for a frame that paints, in what it sends next,
    // every pixel the shape uncovers: the display server is kept from
    // exposing them at all, which spares it the exposures and this process
    // two wake-ups (the event thread's and the main thread's) each frame.
    // Exposures that other windows make go on as before.
    virtual void setShapeOfFrame(QWindow* window, const QRegion& shape) { window->setMask(shape); }
    // Whether a frame's part is one putFrame() can send as it lies.
    static bool puttable(const QWindow* window, const QImage& image, const QRect& source)
    {
        return window && image.format() == QImage::Format_ARGB32_Premultiplied && image.devicePixelRatio() == 1 &&
               window->devicePixelRatio() == 1 && !source.isEmpty() && image.rect().contains(source);
    }
    // Whether putFrame() may take the window's frames at all.
    virtual bool takesFrames(const QWindow* window) const
    {
        Q_UNUSED(window);
        return false;
    }
    // Sends the part source of image (premultiplied 32-bit, a pixel a
    // device pixel) to the window at `at` (window pixels), past Qt's own
    // drawing, which keeps what it last sent. False when the desktop cannot
    // take it: a window not made yet, another scale, or pixels of another
    // kind.
    virtual bool putFrame(QWindow* window, const QImage& image, const QRect& source, QPoint at)
    {
        Q_UNUSED(window);
        Q_UNUSED(image);
        Q_UNUSED(source);
        Q_UNUSED(at);
        return false;
    }

signals:
    void compositingChanged(bool composited);

protected:
    // A compositing manager took the screen or left it; one that leaves
    // draws nothing more.
    void setCompositorRuns(bool runs);
    // The compositing manager took the panels to draw them itself.
    void setDrawsPanels(bool draws);
    void setRoutesPointerByRectangle(bool routes) { m_routesByRectangle = routes; }
    bool compositorRuns() const { return m_compositorRuns; }
    // Raises the panels once, on the next turn of the event loop, however
    // many restacks arrive before it.
    void scheduleRaise();
    bool isPanel(WId id) const;
    // Puts one panel above every other window; here only counted.
    virtual void raiseWindow(QWindow*) {}

private:
    void raise();

    void switchCompositing(bool wasComposited);

    QList<QPointer<QWindow>> m_panels;
    bool m_compositorRuns = true;
    bool m_drawsPanels = true;
    bool m_routesByRectangle = false;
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
    void routePointerByRectangle(bool routes) { setRoutesPointerByRectangle(routes); }

    // Frames sent past Qt are taken (into a picture of each window) or
    // refused, as a desktop that cannot take them does.
    void takeFrames(bool take) { m_takesFrames = take; }
    bool takesFrames(const QWindow*) const override { return m_takesFrames; }
    int framesPut() const { return m_framesPut; }
    // What the frames put showed of the window, over the window's size.
    QImage shown(QWindow* window) const
    {
        const auto it = m_shown.find(window);
        return it == m_shown.end() ? QImage() : it->second;
    }
    bool putFrame(QWindow* window, const QImage& image, const QRect& source, QPoint at) override;

private:
    bool m_takesFrames = false;
    int m_framesPut = 0;
    std::map<QWindow*, QImage> m_shown;
};
