#include "PanelPixels.h"

#include <algorithm>
#include <cstring>
#include <iterator>
#include <utility>

namespace {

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

namespace PanelPixels {

void Cut::reset(int rows)
{
    for (Rows* r : {&m_shown, &m_black}) {
        // Cleared rather than dropped: each row keeps its room.
        for (Runs& runs : r->rows)
            runs.clear();
        r->rows.resize(size_t(std::max(rows, 0)));
        r->stale = true;
    }
}

bool Cut::keep(Rows& rows, int y, Runs& runs)
{
    Runs& kept = rows.rows[size_t(y)];
    if (kept == runs)
        return false;
    kept.swap(runs);
    rows.stale = true;
    return true;
}

// Reads each row as rowAt(y) leaves it: a row laid just before it is read
// is still in the cache.
template <typename RowAt>
Change Cut::read(const QImage& image, int top, int bottom, RowAt rowAt)
{
    Change change;
    top = std::max(top, 0);
    bottom = std::min({bottom, image.height() - 1, int(m_shown.rows.size()) - 1});
    // Shown: an alpha of 128 or more, the pixel's top bit. Black: shown,
    // and red, green and blue each under 16, their top four bits clear.
    constexpr quint32 shownBit = 0x80000000u;
    constexpr quint64 shownBits = 0x8000000080000000ull;
    constexpr quint32 brightBits = 0x00f0f0f0u;
    const int end = image.width();
    for (int y = top; y <= bottom; ++y) {
        const QRgb* line = rowAt(y);
        m_rowShown.clear();
        m_rowBlack.clear();
        // Run by run: most of a frame is clear or one colour.
        int x = 0;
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
                    m_rowBlack.emplace_back(blackFrom, x);
                    blackFrom = -1;
                }
            }
            if (blackFrom >= 0)
                m_rowBlack.emplace_back(blackFrom, x);
            m_rowShown.emplace_back(from, x);
        }
        change.shown = keep(m_shown, y, m_rowShown) || change.shown;
        change.black = keep(m_black, y, m_rowBlack) || change.black;
    }
    return change;
}

Change Cut::read(const QImage& image, int top, int bottom)
{
    return read(image, top, bottom, [&image](int y) { return reinterpret_cast<const QRgb*>(image.constScanLine(y)); });
}

Change Cut::layAndRead(QImage& image, const QRect& area, const QImage& top, const QImage& under, const QPoint& at)
{
    const QRect rect = area.intersected(image.rect()) & QRect(at, top.size());
    if (rect.isEmpty())
        return {};
    const int width = rect.width();
    const int left = rect.left();
    // Written through bits() once: scanLine() would check for a shared copy every row.
    uchar* bits = image.bits();
    const qsizetype stride = image.bytesPerLine();
    int changedLeft = width;
    int changedRight = -1;
    int changedTop = -1;
    int changedBottom = -1;
    Change change = read(image, rect.top(), rect.bottom(), [&](int y) {
        auto* line = reinterpret_cast<QRgb*>(bits + y * stride);
        const int row = y - at.y();
        const auto* s = reinterpret_cast<const QRgb*>(top.constScanLine(row)) + (left - at.x());
        const auto* u = under.isNull() ? nullptr : reinterpret_cast<const QRgb*>(under.constScanLine(row)) + (left - at.x());
        QRgb* d = line + left;
        int first = width;
        int last = -1;
        if (!u) {
            // Most rows of a frame are as they were: compared at memcmp's pace.
            if (std::memcmp(d, s, size_t(width) * sizeof(QRgb)) != 0) {
                first = int(std::mismatch(s, s + width, d).first - s);
                const auto end = std::make_reverse_iterator(s + width);
                last = width - 1 - int(std::mismatch(end, std::make_reverse_iterator(s), std::make_reverse_iterator(d + width)).first - end);
                std::copy(s + first, s + last + 1, d + first);
            }
        } else {
            for (int x = 0; x < width; ++x) {
                const QRgb laid = over(s[x], u[x]);
                if (laid != d[x]) {
                    d[x] = laid;
                    first = std::min(first, x);
                    last = x;
                }
            }
        }
        if (last >= 0) {
            changedLeft = std::min(changedLeft, first);
            changedRight = std::max(changedRight, last);
            if (changedTop < 0)
                changedTop = y;
            changedBottom = y;
        }
        return const_cast<const QRgb*>(line);
    });
    if (changedTop >= 0)
        change.pixels = QRect(QPoint(left + changedLeft, changedTop), QPoint(left + changedRight, changedBottom));
    return change;
}

// A row with the same runs as the one above widens that band instead: a
// cut costs a few rectangles, not a bitmap.
const std::vector<QRect>& Cut::rects(const Rows& rows, std::vector<QRect>& out)
{
    if (!rows.stale)
        return out;
    out.clear();
    size_t band = 0;
    for (size_t y = 0; y < rows.rows.size(); ++y) {
        const Runs& runs = rows.rows[y];
        if (runs.empty())
            continue;
        if (y > 0 && runs == rows.rows[y - 1]) {
            for (size_t i = band; i < out.size(); ++i)
                out[i].setBottom(int(y));
        } else {
            band = out.size();
            for (const auto& [from, to] : runs)
                out.emplace_back(from, int(y), to - from, 1);
        }
    }
    rows.stale = false;
    return out;
}

QRegion region(const std::vector<QRect>& bandedRects)
{
    QRegion region;
    region.setRects(bandedRects.data(), int(bandedRects.size()));
    return region;
}

bool isTransparent(const QImage& image)
{
    for (int y = 0; y < image.height(); ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        if (std::any_of(line, line + image.width(), [](QRgb c) { return qAlpha(c) != 0; }))
            return false;
    }
    return true;
}

} // namespace PanelPixels
