#pragma once

#include <QByteArray>
#include <QImage>
#include <QSize>

class QIODevice;

// Decodes pictures that come from outside (covers, desktop pictures). A few
// kilobytes of PNG can state billions of pixels, and decoding them costs
// seconds of CPU even when scaled down on the way, so the size the file
// states is read first and a picture past the caller's cap is refused before
// a single pixel is decoded. Safe on any thread.
namespace PictureDecoder {

struct Limits {
    qint64 maxPixels = 0;
    // The picture is decoded no larger than this, aspect kept, straight at
    // that size where the format can; empty keeps the stated size.
    QSize fitInside;
    // Turns the picture upright by its orientation tag (JPEG photos).
    bool autoTransform = false;
};

// The picture; a null image when the bytes are no picture, a format whose
// header may not state the size it decodes (an icon file holding whole PNGs
// of any size), one whose header states no size or too many pixels, or one
// that does not decode.
QImage decode(QIODevice& device, const Limits& limits);
QImage decode(const QByteArray& bytes, const Limits& limits);

} // namespace PictureDecoder
