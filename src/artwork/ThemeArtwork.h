#pragma once

#include "ThemeArtworkOptions.h"

#include <QColor>
#include <QPainter>
#include <QPainterPath>
#include <QSizeF>

#include <array>

class ArtworkScratch;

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
// it, and nothing is drawn outside the canvas. An instance holds nothing: the
// scratch buffers are the drawing thread's (see ArtworkScratch), so a view
// per design costs no memory of its own.
class ThemeArtwork {
public:
    // time: the frame time in seconds since 2001-01-01 UTC, 0 for a still
    // design (see ArtworkTimeline). The notch size is taken through
    // durevExtent, the live styles' included.
    void draw(QPainter& painter, QSizeF size, double time, const ThemeArtworkOptions& options);

    // Wider than the widest display in points (an 8K panel at 1x is 7680), so
    // an edge-to-edge notch is never cut; anything beyond is a fault.
    static constexpr double maximumDurevExtent = 8192;
    // A notch width or height as drawn: not a number, infinite or negative
    // counts as 0, and above maximumDurevExtent as that.
    static double durevExtent(double extent);

    // Cyan, purple, orange, green, pink.
    static const std::array<QColor, 5>& accents();
    // An index outside the palette takes its nearest end.
    static QColor accentColor(int accent);
    // The closed hardware notch of width x height centred on centerX at the
    // top edge, with its camera, over whatever a composition or a live style
    // drew there.
    static void drawHardwareDurev(QPainter& painter, double centerX, double width, double height);
    // The dashed outline of a closed notch, drawn over the artwork.
    static void drawDurevGuide(QPainter& painter, double centerX, double width, double height);
    static QPen durevGuidePen();
    // The pulse of the light designs at a frame time.
    static double pulse(double time);

private:
    struct Canvas;
    static void drawConstruction(QPainter& painter, const Canvas& canvas, ArtworkScratch& scratch);
};
