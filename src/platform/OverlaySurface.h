#pragma once

#include <QImage>
#include <QList>
#include <QObject>
#include <QRect>
#include <QRegion>
#include <QWindow>

#include <memory>
#include <vector>

class OverlayDesktop;

// A picture laid over the desktop that passes the pointer on, as the
// overlay's artwork is. The desktop says which windows show it: one, or a
// stack of narrower ones where the pointer goes to a window anywhere in its
// rectangle. Each window keeps what it was last shown and answers the
// display server's exposures from there; a new picture sends only what
// changed.
class OverlaySurface : public QObject {
    Q_OBJECT
public:
    explicit OverlaySurface(OverlayDesktop& desktop, QObject* parent = nullptr);
    ~OverlaySurface() override;

    // Lays the surface over frame (global coordinates) for a picture that
    // draws only inside reach (frame coordinates). The windows then hold
    // nothing of the picture: show it whole again. True when a window came,
    // went or moved.
    bool place(const QRect& frame, const QRegion& reach);
    QRect frame() const { return m_frame; }
    // Sends the part `changed` (frame coordinates) of the picture, which
    // covers the frame at the windows' scale; of it, the display is sent
    // only what lies inside `sent`, the rest being as it was.
    void show(const QImage& picture, const QRect& changed, const QRect& sent);
    void show(const QImage& picture, const QRect& changed) { show(picture, changed, changed); }
    // Only these pixels show (frame coordinates), or every pixel with none:
    // without a compositing manager a transparent pixel shows black.
    void setShape(const QRegion* shape);
    void setVisible(bool visible);
    bool isVisible() const { return m_visible; }
    // The device pixels of a point in its windows.
    double devicePixelRatio() const;
    // Bottom to top.
    QList<QWindow*> windows() const;

private:
    class Window;

    OverlayDesktop& m_desktop;
    QRect m_frame;
    // With each window's place in the frame, top to bottom.
    std::vector<std::unique_ptr<Window>> m_windows;
    bool m_visible = false;
};
