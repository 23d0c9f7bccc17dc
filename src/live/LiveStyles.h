#pragma once

// The style drawings behind LiveDrawing::draw; not for use elsewhere.

#include "LiveDrawing.h"
#include "OutlineRaster.h"

#include <QPainter>
#include <QPainterPath>
#include <QPen>

#include <vector>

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
    // The drawing thread's kept point list, emptied.
    std::vector<QPointF>& points() const;
    // The i-th (0...2) of the drawing thread's kept polygon lists, emptied.
    OutlineRaster::Polygons& polygons(int i = 0) const;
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
// The length of the memory ring's lane on the canvas at this use.
double memoryRingLength(const LiveFrame& frame, double memory, int ringIndex);

// In the style frame, unclipped.
void lamp(const LiveStyleContext& c);
// The lamp's cord hangs from (lampCordX, lampCordAnchorY) in the style frame,
// lampCordLength times its reveal plus the pull long, and swings up to
// lampCordSwing times its reveal to either side.
constexpr double lampCordX = 58;
constexpr double lampCordLength = 40;
constexpr double lampCordSwing = 3.2;
double lampCordAnchorY(const LiveFrame& frame);

// Signal styles: the comet in canvas coordinates, the others in the style
// frame with the signal band clip set.
void heartbeat(const LiveStyleContext& c);
void twinCurrent(const LiveStyleContext& c);
void ripple(const LiveStyleContext& c);
void comet(const LiveStyleContext& c);
void rain(const LiveStyleContext& c);
// How far below the notch's bottom edge the heartbeat's line can reach, its
// line's width included: its highest beat, less its lift from the edge.
constexpr double heartbeatDepth = 18 + 4 - 1.3 + 0.8;
// Where the heartbeat's line moves, in the style frame, from the canvas's
// top down; the rest of its line stays where it is from frame to frame.
QRectF heartbeatMotion(const LiveFrame& frame);
// What the comet's dots cover at frame time `time`, on the canvas.
QRectF cometBounds(const LiveFrame& frame, int ringIndex, double time);
// How far the comet's head travels along the notch outline in a second, in
// canvas units.
double cometSpeed(const LiveFrame& frame, int ringIndex);
// How fast the rain's fastest streak grows, in canvas units a second.
double rainSpeed(const LiveFrame& frame);

// An angle taken to -pi...pi. Frame times count seconds since 2001, so a
// phase that grows with them is taken down once a frame, before the sines of
// every sample, each of which would otherwise reduce the huge angle itself.
double withinOneTurn(double angle);

// The smooth (smoothstep) and the linear band value at position p in 0...1.
double smoothBand(std::span<const double> bands, double p);
double linearBand(std::span<const double> bands, double f);

// The rasteriser's flatness in the painter's user units; 0 under a
// perspective, where it differs from place to place, or a transform that
// draws nothing.
double flatnessHere(const LiveStyleContext& c);

// Strokes a densely sampled polyline (neighbouring segments turn by a few
// degrees at most) with round caps, as a filled outline. At such turns round,
// bevel and mitre joins cover the same pixels, and the raster engine's own
// stroker, which builds an arc at every vertex, costs several times as much.
// Samples within the rasteriser's flatness of a straight run may be left
// out, but where the runs end then depends on the whole line: a style that
// repaints only the part of its frame that moves keeps them all, so that
// its still part is drawn the same every frame.
enum class DenseSamples { LeaveOutStraight, KeepAll };
void strokeDensePolyline(const LiveStyleContext& c, std::span<const QPointF> points, double width, const QBrush& brush,
                         DenseSamples samples);

// Strokes path as QPainter does, as a fill of its outline: a translucent or
// shaded stroke of many spans would otherwise go to Qt's thread pool.
void strokeAsFill(const LiveStyleContext& c, const QPainterPath& path, const QPen& pen);

QPen livePen(const QBrush& brush, double width, Qt::PenCapStyle cap, Qt::PenJoinStyle join);
// A soft glow of path stroked at width, in glow, blurred by radius: the
// artwork's real blur. Left out under reduce transparency.
void glowUnder(const LiveStyleContext& c, const QPainterPath& path, double width, Qt::PenCapStyle cap,
               Qt::PenJoinStyle join, const QColor& glow, double radius);

} // namespace LiveStyles
