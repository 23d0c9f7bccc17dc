#include "FuzzSupport.h"
#include "PlaybackArtwork.h"

#include <QBuffer>
#include <QImageReader>

// A player's cover bytes as they arrive, through the cover decoder: whatever
// the header states, nothing past the pixel cap is decoded and what is kept
// fits the cover square.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray bytes = QByteArray::fromRawData(reinterpret_cast<const char*>(data), qsizetype(size));
    const auto cover = PlaybackArtwork::decode(bytes);
    if (!cover)
        return 0;
    fuzzRequire(!cover->image.isNull(), "a decoded cover has pixels");
    const int side = PlaybackArtwork::largestShownSide;
    fuzzRequire(cover->image.width() <= side && cover->image.height() <= side, "a cover fits the largest square shown");
    fuzzRequire(cover->average.has_value(), "a decoded cover has a tint");
    for (const double channel : {cover->average->red, cover->average->green, cover->average->blue})
        fuzzRequire(channel >= 0 && channel <= 1, "a tint's channels lie within 0...1");

    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    const QSize stated = QImageReader(&buffer).size();
    fuzzRequire(stated.isValid() && qint64(stated.width()) * stated.height() <= PlaybackArtwork::maxCoverPixels,
                "a decoded cover stated a size under the cap");
    return 0;
}
