#pragma once

#include "PlaybackReading.h"

#include <QByteArray>
#include <QColor>
#include <QImage>
#include <QObject>

#include <functional>
#include <optional>

class HttpClient;

// The cover of the current track and the tint of the card behind it.
namespace PlaybackArtwork {

inline constexpr qint64 maxBytes = 8'000'000;
// A data: address carries the cover itself: the largest one in base64, and
// a header. A longer address names no cover the card would take.
inline constexpr qsizetype maxAddressLength = maxBytes / 3 * 4 + 4 + 1024;
inline constexpr int downloadTimeoutMs = 8000;
inline constexpr int maxRedirects = 3;
inline constexpr int tintThumbnailSide = 24;
// The largest cover square the card draws, at twice its points for dense
// screens: decoding beyond it would only cost memory.
inline constexpr int largestShownSide = 512;
// Covers are sold and streamed at up to 3000 × 3000; a scan at twice that
// still fits. Past it a cover is refused from its header, since a few
// kilobytes can state a picture that takes many seconds to decode.
inline constexpr qint64 maxCoverPixels = 6000 * 6000;

struct Rgb {
    double red = 0, green = 0, blue = 0;
    friend bool operator==(const Rgb&, const Rgb&) = default;
};
struct Hsb {
    double hue = 0, saturation = 0, brightness = 0;
};

// The cover bytes of the reading: https downloads (status 200, at most three
// redirects, each to https again, the byte cap enforced while receiving);
// file:// (a regular file, at most the cap read) and data: addresses are
// read locally. Anything else gives none. done runs once on context's thread.
using DataDone = std::function<void(std::optional<QByteArray>)>;
void data(const PlaybackSnapshot& snapshot, HttpClient& http, QObject* context, DataDone done);
// The local cases, blocking on the disk: call off the GUI thread.
std::optional<QByteArray> localData(const QUrl& url);

// The decoded cover, scaled down to largestShownSide, and the average colour
// of its 24-pixel thumbnail; both done off the GUI thread.
struct Decoded {
    QImage image;
    std::optional<Rgb> average;
};
std::optional<Decoded> decode(const QByteArray& bytes);
using Decoder = std::function<std::optional<Decoded>(const QByteArray&)>;
std::optional<Rgb> averageColor(const QByteArray& bytes);
std::optional<Rgb> averageColor(const QImage& image);
Hsb backgroundHSB(double red, double green, double blue);
QColor tint(const Rgb& average);

} // namespace PlaybackArtwork
