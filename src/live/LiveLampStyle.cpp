/*
 * Paints a lamp under the notch: a cone of warm light with a bright strip along the notch's lower
 * edge, and a swinging pull cord that ends in a knob. The entry point at the bottom picks the
 * layers from the lit state, the requested part and the reveal, and paints the light before the
 * cord so that the cord lies on top. The light goes through an image kept per thread, while the
 * cord moves with time and is drawn afresh on each call. Coordinates are in the style frame, with
 * y growing downward from the notch.
 */
#include "ArtworkPalette.h"
#include "ArtworkScratch.h"
#include "DeviceArea.h"
#include "LiveStyles.h"

#include <QLinearGradient>

#include <algorithm>
#include <cmath>

namespace {

QColor warm(float r, float g, float b, double opacity)
{
    return ArtworkPalette::withOpacity(QColor::fromRgbF(r, g, b), opacity);
}

QColor gray(double white, double opacity)
{
    return ArtworkPalette::withOpacity(QColor::fromRgbF(float(white), float(white), float(white)), opacity);
}

void drawGlow(const LiveStyleContext& c)
{
    QPainter& painter = c.painter;
    const double b = c.frame.brightness;
    const bool opaque = c.in.opaque;

    QPainterPath& cone = c.path(0);
    cone.moveTo(-82, c.edge(-82) - 1);
    cone.lineTo(82, c.edge(82) - 1);
    cone.cubicTo(93, 42, 130, 92, 148, 126);
    cone.quadTo(0, 151, -148, 126);
    cone.cubicTo(-130, 92, -93, 42, -82, c.edge(-82) - 1);
    cone.closeSubpath();
    // The fade reaches zero at y 134, before the cone's curved bottom, which is lowest at 138.5 in
    // the middle, so no hard rim shows there.
    QLinearGradient light(0, 0, 0, 134);
    // With reduced transparency the opacities are fixed and ignore brightness; otherwise they
    // scale with it, so b = 0.75 gives 0.36 at the top.
    light.setColorAt(0, warm(1.0f, 0.72f, 0.25f, opaque ? 0.82 : 0.48 * b));
    light.setColorAt(0.5, warm(1.0f, 0.86f, 0.48f, opaque ? 0.34 : 0.14 * b));
    light.setColorAt(1, warm(1.0f, 0.91f, 0.66f, 0));
    c.scratch.outlines.fill(painter, cone, QBrush(light));

    // Just inside the notch's lower edge, following it.
    QPainterPath& strip = c.path(1);
    strip.moveTo(-86, c.edge(-86) - 0.8);
    for (int k = 1; k <= 128; ++k) {
        const double x = -86 + 172.0 * k / 128;
        strip.lineTo(x, c.edge(x) - 0.8);
    }
    LiveStyles::glowUnder(c, strip, 8, Qt::RoundCap, Qt::MiterJoin, warm(1.0f, 0.65f, 0.18f, 0.72 * b), 5.5);
    QLinearGradient hot(-86, 0, 86, 0);
    hot.setColorAt(0, QColor::fromRgbF(1.0f, 0.48f, 0.12f));
    hot.setColorAt(0.5, QColor::fromRgbF(1.0f, 0.91f, 0.56f));
    hot.setColorAt(1, QColor::fromRgbF(1.0f, 0.48f, 0.12f));
    LiveStyles::strokeAsFill(c, strip, LiveStyles::livePen(QBrush(hot), 2.2, Qt::RoundCap, Qt::RoundJoin));
}

// The glow depends on the notch, the brightness and reduce transparency
// only, not on time: it is drawn once into an image, which later frames
// composite. A new notch, scale, brightness or clip draws it again.
struct GlowCache {
    QImage image;
    QRect area;  // device pixels the image covers
    QTransform toDevice;
    double durevWidth = -1;
    double durevHeight = -1;
    double brightness = -1;
    bool opaque = false;

    bool matches(const LiveStyleContext& c, const QRect& visible) const
    {
        // Whatever else drawGlow comes to read must be compared here and stored in glow(), or a
        // stale image would be shown.
        return !image.isNull() && area == visible && toDevice == c.painter.deviceTransform() &&
               durevWidth == c.frame.durevWidth && durevHeight == c.frame.durevHeight &&
               brightness == c.frame.brightness && opaque == c.in.opaque;
    }
};

GlowCache& glowCache()
{
    thread_local GlowCache cache;
    return cache;
}

// Everything the glow can reach in the style frame: the cone and the blur
// around the strip.
constexpr QRectF glowReach(-160, -60, 320, 220);

void glow(const LiveStyleContext& c)
{
    QPainter& painter = c.painter;
    const QTransform toDevice = painter.deviceTransform();
    const QRect visible = visibleDeviceArea(painter, toDevice.mapRect(glowReach));
    if (visible.isEmpty())
        return;
    GlowCache& cache = glowCache();
    if (!cache.matches(c, visible)) {
        // The image only grows: 300x100 held and 200x150 needed gives 300x150. A smaller area uses
        // the top left part.
        if (cache.image.width() < visible.width() || cache.image.height() < visible.height())
            cache.image = QImage(visible.size().expandedTo(cache.image.size()), QImage::Format_ARGB32_Premultiplied);
        // A failed allocation leaves a null image, so the light is painted directly, and matches()
        // makes the next frame try again.
        if (cache.image.isNull()) {
            drawGlow(c);
            return;
        }
        // A new QImage is uninitialised and a reused one still holds the previous glow.
        cache.image.fill(Qt::transparent);
        {
            QPainter layer(&cache.image);
            layer.setRenderHint(QPainter::Antialiasing);
            layer.setClipRect(QRect(QPoint(0, 0), visible.size()));
            // Qt applies the left transform first: points go to device pixels, then shift so that
            // the visible area's corner lands on the image's (0, 0).
            layer.setTransform(toDevice * QTransform::fromTranslate(-visible.x(), -visible.y()));
            drawGlow(LiveStyleContext{layer, c.frame, c.appearance, c.in, c.bands, c.shading, c.scratch});
        }
        cache.area = visible;
        cache.toDevice = toDevice;
        cache.durevWidth = c.frame.durevWidth;
        cache.durevHeight = c.frame.durevHeight;
        cache.brightness = c.frame.brightness;
        cache.opaque = c.in.opaque;
    }
    // The painter's opacity is applied only here, not baked into the image, so a fade needs no
    // redraw.
    drawAtDeviceArea(painter, visible, cache.image, painter.opacity());
}

void cord(const LiveStyleContext& c, bool lit, double reveal)
{
    QPainter& painter = c.painter;
    const double o = std::min(reveal, 1.0);
    // A non-finite pull counts as none, since clamp would let NaN through.
    const double p = std::isfinite(c.in.lampPull) ? std::clamp(c.in.lampPull, 0.0, 34.0) : 0;
    const double x = LiveStyles::lampCordX;
    const double anchorY = LiveStyles::lampCordAnchorY(c.frame);
    // The reveal is not capped here: its spring overshoot makes the cord bounce.
    const double length = LiveStyles::lampCordLength * reveal + p;
    // Pulling steadies the cord: a pull of 20 halves the swing, and the limit of 34 leaves 0.15 of
    // it, so the factor never turns negative.
    const double swing = std::sin(5.1 * c.in.time) * LiveStyles::lampCordSwing * reveal * (1 - p / 40);
    const QPointF end(x + swing, anchorY + length);

    QPainterPath& line = c.path(0);
    line.moveTo(x, anchorY);
    // The control points take 0.15 and 0.55 of the swing at 0.32 and 0.72 of the length, so the
    // cord bends instead of tilting as a straight rod.
    line.cubicTo(x + 0.15 * swing, anchorY + 0.32 * length, x + 0.55 * swing, anchorY + 0.72 * length, end.x(),
                 end.y());
    LiveStyles::strokeAsFill(c, line, LiveStyles::livePen(QBrush(gray(lit ? 0.72 : 0.55, o)), 1.15, Qt::RoundCap,
                                                          Qt::MiterJoin));

    QPainterPath& knob = c.path(1);
    knob.addEllipse(end, 3.1, 3.1);
    if (lit) {
        // A disc of diameter 8: a circle of radius 2 stroked 4 wide.
        QPainterPath& halo = c.path(2);
        halo.addEllipse(end, 2, 2);
        LiveStyles::glowUnder(c, halo, 4, Qt::FlatCap, Qt::MiterJoin,
                              ArtworkPalette::withOpacity(ArtworkPalette::orange(), 0.55 * o), 3);
        c.scratch.outlines.fill(painter, knob, ArtworkPalette::withOpacity(ArtworkPalette::orange(), o));
    } else {
        c.scratch.outlines.fill(painter, knob, gray(0.58, o));
    }
}

} // namespace

namespace LiveStyles {

double lampCordAnchorY(const LiveFrame& frame)
{
    return frame.edge(lampCordX) - 1.5;
}

void lamp(const LiveStyleContext& c)
{
    // An unset switch counts as lit. An unlit lamp still shows its cord, in greyer tones and
    // without a halo.
    const bool lit = c.appearance.lampEnabled.value_or(true);
    const LampRenderPart part = c.in.lampRenderPart;
    if (lit && part != LampRenderPart::CordOnly)
        glow(c);
    const double reveal = std::isfinite(c.in.lampReveal) ? std::max(c.in.lampReveal, 0.0) : 0;
    if (part != LampRenderPart::GlowOnly && reveal > 0.001)
        cord(c, lit, reveal);
}

} // namespace LiveStyles
