#pragma once

#include "OutlineRaster.h"

#include <QColor>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QPainterPathStroker>
#include <QPen>

#include <vector>

// A soft glow under strokes: a drop shadow without offset. The stroke's
// coverage is rasterised from its outline in device pixels, blurred, tinted
// with the glow colour and composited; the stroke itself is drawn over it
// afterwards. The buffers are kept and only grow, up to the size of the paint
// device. Pens the stroker cannot outline are stroked with a painter on a
// mask instead, which stays open between frames. What a later frame still
// allocates is Qt's own: the stroker's outline path.
class GlowLayer {
public:
    GlowLayer() = default;
    GlowLayer(const GlowLayer&) = delete;
    GlowLayer& operator=(const GlowLayer&) = delete;

    // Draws the glow of path stroked with pen. radius is the glow's blur
    // radius in the painter's user units; the blur's standard deviation is
    // half of it.
    void drawGlow(QPainter& painter, const QPainterPath& path, const QPen& pen, const QColor& glowColor, double radius);

    // Three box blurs in a row approach a gaussian of standard deviation sigma.
    // At most maximumBoxRadius, however wide the glow.
    static int boxRadius(double sigma);
    static constexpr int maximumBoxRadius = 256;

    qint64 heldBytes() const;
    void release();
    // Scratch memory of the blur, kept between frames.
    struct BlurBuffers {
        std::vector<uchar> plane;
        std::vector<uchar> row;
        std::vector<quint32> sums;
        std::vector<quint32> mixed;
        std::vector<uchar> coverage;  // the stroke's alpha, blurred in place
        std::vector<uchar> transposed;
        std::vector<quint16> narrowSums;
    };
    // Blurs an 8-bit plane in place, horizontally then vertically, with three
    // box passes each; pixels beyond the plane count as 0.
    static void blurAlpha(uchar* bits, int width, int height, qsizetype stride, int boxRadius, BlurBuffers& buffers);

private:
    // Strokes path with a painter on the mask and reads its coverage into
    // the blur's plane; false when out of memory.
    bool strokeMask(const QPainterPath& path, const QPen& pen, QSize maskSize, const QTransform& toMask);
    // Doubles the blurred mask into m_tinted, tinting as it goes.
    void upscaleTinted(QSize maskSize, QSize size, const QRgb* tint);

    QImage m_mask;    // the stroke drawn opaque, at half resolution for wide glows
    QImage m_tinted;  // Format_ARGB32_Premultiplied, the glow itself
    QPainter m_maskPainter; // open on m_mask once a glow has been drawn
    QPainterPathStroker m_stroker;
    OutlineRaster m_outlines;
    BlurBuffers m_blur;
};
