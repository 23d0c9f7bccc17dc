#pragma once

#include "CompositionFrames.h"
#include "OverlaySurface.h"
#include "PanelPixels.h"

#include <QImage>
#include <QList>
#include <QObject>
#include <QRect>
#include <QRegion>

class FrameClock;
class OverlayDesktop;
class QWindow;

// The artwork of one display over its planned frame. What it shows is kept
// in a picture of the frame: drawn whole when the composition or what its
// still steps show changes, and at each frame of a moving design only where
// the motion went, laid over what lies under it. The desktop's surface shows
// the picture and sends only what changed. Without a compositing manager a
// transparent pixel shows black: the panel is then cut, frame by frame, to
// its pixels that show.
class ArtworkPanel : public QObject {
    Q_OBJECT
public:
    // frames: null for the shared frame clock.
    ArtworkPanel(OverlayDesktop& desktop, FrameClock* frames, QObject* parent = nullptr);
    ~ArtworkPanel() override;

    // Shows the composition over frame (global coordinates), its windows over what it can draw there.
    void show(const QRect& frame, const CompositionArtwork& composition);
    void hide();
    QRect frame() const { return m_frame; }
    // Whether it is cut to the pixels that show.
    void setCut(bool cut);
    // The pixels that show black (frame coordinates) while cut: the panels
    // above keep them.
    QRegion black() const { return toPoints(m_pixels.black()); }
    // Bottom to top.
    QList<QWindow*> windows() const { return m_surface.windows(); }

signals:
    // What shows black changed inside area (global coordinates).
    void blackChanged(const QRect& area);
    // A window came, went or moved without a render.
    void windowsChanged();

private:
    // Lays the surface over what the steps can reach, and draws it all.
    bool place();
    // Draws the picture whole now, and again once more when what it shows
    // changes again in this turn of the event loop.
    void redraw();
    void scheduleRedraw();
    // A frame of the moving part changed area (motion rect coordinates).
    void moved(const QRect& area);
    // The rows of area (picture pixels) were read again: the cut follows
    // what changed; always, it is laid again.
    void reshaped(const QRect& area, PanelPixels::Change change, bool always = false);
    QRegion toPoints(const std::vector<QRect>& pixels) const;
    QRect toPoints(const QRect& pixels) const;
    QRect toPixels(const QRect& points) const;

    OverlaySurface m_surface;
    CompositionFrames m_frames;
    QRect m_frame;
    double m_ratio = 1;
    QImage m_picture;
    // The still steps over the motion rect, under each frame's moving part
    // (null: nothing).
    QImage m_stillUnder;
    QRect m_motionRect;
    // Of the picture's pixels while cut: those that show, and the black ones.
    PanelPixels::Cut m_pixels;
    // Its own scratch: the frames' is for their picture.
    CompositionPainter m_painter;
    bool m_cut = false;
    // While it is being shown or placed, whatever changes is drawn once after.
    bool m_placing = false;
    bool m_redrawPending = false;
};
