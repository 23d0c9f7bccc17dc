#pragma once

#include "ThemeArtworkOptions.h"

#include <QPainter>
#include <QSizeF>

// The drawing of the live styles (designs 57 to 72), which read the live data
// of the machine. They are implemented by a later subsystem; until one is
// installed a live design draws nothing.
class LiveArtworkRenderer {
public:
    virtual ~LiveArtworkRenderer() = default;

    // Fills the canvas with the notch centred on its top edge. time is the
    // frame time in seconds since 2001-01-01 UTC.
    virtual void draw(QPainter& painter, QSizeF size, double time, const ThemeArtworkOptions& options) = 0;
    // Whether the style needs frames from the frame clock.
    virtual bool animates(const ThemeArtworkOptions& options) const { return options.animate; }

    // The process-wide renderer, or null. Installed once at start, before
    // any artwork is shown; the caller keeps ownership.
    static LiveArtworkRenderer* installed();
    static void install(LiveArtworkRenderer* renderer);
};
