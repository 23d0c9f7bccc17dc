#include "GlowLayer.h"

#include "DeviceArea.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

constexpr int boxPasses = 3;

// Averages are taken by a fixed-point reciprocal: a division per pixel
// costs more than the rest of the blur together.
struct BoxAverage {
    int radius;
    quint32 reciprocal;
    explicit BoxAverage(int r) : radius(r), reciprocal((65536u + quint32(r)) / quint32(2 * r + 1)) {}
    uchar operator()(quint32 sum) const { return uchar(std::min<quint32>((sum * reciprocal + 32768u) >> 16, 255u)); }
};

// One box pass along a row; in and out must not overlap.
void boxRow(const uchar* in, uchar* out, int count, const BoxAverage& box)
{
    quint32 sum = 0;
    for (int i = 0; i < std::min(box.radius, count); ++i)
        sum += in[i];
    for (int i = 0; i < count; ++i) {
        const int entering = i + box.radius;
        const int leaving = i - box.radius - 1;
        if (entering < count)
            sum += in[entering];
        if (leaving >= 0)
            sum -= in[leaving];
        out[i] = box(sum);
    }
}

// One box pass down every column at once, row by row, so the memory is
// walked in order; in and out must not overlap.
void boxColumns(const uchar* in, qsizetype inStride, uchar* out, qsizetype outStride, int width, int height,
                const BoxAverage& box, quint32* sums)
{
    std::fill(sums, sums + width, 0u);
    for (int y = 0; y < std::min(box.radius, height); ++y) {
        const uchar* row = in + y * inStride;
        for (int x = 0; x < width; ++x)
            sums[x] += row[x];
    }
    for (int y = 0; y < height; ++y) {
        const int entering = y + box.radius;
        const int leaving = y - box.radius - 1;
        if (entering < height) {
            const uchar* row = in + entering * inStride;
            for (int x = 0; x < width; ++x)
                sums[x] += row[x];
        }
        if (leaving >= 0) {
            const uchar* row = in + leaving * inStride;
            for (int x = 0; x < width; ++x)
                sums[x] -= row[x];
        }
        uchar* target = out + y * outStride;
        for (int x = 0; x < width; ++x)
            target[x] = box(sums[x]);
    }
}

// Up to this radius a box's sum of 8-bit values fits 16 bits, and the
// passes run on 16-bit sums, many columns at once.
constexpr int narrowRadius = 128;

// sums[x] += row[x] (or -=), wrapping: a sum may pass 65535 between adding
// the entering row and taking out the leaving one.
template<bool add>
void accumulateRow(quint16* sums, const uchar* row, int width)
{
    int x = 0;
#if defined(__SSE2__)
    const __m128i zero = _mm_setzero_si128();
    for (; x + 16 <= width; x += 16) {
        const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(row + x));
        auto* target = reinterpret_cast<__m128i*>(sums + x);
        __m128i low = _mm_loadu_si128(target);
        __m128i high = _mm_loadu_si128(target + 1);
        if constexpr (add) {
            low = _mm_add_epi16(low, _mm_unpacklo_epi8(bytes, zero));
            high = _mm_add_epi16(high, _mm_unpackhi_epi8(bytes, zero));
        } else {
            low = _mm_sub_epi16(low, _mm_unpacklo_epi8(bytes, zero));
            high = _mm_sub_epi16(high, _mm_unpackhi_epi8(bytes, zero));
        }
        _mm_storeu_si128(target, low);
        _mm_storeu_si128(target + 1, high);
    }
#endif
    for (; x < width; ++x)
        sums[x] = quint16(add ? sums[x] + row[x] : sums[x] - row[x]);
}

// out[x] = box(sums[x]): the high half of sum * reciprocal, rounded by the
// top bit of the low half, as BoxAverage does it.
void averageRow(const quint16* sums, uchar* out, int width, const BoxAverage& box)
{
    int x = 0;
#if defined(__SSE2__)
    const __m128i reciprocal = _mm_set1_epi16(short(box.reciprocal));
    for (; x + 16 <= width; x += 16) {
        const auto* source = reinterpret_cast<const __m128i*>(sums + x);
        const auto average = [&](__m128i sum) {
            return _mm_add_epi16(_mm_mulhi_epu16(sum, reciprocal),
                                 _mm_srli_epi16(_mm_mullo_epi16(sum, reciprocal), 15));
        };
        const __m128i low = average(_mm_loadu_si128(source));
        const __m128i high = average(_mm_loadu_si128(source + 1));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + x), _mm_packus_epi16(low, high));
    }
#endif
    for (; x < width; ++x)
        out[x] = box(sums[x]);
}

// boxColumns on 16-bit sums, for radii up to narrowRadius.
void boxColumnsNarrow(const uchar* in, qsizetype inStride, uchar* out, qsizetype outStride, int width, int height,
                      const BoxAverage& box, quint16* sums)
{
    std::fill(sums, sums + width, quint16(0));
    for (int y = 0; y < std::min(box.radius, height); ++y)
        accumulateRow<true>(sums, in + y * inStride, width);
    for (int y = 0; y < height; ++y) {
        const int entering = y + box.radius;
        const int leaving = y - box.radius - 1;
        if (entering < height)
            accumulateRow<true>(sums, in + entering * inStride, width);
        if (leaving >= 0)
            accumulateRow<false>(sums, in + leaving * inStride, width);
        averageRow(sums, out + y * outStride, width, box);
    }
}

void transpose(const uchar* in, qsizetype inStride, uchar* out, qsizetype outStride, int width, int height)
{
    // In tiles, so both sides are walked within a few cache lines.
    constexpr int tile = 32;
    for (int y0 = 0; y0 < height; y0 += tile) {
        for (int x0 = 0; x0 < width; x0 += tile) {
            for (int y = y0; y < std::min(y0 + tile, height); ++y) {
                const uchar* row = in + y * inStride;
                for (int x = x0; x < std::min(x0 + tile, width); ++x)
                    out[x * outStride + y] = row[x];
            }
        }
    }
}

} // namespace

int GlowLayer::boxRadius(double sigma)
{
    if (!(sigma > 0))
        return 0;
    const double idealWidth = std::sqrt(12 * sigma * sigma / boxPasses + 1);
    // Clamped before the conversion: a huge sigma would overflow an int.
    return int(std::clamp(std::round((idealWidth - 1) / 2), 1.0, double(maximumBoxRadius)));
}

qint64 GlowLayer::heldBytes() const
{
    const auto bytes = [](const auto& buffer) { return qint64(buffer.capacity() * sizeof(buffer[0])); };
    return m_mask.sizeInBytes() + m_tinted.sizeInBytes() + bytes(m_blur.plane) + bytes(m_blur.row) +
           bytes(m_blur.sums) + bytes(m_blur.mixed) + bytes(m_blur.coverage) + bytes(m_blur.transposed) +
           bytes(m_blur.narrowSums) + m_outlines.heldBytes();
}

void GlowLayer::release()
{
    if (m_maskPainter.isActive())
        m_maskPainter.end();
    m_mask = QImage();
    m_tinted = QImage();
    m_outlines.release();
    m_blur = BlurBuffers();
}

void GlowLayer::blurAlpha(uchar* bits, int width, int height, qsizetype stride, int radius, BlurBuffers& buffers)
{
    if (radius <= 0 || width <= 0 || height <= 0)
        return;
    const BoxAverage box(radius);
    const size_t pixels = size_t(width) * size_t(height);
    buffers.plane.resize(std::max(buffers.plane.size(), pixels));
    uchar* plane = buffers.plane.data();

    if (radius <= narrowRadius) {
        // Along the rows as down the columns of the transposed plane, where
        // many rows are summed at once.
        buffers.transposed.resize(std::max(buffers.transposed.size(), pixels));
        buffers.narrowSums.resize(std::max(buffers.narrowSums.size(), size_t(std::max(width, height))));
        uchar* transposed = buffers.transposed.data();
        quint16* sums = buffers.narrowSums.data();
        transpose(bits, stride, transposed, height, width, height);
        boxColumnsNarrow(transposed, height, plane, height, height, width, box, sums);
        boxColumnsNarrow(plane, height, transposed, height, height, width, box, sums);
        boxColumnsNarrow(transposed, height, plane, height, height, width, box, sums);
        transpose(plane, height, bits, stride, height, width);
        boxColumnsNarrow(bits, stride, plane, width, width, height, box, sums);
        boxColumnsNarrow(plane, width, bits, stride, width, height, box, sums);
        boxColumnsNarrow(bits, stride, plane, width, width, height, box, sums);
    } else {
        buffers.row.resize(std::max(buffers.row.size(), size_t(width)));
        buffers.sums.resize(std::max(buffers.sums.size(), size_t(width)));
        uchar* row = buffers.row.data();
        for (int y = 0; y < height; ++y) {
            uchar* line = bits + y * stride;
            boxRow(line, row, width, box);
            boxRow(row, plane, width, box);
            boxRow(plane, line, width, box);
        }
        // Down the columns, to and fro between the image and the scratch plane.
        boxColumns(bits, stride, plane, width, width, height, box, buffers.sums.data());
        boxColumns(plane, width, bits, stride, width, height, box, buffers.sums.data());
        boxColumns(bits, stride, plane, width, width, height, box, buffers.sums.data());
    }
    for (int y = 0; y < height; ++y)
        std::memcpy(bits + y * stride, plane + y * width, size_t(width));
}

void GlowLayer::drawGlow(QPainter& painter, const QPainterPath& path, const QPen& pen, const QColor& glowColor,
                         double radius)
{
    const QTransform toDevice = painter.deviceTransform();
    const double deviceScale = std::sqrt(std::abs(toDevice.determinant()));
    const double sigma = radius * deviceScale / 2;
    // A wide glow is soft enough to be blurred at half resolution, which
    // quarters the work; it is scaled back up before it is tinted.
    const int factor = sigma >= 2.5 ? 2 : 1;
    const int box = boxRadius(sigma / factor);
    const double reach = pen.widthF() / 2 + 1;
    const int margin = (boxPasses * box + 1) * factor;

    QRectF deviceBounds = toDevice.mapRect(path.controlPointRect().adjusted(-reach, -reach, reach, reach));
    deviceBounds.adjust(-margin, -margin, margin, margin);
    // Nothing outside the clip and the device can show.
    const QRect area = visibleDeviceArea(painter, deviceBounds);

    if (box > 0 && !area.isEmpty() && glowColor.alpha() > 0) {
        const QSize maskSize((area.width() + factor - 1) / factor, (area.height() + factor - 1) / factor);
        if (m_tinted.width() < area.width() || m_tinted.height() < area.height())
            m_tinted = QImage(area.size().expandedTo(m_tinted.size()), QImage::Format_ARGB32_Premultiplied);
        // Out of memory: the glow is left out, the stroke still drawn.
        if (m_tinted.isNull())
            return;

        const int strokeAlpha = pen.color().alpha();
        const QTransform toMask = toDevice * QTransform::fromTranslate(-area.x(), -area.y()) *
                                  QTransform::fromScale(1.0 / factor, 1.0 / factor);
        m_blur.coverage.resize(std::max(m_blur.coverage.size(), size_t(maskSize.width()) * size_t(maskSize.height())));
        // The stroke's coverage straight into the blur's plane; only a pen
        // the stroker cannot outline, or an outsized outline, goes through
        // a painter on the mask.
        const bool outlined = pen.style() == Qt::SolidLine && !pen.isCosmetic() && pen.widthF() > 0 &&
                              m_outlines.coverage(OutlineRaster::strokeOutline(m_stroker, path, pen), toMask,
                                                  maskSize, m_blur.coverage.data(), maskSize.width(), strokeAlpha);
        if (!outlined && !strokeMask(path, pen, maskSize, toMask))
            return;
        blurAlpha(m_blur.coverage.data(), maskSize.width(), maskSize.height(), maskSize.width(), box, m_blur);

        // Coverage to premultiplied glow colour, once per level rather than per pixel.
        std::array<QRgb, 256> tint;
        const QRgb base = glowColor.rgba();
        for (int a = 0; a < 256; ++a) {
            const int alpha = (a * qAlpha(base) + 127) / 255;
            tint[size_t(a)] = qPremultiply(qRgba(qRed(base), qGreen(base), qBlue(base), alpha));
        }
        if (factor == 1) {
            for (int y = 0; y < area.height(); ++y) {
                const uchar* in = m_blur.coverage.data() + size_t(y) * size_t(maskSize.width());
                auto* out = reinterpret_cast<QRgb*>(m_tinted.scanLine(y));
                for (int x = 0; x < area.width(); ++x)
                    out[x] = tint[in[x]];
            }
        } else {
            upscaleTinted(maskSize, area.size(), tint.data());
        }

        drawAtDeviceArea(painter, area, m_tinted, painter.opacity());
    }
}

bool GlowLayer::strokeMask(const QPainterPath& path, const QPen& pen, QSize maskSize, const QTransform& toMask)
{
    if (m_mask.width() < maskSize.width() || m_mask.height() < maskSize.height()) {
        if (m_maskPainter.isActive())
            m_maskPainter.end();
        m_mask = QImage(maskSize.expandedTo(m_mask.size()), QImage::Format_ARGB32_Premultiplied);
    }
    if (m_mask.isNull())
        return false;
    for (int y = 0; y < maskSize.height(); ++y)
        std::memset(m_mask.scanLine(y), 0, size_t(maskSize.width()) * sizeof(QRgb));
    // Opening a painter allocates, so the one on the mask is kept; what it
    // depends on is set afresh for every glow.
    QPainter& mask = m_maskPainter;
    if (!mask.isActive()) {
        mask.begin(&m_mask);
        mask.setRenderHint(QPainter::Antialiasing);
    }
    // The clip is given in the mask's pixels, before any transform.
    mask.resetTransform();
    mask.setClipRect(QRect(QPoint(0, 0), maskSize), Qt::ReplaceClip);
    mask.setTransform(toMask);
    // Opaque, so the raster engine blends on this thread; the stroke's own
    // alpha is applied when the coverage is read out.
    QPen opaque = pen;
    opaque.setColor(Qt::black);
    mask.strokePath(path, opaque);

    const int strokeAlpha = pen.color().alpha();
    for (int y = 0; y < maskSize.height(); ++y) {
        const auto* in = reinterpret_cast<const QRgb*>(m_mask.constScanLine(y));
        uchar* out = m_blur.coverage.data() + size_t(y) * size_t(maskSize.width());
        for (int x = 0; x < maskSize.width(); ++x)
            out[x] = uchar((qAlpha(in[x]) * strokeAlpha + 127) / 255);
    }
    return true;
}

void GlowLayer::upscaleTinted(QSize maskSize, QSize size, const QRgb* tint)
{
    // Bilinear doubling: each output pixel lies a quarter of a mask pixel
    // from its nearest mask pixel, so the weights are 3 and 1 both ways.
    // Beyond the mask counts as 0, as the margin around the stroke is.
    const int w = maskSize.width();
    const int h = maskSize.height();
    m_blur.mixed.resize(std::max(m_blur.mixed.size(), size_t(w) + 2));
    quint32* mixed = m_blur.mixed.data() + 1; // mixed[-1] and mixed[w] stay 0
    mixed[-1] = 0;
    mixed[w] = 0;
    const auto maskRow = [&](int row) -> const uchar* {
        return row >= 0 && row < h ? m_blur.coverage.data() + size_t(row) * size_t(w) : nullptr;
    };
    for (int y = 0; y < size.height(); ++y) {
        const int i = y / 2;
        const uchar* nearRow = maskRow(i);
        const uchar* farRow = maskRow(y % 2 == 0 ? i - 1 : i + 1);
        for (int j = 0; j < w; ++j)
            mixed[j] = 3u * (nearRow ? nearRow[j] : 0u) + (farRow ? farRow[j] : 0u);
        auto* out = reinterpret_cast<QRgb*>(m_tinted.scanLine(y));
        for (int x = 0; x < size.width(); ++x) {
            const int j = x / 2;
            const quint32 sum = 3u * mixed[j] + mixed[x % 2 == 0 ? j - 1 : j + 1];
            out[x] = tint[(sum + 8) >> 4];
        }
    }
}
