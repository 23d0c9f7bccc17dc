#pragma once

#include "ThemeArtwork.h"

#include <QImage>
#include <QPainter>
#include <QRect>

// Draws into a transparent image and reads back what was drawn.
namespace RenderProbe {

inline QImage render(ThemeArtwork& artwork, const ThemeArtworkOptions& options, QSize canvas, double time = 0)
{
    QImage image(canvas, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    artwork.draw(painter, QSizeF(canvas), time, options);
    return image;
}

inline QImage render(const ThemeArtworkOptions& options, QSize canvas, double time = 0)
{
    ThemeArtwork artwork;
    return render(artwork, options, canvas, time);
}

// The smallest rectangle holding every pixel at least this opaque; empty
// when nothing was drawn.
inline QRect drawnBounds(const QImage& image, int minimumAlpha = 16)
{
    QRect bounds;
    for (int y = 0; y < image.height(); ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            if (qAlpha(line[x]) >= minimumAlpha)
                bounds |= QRect(x, y, 1, 1);
        }
    }
    return bounds;
}

inline int alphaAt(const QImage& image, int x, int y)
{
    return qAlpha(image.pixel(x, y));
}

// Straight (not premultiplied) colour of a pixel.
inline QColor colorAt(const QImage& image, int x, int y)
{
    return QColor::fromRgba(qUnpremultiply(image.pixel(x, y)));
}

} // namespace RenderProbe
