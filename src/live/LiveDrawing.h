#pragma once

#include "Appearance.h"
#include "ThemeArtworkOptions.h"

#include <QColor>
#include <QPainter>
#include <QRectF>
#include <QSizeF>

#include <array>
#include <optional>
#include <span>

// Everything a live style reads besides its appearance and the notch: one
// frame's data, gathered by LiveArtwork.
struct LiveInputs {
    double time = 0;  // seconds; 0 when the style does not animate
    std::span<const double> bands;  // 0...1, lowest first; empty counts as one band 0
    double left = 0;
    double right = 0;
    std::optional<double> battery;  // 0...1
    bool charging = false;
    double progress = 0;  // focus time left, as a share of the session
    bool focusFinished = false;
    std::optional<double> memory;
    std::optional<double> cpu;
    double networkDown = 0;  // bytes a second
    double networkUp = 0;
    double taskProgress = 0;
    bool taskFinished = false;
    std::optional<double> notificationAge;  // seconds
    std::span<const double> networkDownHistory;  // oldest first
    std::span<const double> networkUpHistory;
    double networkTransition = 1;  // 0...1 from the previous network sample to the current
    bool opaque = false;           // reduce transparency
    int ringIndex = 0;
    double lampReveal = 0;
    double lampPull = 0;
    LampRenderPart lampRenderPart = LampRenderPart::All;
};

// The drawing frame every live style shares, fitted to the notch. The style
// frame's x runs from -92.5 to 92.5 across the notch's inner width (the
// notch without its flared shoulders) and its y grows downward from the
// notch's bottom edge in units of u * scale * reach points.
struct LiveFrame {
    double width = 0;   // canvas
    double height = 0;
    double durevWidth = 0;
    double durevHeight = 0;  // effective: thin when the virtual notch is hidden
    bool durevHidden = false;
    double top = 0;     // closed radii
    double bottom = 0;
    double innerWidth = 0;
    double unit = 0;    // u: notch width / 185
    double sx = 0;
    double sy = 0;
    QColor accent;
    double brightness = 0.75;
    double gain = 1;
    bool multicolor = true;
    double scale = 1;

    static LiveFrame make(QSizeF size, const Appearance& appearance, double durevWidth, double durevHeight);

    // Whether the style frame maps onto the canvas at all.
    bool hasStyleFrame() const { return sx > 0 && sy > 0; }
    // The notch's lower edge in the style frame, E(x).
    double edge(double x) const;
    QPointF toCanvas(QPointF point) const { return {width / 2 + point.x() * sx, durevHeight + point.y() * sy}; }
    // The notch rectangle on the canvas.
    QRectF durevRect() const { return {width / 2 - durevWidth / 2, 0, durevWidth, durevHeight}; }

    // The outset of the innermost ring lane for a ring of this line width.
    double ringOutset(double lineWidth) const;
    // The outset of a ring of this width in lane ringIndex (negative counts as 0).
    double laneOutset(double lineWidth, int ringIndex) const;
};

namespace LiveGeometry {
// The y of the notch's lower outline at x points from its centre.
double bottomY(double x, double width, double height);
// The same with the notch's closed radii already worked out.
double bottomY(double x, double width, double height, double top, double bottom);
} // namespace LiveGeometry

namespace LiveDrawing {

// What a style's drawing is cut to, besides the canvas.
enum class Clip {
    None,        // rings and the lamp
    NotchBand,   // the music styles: the notch's inner width over the whole canvas height
    SignalBand,  // (-92.5, -20, 185, 120) in the style frame
    Canvas,      // the comet
};
Clip clipOf(int id);
// The clip in the style frame; an empty rectangle for None and Canvas.
QRectF clipRect(Clip clip, const LiveFrame& frame);

// Draws one frame of style id over a notch of durevWidth x durevHeight
// centred on the canvas's top edge. Anything outside 57...72 draws only the
// hardware notch, when asked.
void draw(QPainter& painter, QSizeF size, int id, const Appearance& appearance, double durevWidth,
          double durevHeight, bool showHardware, const LiveInputs& inputs);

const std::array<QColor, 5>& spectrumColors();
const std::array<QColor, 2>& activityRingColors();
const std::array<QColor, 2>& exerciseRingColors();
const std::array<QColor, 2>& standRingColors();

// The two colours of a ring style's gradient.
std::array<QColor, 2> ringColors(int id, double amount, bool finished);
QLinearGradient ringGradient(const std::array<QColor, 2>& colors, double center, double width, double height);

constexpr int demoBandCount = 24;
std::array<double, demoBandCount> demoBands(double time);

// Whether a music style has anything to show: some level and some band.
bool isListening(std::span<const double> bands, double left, double right);
// Brightness b of an appearance: 0.75 unless set and finite, then 0.1...1.
double brightness(const Appearance& appearance);

} // namespace LiveDrawing
