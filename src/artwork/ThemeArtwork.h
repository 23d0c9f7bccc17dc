#pragma once

#include "GlowLayer.h"
#include "OutlineRaster.h"
#include "ShapeLayer.h"
#include "ThemeArtworkOptions.h"

#include <QColor>
#include <QPainter>
#include <QPainterPath>
#include <QSizeF>

#include <array>

// When a design's drawing advances and which time it is drawn at.
struct ArtworkTimeline {
    // Redraws on the frame clock. Otherwise the design is drawn once.
    bool animating = false;
    // The frame time is the clock's time; otherwise it is 0.
    bool timeFlows = false;

    static ArtworkTimeline of(bool animate, bool motion, bool animated, bool reduceMotion);
    static ArtworkTimeline of(const ThemeArtworkOptions& options);
    // The time handed to drawing at a clock time in seconds since 2001.
    double frameTime(double clockTime) const { return timeFlows ? clockTime : 0; }

    friend bool operator==(const ArtworkTimeline&, const ArtworkTimeline&) = default;
};

// Draws one design of the catalog hanging from a notch: the vector outline
// when the design has one, else the curated drawing, else one of the
// procedural constructions; then, when asked, the hardware notch and a dashed
// guide of its outline. Live styles go to the installed LiveArtworkRenderer.
// The canvas's top edge is the screen's top edge and the notch is centred on
// it. An instance keeps only scratch buffers (glows, translucent shapes), so
// it is cheap to keep one per view and reuse it frame after frame.
class ThemeArtwork {
public:
    // time: the frame time in seconds since 2001-01-01 UTC, 0 for a still
    // design (see ArtworkTimeline).
    void draw(QPainter& painter, QSizeF size, double time, const ThemeArtworkOptions& options);

    // Cyan, purple, orange, green, pink.
    static const std::array<QColor, 5>& accents();
    // An index outside the palette takes its nearest end.
    static QColor accentColor(int accent);
    // The pulse of the light designs at a frame time.
    static double pulse(double time);

private:
    struct Canvas;
    void drawConstruction(QPainter& painter, const Canvas& canvas);

    GlowLayer m_glow;
    ShapeLayer m_shapes;
    OutlineRaster m_outlines;
    QPainterPath m_path; // the shape being drawn, kept for its memory
};
