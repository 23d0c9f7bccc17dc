#pragma once

#include <QBuffer>
#include <QByteArray>
#include <QImage>
#include <QSize>
#include <QtEndian>

#include <array>
#include <cstring>

// Small files stating huge pictures, as a hostile player or desktop serves
// them. Each holds real picture data after its header, so a reader that goes
// on to decode reads well past the header.
namespace PictureBombs {

inline quint32 crc32(const QByteArray& bytes)
{
    static const std::array<quint32, 256> table = [] {
        std::array<quint32, 256> t{};
        for (quint32 n = 0; n < 256; ++n) {
            quint32 c = n;
            for (int k = 0; k < 8; ++k)
                c = (c & 1) ? 0xedb88320u ^ (c >> 1) : c >> 1;
            t[n] = c;
        }
        return t;
    }();
    quint32 c = 0xffffffffu;
    for (const char byte : bytes)
        c = table[(c ^ quint8(byte)) & 0xff] ^ (c >> 8);
    return c ^ 0xffffffffu;
}

inline QByteArray bigEndian32(quint32 value)
{
    QByteArray bytes(4, '\0');
    qToBigEndian(value, bytes.data());
    return bytes;
}

inline QByteArray pngChunk(const char* type, const QByteArray& data)
{
    const QByteArray typed = QByteArray(type, 4) + data;
    return bigEndian32(quint32(data.size())) + typed + bigEndian32(crc32(typed));
}

// A PNG of size pixels, all zero. Grey (8 bits) unless rgba. Only the first
// rows are compressed in when the whole would be too large to make here: the
// header still states the full size.
inline QByteArray zeroPng(QSize size, bool rgba = false, qint64 rowsWritten = -1)
{
    QByteArray header(13, '\0');
    qToBigEndian(quint32(size.width()), header.data());
    qToBigEndian(quint32(size.height()), header.data() + 4);
    header[8] = 8;                   // bits per sample
    header[9] = rgba ? 6 : 0;        // colour type
    const qint64 rowBytes = 1 + qint64(size.width()) * (rgba ? 4 : 1);  // a filter byte, then samples
    const qint64 rows = rowsWritten < 0 ? size.height() : rowsWritten;
    // qCompress puts the length in front of zlib's stream.
    const QByteArray pixels = qCompress(QByteArray(rowBytes * rows, '\0'), 9).mid(4);
    return QByteArray("\x89PNG\r\n\x1a\n", 8) + pngChunk("IHDR", header) + pngChunk("IDAT", pixels) +
           pngChunk("IEND", QByteArray());
}

inline QByteArray saved(const QImage& image, const char* format, int quality = -1)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format, quality);
    return bytes;
}

// A noisy JPEG whose frame header states size: its scans follow in full.
inline QByteArray jpeg(QSize size)
{
    QImage noise(256, 256, QImage::Format_RGB32);
    quint32 seed = 1;
    for (int y = 0; y < noise.height(); ++y)
        for (int x = 0; x < noise.width(); ++x) {
            seed = seed * 1664525u + 1013904223u;
            noise.setPixel(x, y, seed >> 8);
        }
    QByteArray bytes = saved(noise, "JPEG", 100);
    const qsizetype frame = bytes.indexOf(QByteArray("\xff\xc0", 2));
    if (frame < 0)
        return {};
    // Marker, length (2), precision (1), height (2), width (2).
    qToBigEndian(quint16(size.height()), bytes.data() + frame + 5);
    qToBigEndian(quint16(size.width()), bytes.data() + frame + 7);
    return bytes;
}

// A GIF whose screen and only frame state size (the frame frameSize, if
// given), followed by bodyBytes of valid picture data (clear codes).
inline QByteArray gif(QSize size, int bodyBytes = 128 * 1024, QSize frameSize = QSize())
{
    if (!frameSize.isValid())
        frameSize = size;
    QByteArray bytes("GIF89a");
    const auto little16 = [&bytes](int value) {
        bytes.append(char(value & 0xff));
        bytes.append(char((value >> 8) & 0xff));
    };
    little16(size.width());
    little16(size.height());
    bytes.append(QByteArray("\x80\x00\x00", 3));             // a two-colour table follows
    bytes.append(QByteArray("\x00\x00\x00\xff\xff\xff", 6));
    bytes.append(',');
    little16(0);
    little16(0);
    little16(frameSize.width());
    little16(frameSize.height());
    bytes.append('\0');
    bytes.append('\x02');  // codes start 3 bits wide; the clear code is 4
    // Clear codes (100 in 3 bits) again and again: eight fill three bytes.
    const QByteArray eightClears("\x24\x49\x92", 3);
    QByteArray codes;
    while (codes.size() < bodyBytes)
        codes += eightClears;
    for (qsizetype at = 0; at < codes.size(); at += 255) {
        const QByteArray block = codes.mid(at, 255);
        bytes.append(char(block.size()));
        bytes.append(block);
    }
    bytes.append('\0');
    bytes.append(';');
    return bytes;
}

// A BMP whose header states size, its rows of pixels following in part.
inline QByteArray bmp(QSize size, int bodyBytes = 128 * 1024)
{
    QImage small(16, 16, QImage::Format_RGB32);
    small.fill(Qt::red);
    QByteArray bytes = saved(small, "BMP");
    const qint32 width = size.width(), height = size.height();
    memcpy(bytes.data() + 18, &width, 4);
    memcpy(bytes.data() + 22, &height, 4);
    return bytes + QByteArray(bodyBytes, '\0');
}

} // namespace PictureBombs
