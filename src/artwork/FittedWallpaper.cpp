/*
 * Caches smooth scalings of one source image, keyed by pixel size. fitted() holds the mutex
 * through both lookup and scaling, so concurrent callers wait for each other; m_images holds the
 * pictures while m_recent orders their sizes for eviction.
 */
#include "FittedWallpaper.h"

#include <QMutexLocker>

#include <algorithm>

QRectF FittedWallpaper::fillRegion(QSizeF sourceSize, QSizeF frameSize)
{
    if (sourceSize.isEmpty() || frameSize.isEmpty())
        return {};
    // The larger ratio leaves no gap: a 400x300 source in a 100x100 frame gives 1/3, so a 300x300
    // region starting at x = 50 is shown.
    const double scale = std::max(frameSize.width() / sourceSize.width(), frameSize.height() / sourceSize.height());
    const QSizeF shown = frameSize / scale;
    return QRectF(QPointF((sourceSize.width() - shown.width()) / 2, 0), shown);
}

FittedWallpaper& FittedWallpaper::shared()
{
    static FittedWallpaper cache;
    return cache;
}

QImage FittedWallpaper::fitted(const QImage& source, QSize pixels)
{
    if (source.isNull() || pixels.isEmpty())
        return {};
    QMutexLocker lock(&m_mutex);
    if (source.cacheKey() != m_sourceKey) {
        // Scalings of an earlier wallpaper are never shown again.
        m_images.clear();
        m_recent.clear();
        m_sourceKey = source.cacheKey();
    }
    // Moving the size to the end, on a hit too, makes the first entry the least recently used.
    m_recent.removeOne(pixels);
    m_recent.append(pixels);
    if (const auto found = m_images.constFind(pixels); found != m_images.constEnd())
        return *found;

    // Rounding outwards can pass the source's edge, where copy() would add blank pixels, hence the
    // intersection.
    const QRect region = fillRegion(source.size(), pixels).toAlignedRect().intersected(source.rect());
    QImage image = source.copy(region).scaled(pixels, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    ++m_scalings;
    m_images.insert(pixels, image);
    while (m_recent.size() > keptSizes)
        m_images.remove(m_recent.takeFirst());
    return image;
}

int FittedWallpaper::scalings() const
{
    QMutexLocker lock(&m_mutex);
    return m_scalings;
}

void FittedWallpaper::clear()
{
    QMutexLocker lock(&m_mutex);
    m_images.clear();
    m_recent.clear();
    m_sourceKey = 0;
}
