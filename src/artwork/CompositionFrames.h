#pragma once

#include "ArtworkFrameLink.h"
#include "CompositionArtwork.h"

#include <QImage>
#include <QObject>
#include <QRect>
#include <QSizeF>

#include <optional>
#include <vector>

class FrameClock;
class QQuickItem;

// A composition as it moves in a view of a given size: the steps it draws,
// the frames it wants (while on screen and moving, from the frame clock or
// with the live data) and what each of them changes. While it moves, the
// moving steps and whatever lies over them are drawn apart, into a picture
// over the part they can touch (the motion rect), and again only where a
// frame changed them; the view draws the rest only when told.
class CompositionFrames : public QObject {
    Q_OBJECT
public:
    // For an item: on screen while it and its window are visible; the item
    // passes on its itemChange().
    explicit CompositionFrames(QQuickItem& item);
    // For a view of another kind: on screen while setShown() says so.
    CompositionFrames();
    ~CompositionFrames() override;

    const CompositionArtwork& composition() const { return m_composition; }
    void setComposition(const CompositionArtwork& composition);
    const std::vector<CompositionStep>& steps() const { return m_steps; }

    // The view's size in points. The composition is laid out in a box of
    // that size divided by viewScale and shown scaled by viewScale about the
    // view's top centre, clipped to a rounded rectangle of cornerRadius (0:
    // none).
    void setSize(QSizeF size);
    QSizeF size() const { return m_size; }
    void setViewScale(double scale);
    void setCornerRadius(double radius);
    // Device pixels a point of the motion picture.
    void setDevicePixelRatio(double ratio);
    bool setFrameClock(FrameClock* clock);
    void itemChange(QQuickItem::ItemChange change, const QQuickItem::ItemChangeData& data);
    void setShown(bool shown) { m_link.setShown(shown); }

    bool isAnimating() const { return m_link.subscribed(); }
    // Whether its frames come with new live data rather than the clock.
    bool pacedByLiveData() const { return m_link.paced(); }
    // The time in ms between frames while animating.
    int frameInterval() const { return m_link.interval(); }
    // The time the next drawing shows: the last frame's while animating.
    double frameTime() const;
    // Empty while still.
    QRect motionRect() const { return m_motionRect; }

    // Draws what the view itself shows, the motion rect left to the picture
    // but for what lies around it. The first drawing fixes the moment a still
    // design that reads the time shows.
    void paintStill(QPainter& painter);
    // Draws, whole and in view coordinates, what the view and the picture show
    // once next drawn, with the scratch of the given painter.
    void drawFrame(QPainter& painter, CompositionPainter& composition) const;
    // Draws what the view itself shows, without the moving steps.
    void drawStill(QPainter& painter, CompositionPainter& composition) const;
    // The moving steps over the motion rect, in device pixels, drawn again
    // where they went stale.
    const QImage& motionFrame();
    // Draws the moving steps in view coordinates.
    void paintMotion(QPainter& painter);

signals:
    void compositionChanged();
    // The steps were worked out again: the composition or the layers drawn changed.
    void stepsChanged();
    void animatingChanged();
    // What the view itself shows changed.
    void stillChanged();
    // The motion rect moved, the steps drawn in it or the pace of its
    // frames changed; the picture is drawn anew.
    void motionRectChanged();
    // The picture changes over area (in its own coordinates); a frame's is
    // drawn by the time this returns.
    void motionChanged(const QRect& area);

private:
    // Follows the services and the live data.
    void follow();
    void evaluate();
    void updateSubscription();
    // Splits the steps between the view and the picture.
    void updateMotion();
    // Sets the painter up for a drawing in view coordinates.
    QSizeF prepare(QPainter& painter) const;
    void paintStill(QPainter& painter, CompositionPainter& composition, double time, double stillTime) const;
    QSizeF layoutSize() const;
    QTransform viewTransform() const;
    bool showsLive() const;
    // The live designs of the steps whose index passes where(i).
    template <typename Where>
    std::vector<ThemeArtworkOptions> liveDesignsWhere(Where&& where) const;
    std::vector<ThemeArtworkOptions> stillLiveDesigns() const;
    std::vector<ThemeArtworkOptions> movingLiveDesigns() const;
    void liveDataChanged();
    // A tick: the moving steps drawn again where they changed.
    void frame();
    // Everything drawn again.
    void repaint();
    // The picture is drawn again over area too, with whatever went stale.
    void invalidate(const QRect& area);
    QRect pictureBounds() const { return QRect(QPoint(), m_motionRect.size()); }

    CompositionArtwork m_composition;
    std::vector<CompositionStep> m_steps;
    ArtworkFrameLink m_link;
    CompositionPainter m_painter;
    // Its own, so the moving steps keep their scratch buffers from frame to frame.
    CompositionPainter m_motionPainter;
    QSizeF m_size;
    double m_viewScale = 1;
    double m_cornerRadius = 0;
    double m_ratio = 1;
    QRect m_motionRect;
    // Steps each pass leaves out, with k the first moving step: the view
    // draws the steps before k, then the still ones from k on outside the
    // motion rect; the picture holds every step from k on.
    std::vector<bool> m_skipUnder;
    std::vector<bool> m_skipAround;
    std::vector<bool> m_skipOver;
    bool m_motionPaced = false;
    std::optional<double> m_stillTime;
    // The time of the frame the picture shows.
    double m_motionTime = 0;
    QImage m_picture;
    QImage m_part;  // a part drawn again, with its margin
    QRect m_stale;  // of the picture, to draw again
};
