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

enum class Outcome {
    Decoded,
    NotAPicture,
    // A format whose header may not state the size of what it decodes, such
    // as an icon file holding whole PNGs of any size.
    UntrustedFormat,
    SizeUnstated,
    TooManyPixels,
    Undecodable,
};

struct Limits {
    qint64 maxPixels = 0;
    // The picture is decoded no larger than this, aspect kept, straight at
    // that size where the format can; empty keeps the stated size.
    QSize fitInside;
    // Turns the picture upright by its orientation tag (JPEG photos).
    bool autoTransform = false;
};

struct Result {
    Outcome outcome = Outcome::NotAPicture;
    QSize statedSize;  // what the header says, when it was read
    QImage image;      // only when decoded
};

Result decode(QIODevice& device, const Limits& limits);
Result decode(const QByteArray& bytes, const Limits& limits);

} // namespace PictureDecoder
