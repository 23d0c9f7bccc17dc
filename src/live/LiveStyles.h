#pragma once

// The style drawings behind LiveDrawing::draw; not for use elsewhere.

#include "LiveDrawing.h"

#include <QPainter>
#include <QPainterPath>
#include <QPen>

class ArtworkScratch;

struct LiveStyleContext {
    QPainter& painter;
    const LiveFrame& frame;
    const Appearance& appearance;
    const LiveInputs& in;
    std::span<const double> bands;  // never empty
    const QBrush& shading;          // S: the spectrum gradient or the accent
    ArtworkScratch& scratch;

    // The i-th of the drawing thread's kept paths, emptied, filling non-zero.
    QPainterPath& path(int i = 0) const;
    double edge(double x) const { return frame.edge(x); }
};

namespace LiveStyles {

// Music styles, in the style frame with the notch band clip set.
void bars(const LiveStyleContext& c, bool wings);
void waveRibbon(const LiveStyleContext& c);
void lineFlow(const LiveStyleContext& c);
void ledBars(const LiveStyleContext& c);
void bassDroplets(const LiveStyleContext& c);

// Ring styles, in canvas coordinates.
void batteryRim(const LiveStyleContext& c);
void focusTimer(const LiveStyleContext& c);
void memoryRing(const LiveStyleContext& c);
void remindersProgress(const LiveStyleContext& c);

// In the style frame, unclipped.
void lamp(const LiveStyleContext& c);

// Signal styles: the comet in canvas coordinates, the others in the style
// frame with the signal band clip set.
void heartbeat(const LiveStyleContext& c);
void twinCurrent(const LiveStyleContext& c);
void ripple(const LiveStyleContext& c);
void comet(const LiveStyleContext& c);
void rain(const LiveStyleContext& c);

// The smooth (smoothstep) and the linear band value at position p in 0...1.
double smoothBand(std::span<const double> bands, double p);
double linearBand(std::span<const double> bands, double f);

QPen livePen(const QBrush& brush, double width, Qt::PenCapStyle cap, Qt::PenJoinStyle join);
// A soft glow of path stroked at width, in glow, blurred by radius: the
// artwork's real blur. Left out under reduce transparency.
void glowUnder(const LiveStyleContext& c, const QPainterPath& path, double width, Qt::PenCapStyle cap,
               Qt::PenJoinStyle join, const QColor& glow, double radius);

} // namespace LiveStyles
