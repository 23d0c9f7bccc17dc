#pragma once

#include <QColor>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QPen>

#include <vector>

// A soft glow under strokes: a drop shadow without offset. The stroke's
// coverage is drawn into an alpha mask in device pixels, blurred, tinted with
// the glow colour and composited under the stroke. The buffers are kept and
// only grow, so a frame after the first allocates nothing here.
class GlowLayer {
public:
    // Strokes path with pen over its glow. radius is the glow's blur radius
    // in the painter's user units; the blur's standard deviation is half of it.
    void strokeWithGlow(QPainter& painter, const QPainterPath& path, const QPen& pen, const QColor& glowColor,
                        double radius);

    // Three box blurs in a row approach a gaussian of standard deviation sigma.
    static int boxRadius(double sigma);
    // Blurs an 8-bit plane in place, horizontally then vertically, with three
    // box passes each; pixels beyond the plane count as 0.
    static void blurAlpha(uchar* bits, int width, int height, qsizetype stride, int boxRadius,
                          std::vector<uchar>& line);

private:
    QImage m_mask;    // Format_Alpha8, the stroke's coverage
    QImage m_tinted;  // Format_ARGB32_Premultiplied, the glow itself
    std::vector<uchar> m_line;
};
