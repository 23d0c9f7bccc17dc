#pragma once

#include "FrameClock.h"
#include "ThemeArtworkOptions.h"

#include <QByteArray>
#include <QObject>
#include <QPainter>
#include <QRectF>
#include <QRegion>
#include <QSizeF>

#include <vector>

// The drawing of the live styles (designs 57 to 72), which read the live data
// of the machine. They are implemented by a later subsystem; until one is
// installed a live design draws nothing.
class LiveArtworkRenderer : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    ~LiveArtworkRenderer() override = default;

    // Fills the canvas with the notch centred on its top edge. time is the
    // frame time in seconds since 2001-01-01 UTC.
    virtual void draw(QPainter& painter, QSizeF size, double time, const ThemeArtworkOptions& options) = 0;
    // Whether the style needs frames from the frame clock. A style that does
    // not is drawn again on changed().
    virtual bool animates(const ThemeArtworkOptions& options) const { return options.animate; }
    // Whether an animating style's picture changes only with new live data,
    // not with the frame time: its frames then follow framesAdvanced()
    // instead of the frame clock, one per piece of data and none between.
    virtual bool pacedByData(const ThemeArtworkOptions& options) const
    {
        Q_UNUSED(options);
        return false;
    }
    // What a still frame of the style shows now, as a value that differs
    // whenever the picture would: a view of a still design draws again on
    // changed() only when it differs. Empty when not known: always draw.
    virtual QByteArray stillState(const ThemeArtworkOptions& options) const
    {
        Q_UNUSED(options);
        return {};
    }
    // The same for a moving frame, leaving out the frame time: a moving
    // view draws all of its moving part again on changed() only when it
    // differs, and otherwise just where the motion went. Empty when not
    // known: all of it.
    virtual QByteArray movingState(const ThemeArtworkOptions& options) const
    {
        Q_UNUSED(options);
        return {};
    }
    // The part of the canvas a frame of the style can touch, whatever its
    // inputs: an animating view repaints only this. The whole canvas unless
    // the style is known to stay inside less.
    virtual QRectF extent(QSizeF size, const ThemeArtworkOptions& options) const
    {
        Q_UNUSED(options);
        return QRectF(QPointF(), size);
    }
    // The same, closer where the style knows the shape it stays inside (the
    // lamp's cone); the extent's rectangle unless it does.
    virtual QRegion extentShape(QSizeF size, const ThemeArtworkOptions& options) const
    {
        return QRegion(extent(size, options).toAlignedRect());
    }
    // The time in ms between the frames an animating style's motion needs
    // to read smoothly; the frame clock's shortest unless the style moves
    // slowly enough for fewer.
    virtual int frameInterval(QSizeF size, const ThemeArtworkOptions& options) const
    {
        Q_UNUSED(size);
        Q_UNUSED(options);
        return FrameClock::intervalMs;
    }
    // The part of the canvas where a frame at time `to` can differ from one
    // at `from` on the same live data: an animating view repaints only this
    // from one frame to the next. The extent unless the style knows less.
    virtual QRectF frameChange(QSizeF size, const ThemeArtworkOptions& options, double from, double to) const
    {
        Q_UNUSED(from);
        Q_UNUSED(to);
        return extent(size, options);
    }
    // What a view shows now: the live designs it draws while it is visible in
    // a visible window; empty when it is hidden or going away. Replaces what
    // the same view said before, so the renderer can tell when any view
    // shows a design that needs a service (such as the audio capture).
    virtual void setShown(const QObject* viewer, const std::vector<ThemeArtworkOptions>& designs)
    {
        Q_UNUSED(viewer);
        Q_UNUSED(designs);
    }

    // The process-wide renderer, or null. Installed once at start, before
    // any artwork is shown; the caller keeps ownership.
    static LiveArtworkRenderer* installed();
    static void install(LiveArtworkRenderer* renderer);
    // Whether still designs show something else than last time, as the
    // installed renderer's stillState() tells; last keeps what they show
    // now. True when that cannot be known.
    static bool stillStatesChanged(const std::vector<ThemeArtworkOptions>& designs, std::vector<QByteArray>& last);
    // The same for moving designs, as movingState() tells.
    static bool movingStatesChanged(const std::vector<ThemeArtworkOptions>& designs, std::vector<QByteArray>& last);

signals:
    // The live data changed: views of still live designs draw again where
    // stillState() differs, and every view of a live design asks animates()
    // anew. At most once per
    // event-loop turn, about once a second while the live clock runs.
    void changed();
    // New data that the styles paced by data draw: each view of one draws
    // a frame.
    void framesAdvanced();
};
