#include "PictureDecoder.h"

#include <QBuffer>
#include <QImageReader>

#include <mutex>
#include <optional>

namespace PictureDecoder {

namespace {

// Decoders whose header states the size of the picture they go on to decode.
// Icon files (ico, cur) are left out: each entry holds a whole PNG whose size
// the directory does not bound. Plugin formats not named here are unchecked.
bool trusted(const QByteArray& format)
{
    static const QList<QByteArray> formats{"png", "jpeg", "jpg", "gif", "bmp", "webp", "tiff", "tif",
                                           "pbm", "pgm", "ppm", "xbm", "xpm"};
    return formats.contains(format.toLower());
}

// Qt's allocation limit is one setting for the whole process, so it is set
// once, never per decode: a backstop for a decoder that makes more than its
// header said, at the largest cap any caller uses (2^27 pixels, four bytes each).
constexpr int allocationBackstopMB = 512;

void setAllocationBackstop()
{
    static std::once_flag once;
    std::call_once(once, [] { QImageReader::setAllocationLimit(allocationBackstopMB); });
}

// A GIF's decoder paints every frame on the logical screen its header
// states, while the size it reports is the first frame's: a frame of one
// pixel on a screen of 64001 × 1025 decodes a quarter of a gigabyte.
std::optional<QSize> gifScreen(QIODevice& device)
{
    const QByteArray header = device.peek(10);
    if (header.size() < 10)
        return std::nullopt;
    const auto little16 = [&header](int at) { return int(quint8(header[at])) | int(quint8(header[at + 1])) << 8; };
    return QSize(little16(6), little16(8));
}

bool exceeds(const QSize& size, const QSize& box)
{
    return size.width() > box.width() || size.height() > box.height();
}

} // namespace

QImage decode(QIODevice& device, const Limits& limits)
{
    // The content names the format; a file's name or a player's type says nothing.
    const QByteArray format = QImageReader::imageFormat(&device);
    if (format.isEmpty() || !trusted(format))
        return {};
    // Checked before the reader looks, since reading a GIF's size walks it whole.
    const std::optional<QSize> screen = format.toLower() == "gif" ? gifScreen(device) : std::nullopt;
    if (screen && qint64(screen->width()) * screen->height() > limits.maxPixels)
        return {};
    setAllocationBackstop();
    QImageReader reader(&device, format);
    reader.setAutoTransform(limits.autoTransform);
    QSize stated = reader.size();
    if (!stated.isValid() || stated.isEmpty())
        return {};
    if (screen)
        stated = stated.expandedTo(*screen);
    if (qint64(stated.width()) * stated.height() > limits.maxPixels)
        return {};
    const bool turned = limits.autoTransform && reader.transformation().testFlag(QImageIOHandler::TransformationRotate90);
    const bool bounded = limits.fitInside.isValid() && !limits.fitInside.isEmpty();
    QSize upright = stated;
    if (turned)
        upright.transpose();
    if (bounded && exceeds(upright, limits.fitInside)) {
        // Scaling is applied before the turn, so it is asked for in the stored orientation.
        QSize scaled = upright.scaled(limits.fitInside, Qt::KeepAspectRatio).expandedTo(QSize(1, 1));
        if (turned)
            scaled.transpose();
        reader.setScaledSize(scaled);
    }
    QImage image = reader.read();
    if (image.isNull() || qint64(image.width()) * image.height() > limits.maxPixels)
        return {};
    if (bounded && exceeds(image.size(), limits.fitInside))
        image = image.scaled(limits.fitInside, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    return image;
}

QImage decode(const QByteArray& bytes, const Limits& limits)
{
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    return decode(buffer, limits);
}

} // namespace PictureDecoder
