/*
 * Fetches cover bytes, decodes them and derives a dark card tint from their average colour. data
 * downloads and answers through a callback, while localData returns the bytes of a file or an
 * inline address directly; data gives none for the addresses localData reads. The bytes of either
 * suit decode, which returns the picture with its average, and tint turns that average into a
 * colour. Nothing is kept between calls.
 */
#include "PlaybackArtwork.h"

#include "HttpClient.h"
#include "PictureDecoder.h"
#include "RegularFile.h"

#include <QPointer>

#include <memory>

namespace PlaybackArtwork {

namespace {
void download(const QUrl& url, int redirectsLeft, HttpClient& http, QPointer<QObject> context, DataDone done)
{
    // Checked here and not in data, so that each redirect target passes through it too.
    if (url.scheme() != QLatin1String("https")) {
        done(std::nullopt);
        return;
    }
    HttpRequest request;
    request.url = url;
    request.timeoutMs = downloadTimeoutMs;
    request.maxBodyBytes = maxBytes;
    // The client is captured by reference and has to outlive the request.
    http.get(request, context.data(), [url, redirectsLeft, &http, context, done](const HttpResponse& response) {
        if (response.result != HttpResponse::Result::Completed) {
            done(std::nullopt);
            return;
        }
        if (response.status >= 300 && response.status < 400 && response.location.isValid()) {
            // With maxRedirects at 3, three hops are followed and a fourth redirect gives none.
            if (redirectsLeft <= 0 || !context) {
                done(std::nullopt);
                return;
            }
            download(response.location, redirectsLeft - 1, http, context, done);
            return;
        }
        // A redirect without a valid location ends here as well.
        if (response.status != 200 || response.body.size() > maxBytes) {
            done(std::nullopt);
            return;
        }
        done(response.body);
    });
}

// "data:[<type>][;base64],<payload>"
std::optional<QByteArray> dataURL(const QUrl& url)
{
    // Split while still encoded, so an escaped comma in the header is not taken for the separator:
    // "image/png;base64,AAAA" gives the header "image/png;base64".
    const QByteArray encoded = url.toEncoded(QUrl::RemoveScheme);
    const int comma = encoded.indexOf(',');
    if (comma < 0)
        return std::nullopt;
    const QByteArray header = encoded.left(comma);
    const QByteArray payload = QByteArray::fromPercentEncoding(encoded.mid(comma + 1));
    QByteArray bytes;
    // The slack of 3 allows for padding: a cover of exactly 8,000,000 bytes takes 10,666,668
    // characters, which counts as 8,000,001 here. The exact limit is applied to the decoded bytes
    // below.
    if (header.endsWith(";base64")) {
        // Base64 takes four characters for three bytes; refuse early.
        if (payload.size() / 4 * 3 > maxBytes + 3)
            return std::nullopt;
        auto decoded = QByteArray::fromBase64Encoding(payload, QByteArray::AbortOnBase64DecodingErrors);
        if (!decoded)
            return std::nullopt;
        bytes = *decoded;
    } else {
        bytes = payload;
    }
    if (bytes.isEmpty() || bytes.size() > maxBytes)
        return std::nullopt;
    return bytes;
}
} // namespace

void data(const PlaybackSnapshot& snapshot, HttpClient& http, QObject* context, DataDone done)
{
    if (!snapshot.artworkURL) {
        done(std::nullopt);
        return;
    }
    download(*snapshot.artworkURL, maxRedirects, http, QPointer<QObject>(context), std::move(done));
}

std::optional<QByteArray> localData(const QUrl& url)
{
    if (url.scheme() == QLatin1String("data"))
        return dataURL(url);
    if (!url.isLocalFile())
        return std::nullopt;
    // The player names the file: a FIFO or a device there would block the
    // read or never end, also when swapped in after a look at the name.
    RegularFile::Contents file = RegularFile::read(url.toLocalFile(), maxBytes);
    if (!file.ok() || file.bytes.isEmpty())
        return std::nullopt;
    return std::move(file.bytes);
}

std::optional<Decoded> decode(const QByteArray& bytes)
{
    QImage picture = PictureDecoder::decode(bytes, {maxCoverPixels, QSize(largestShownSide, largestShownSide), false});
    if (picture.isNull())
        return std::nullopt;
    Decoded decoded;
    // Taken before the picture is moved away, since a moved-from image has no pixels to average.
    decoded.average = averageColor(picture);
    decoded.image = std::move(picture);
    return decoded;
}

std::optional<Rgb> averageColor(const QByteArray& bytes)
{
    const auto decoded = decode(bytes);
    return decoded ? decoded->average : std::nullopt;
}

std::optional<Rgb> averageColor(const QImage& image)
{
    if (image.isNull())
        return std::nullopt;
    // Averaging a small copy bounds the loop below to 24 × 24 = 576 pixels, whatever the cover's
    // size.
    const QImage thumbnail = image.scaled(tintThumbnailSide, tintThumbnailSide, Qt::KeepAspectRatio, Qt::SmoothTransformation)
                                 .convertToFormat(QImage::Format_ARGB32_Premultiplied);
    if (thumbnail.isNull())
        return std::nullopt;
    // The mean of premultiplied pixels: transparent parts darken the colour.
    double r = 0, g = 0, b = 0;
    // Counted from the real size, because the aspect ratio is kept: a 512 × 256 cover becomes 24 ×
    // 12, so 288 pixels and not 576.
    const qsizetype count = qsizetype(thumbnail.width()) * thumbnail.height();
    for (int y = 0; y < thumbnail.height(); ++y) {
        const QRgb* line = reinterpret_cast<const QRgb*>(thumbnail.constScanLine(y));
        for (int x = 0; x < thumbnail.width(); ++x) {
            r += qRed(line[x]);
            g += qGreen(line[x]);
            b += qBlue(line[x]);
        }
    }
    // Rounds to a whole 8-bit step before scaling to 0..1: a sum of 28,800 over 288 pixels is 100,
    // which gives about 0.392.
    const auto channel = [count](double sum) { return std::round(sum / double(count)) / 255.0; };
    return Rgb{channel(r), channel(g), channel(b)};
}

Hsb backgroundHSB(double red, double green, double blue)
{
    const QColor hsv = QColor::fromRgbF(float(std::clamp(red, 0.0, 1.0)), float(std::clamp(green, 0.0, 1.0)),
                                        float(std::clamp(blue, 0.0, 1.0)))
                           .toHsv();
    const double hue = std::max(double(hsv.hsvHueF()), 0.0);  // achromatic gives -1
    // Keeps the card dark but never black: white would give 0.62 and is cut to 0.36, black is
    // raised to 0.14, and a value of 0.4 gives 0.248. The saturation cap tones down vivid covers.
    return Hsb{hue, std::min(double(hsv.hsvSaturationF()), 0.65),
               std::clamp(double(hsv.valueF()) * 0.62, 0.14, 0.36)};
}

QColor tint(const Rgb& average)
{
    const Hsb hsb = backgroundHSB(average.red, average.green, average.blue);
    return QColor::fromHsvF(float(hsb.hue), float(hsb.saturation), float(hsb.brightness), 1.0f);
}

} // namespace PlaybackArtwork
