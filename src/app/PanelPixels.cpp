#include "PanelPixels.h"

#include <algorithm>
#include <cstring>
#include <utility>
#include <vector>

namespace {

// The runs of kept pixels of each row as rectangles, a row with the same
// runs as the one above widening that band instead: a frame's cut costs a
// pass over its pixels and a few rectangles, not a bitmap.
class RowRuns {
public:
    void reset()
    {
        m_rects.clear();
        m_row.clear();
        m_previous.clear();
        m_band = 0;
    }
    // Pixels from up to before to of the current row are kept.
    void run(int from, int to) { m_row.emplace_back(from, to); }
    void endRow(int y)
    {
        if (!m_row.empty() && m_row == m_previous && m_rects.back().bottom() == y - 1) {
            for (size_t i = m_band; i < m_rects.size(); ++i)
                m_rects[i].setBottom(y);
        } else {
            m_band = m_rects.size();
            for (const auto& [from, to] : m_row)
                m_rects.emplace_back(from, y, to - from, 1);
        }
        m_previous.swap(m_row);
        m_row.clear();
    }
    // Bands of equal height, sorted, none touching another in its band:
    // what setRects takes as it stands.
    QRegion region() const
    {
        QRegion region;
        region.setRects(m_rects.data(), int(m_rects.size()));
        return region;
    }

private:
    std::vector<QRect> m_rects;
    std::vector<std::pair<int, int>> m_row;
    std::vector<std::pair<int, int>> m_previous;
    size_t m_band = 0;
};

} // namespace

namespace {

// Reads each row of area of image as rowAt(y) leaves it: a row laid just
// before it is read is still in the cache.
template <typename RowAt>
std::pair<QRegion, QRegion> read(const QImage& image, const QRect& area, RowAt rowAt)
{
    const QRect rows = area.intersected(image.rect());
    // Kept from frame to frame: a frame's cut allocates only its regions.
    static thread_local RowRuns shown;
    static thread_local RowRuns black;
    shown.reset();
    black.reset();
    // Shown: an alpha of 128 or more, the pixel's top bit. Black: shown,
    // and red, green and blue each under 16, their top four bits clear.
    constexpr quint32 shownBit = 0x80000000u;
    constexpr quint64 shownBits = 0x8000000080000000ull;
    constexpr quint32 brightBits = 0x00f0f0f0u;
    const int end = rows.right() + 1;
    for (int y = rows.top(); y <= rows.bottom(); ++y) {
        const QRgb* line = rowAt(y);
        // Run by run: most of a frame is clear or one colour.
        int x = rows.left();
        while (x < end) {
            // Four pixels a step across what is clear.
            for (; x + 4 <= end; x += 4) {
                quint64 pairs[2];
                std::memcpy(pairs, line + x, sizeof pairs);
                if (((pairs[0] | pairs[1]) & shownBits) != 0)
                    break;
            }
            while (x < end && !(line[x] & shownBit))
                ++x;
            if (x == end)
                break;
            const int from = x;
            int blackFrom = -1;
            for (; x < end; ++x) {
                const QRgb c = line[x];
                if (!(c & shownBit))
                    break;
                const bool dark = (c & brightBits) == 0;
                if (dark && blackFrom < 0) {
                    blackFrom = x;
                } else if (!dark && blackFrom >= 0) {
                    black.run(blackFrom, x);
                    blackFrom = -1;
                }
            }
            if (blackFrom >= 0)
                black.run(blackFrom, x);
            shown.run(from, x);
        }
        shown.endRow(y);
        black.endRow(y);
    }
    return {shown.region(), black.region()};
}

// A premultiplied pixel over another, as the raster engine blends them.
inline QRgb over(QRgb s, QRgb d)
{
    if (s >= 0xff000000u)
        return s;
    if (s == 0)
        return d;
    const uint a = 255 - qAlpha(s);
    uint t = (d & 0xff00ff) * a;
    t = ((t + ((t >> 8) & 0xff00ff) + 0x800080) >> 8) & 0xff00ff;
    uint u = ((d >> 8) & 0xff00ff) * a;
    u = (u + ((u >> 8) & 0xff00ff) + 0x800080) & 0xff00ff00;
    return s + (u | t);
}

} // namespace

std::pair<QRegion, QRegion> PanelPixels::shownAndBlack(const QImage& image, const QRect& area)
{
    return read(image, area, [&image](int y) { return reinterpret_cast<const QRgb*>(image.constScanLine(y)); });
}

std::pair<QRegion, QRegion> PanelPixels::layAndRead(QImage& image, const QRect& area, const QImage& top,
                                                    const QImage& under, const QPoint& at)
{
    const QRect rect = area.intersected(image.rect()) & QRect(at, top.size());
    const int width = rect.width();
    const int left = rect.left();
    // Written through bits() once: scanLine() would check for a shared copy every row.
    uchar* bits = rect.isEmpty() ? nullptr : image.bits();
    const qsizetype stride = image.bytesPerLine();
    return read(image, rect, [&](int y) {
        auto* line = reinterpret_cast<QRgb*>(bits + y * stride);
        const int row = y - at.y();
        const auto* s = reinterpret_cast<const QRgb*>(top.constScanLine(row)) + (left - at.x());
        QRgb* d = line + left;
        if (under.isNull()) {
            std::copy(s, s + width, d);
        } else {
            const auto* u = reinterpret_cast<const QRgb*>(under.constScanLine(row)) + (left - at.x());
            for (int x = 0; x < width; ++x)
                d[x] = over(s[x], u[x]);
        }
        return const_cast<const QRgb*>(line);
    });
}

bool PanelPixels::isTransparent(const QImage& image)
{
    for (int y = 0; y < image.height(); ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        if (std::any_of(line, line + image.width(), [](QRgb c) { return qAlpha(c) != 0; }))
            return false;
    }
    return true;
}
