#pragma once

#include <QHash>
#include <QImage>
#include <QList>
#include <QMutex>
#include <QRectF>
#include <QSize>
#include <QSizeF>

// The preview wallpaper as the backdrops show it: scaled to fill a frame,
// centred across and hanging from the top edge. Scaling a display-sized
// picture on every paint of every card is what made a full grid slow, so
// each frame size is scaled once and shared by every backdrop of that size.
class FittedWallpaper {
public:
    // A handful of sizes: the grid's cards, the hero, the tour's cards and
    // the fit editor, with room for a window being resized.
    static constexpr int keptSizes = 8;

    // The part of a source of sourceSize that fills a frame of frameSize.
    static QRectF fillRegion(QSizeF sourceSize, QSizeF frameSize);

    // The application's cache, shared by every window's render thread.
    static FittedWallpaper& shared();

    // source scaled to exactly pixels, from the cache when it holds it; a
    // null image for a null source or an empty size.
    QImage fitted(const QImage& source, QSize pixels);
    // How many scalings were made so far.
    int scalings() const;
    void clear();

private:
    mutable QMutex m_mutex;
    qint64 m_sourceKey = 0;
    QHash<QSize, QImage> m_images;
    QList<QSize> m_recent; // most recently used last
    int m_scalings = 0;
};
