#include "PanelPixels.h"

#include <algorithm>
#include <utility>
#include <vector>

namespace {

// The runs of kept pixels of each row as rectangles, a row with the same
// runs as the one above widening that band instead: a frame's cut costs a
// pass over its pixels and a few rectangles, not a bitmap.
class RowRuns {
public:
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

std::pair<QRegion, QRegion> PanelPixels::shownAndBlack(const QImage& image, const QRect& area)
{
    const QRect rows = area.intersected(image.rect());
    RowRuns shown;
    RowRuns black;
    const int end = rows.right() + 1;
    for (int y = rows.top(); y <= rows.bottom(); ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        // Run by run: most of a frame is clear or one colour.
        int x = rows.left();
        while (x < end) {
            while (x < end && qAlpha(line[x]) < 128)
                ++x;
            if (x == end)
                break;
            const int from = x;
            int blackFrom = -1;
            for (; x < end; ++x) {
                const QRgb c = line[x];
                if (qAlpha(c) < 128)
                    break;
                const bool dark = qRed(c) < 16 && qGreen(c) < 16 && qBlue(c) < 16;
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

bool PanelPixels::isTransparent(const QImage& image)
{
    for (int y = 0; y < image.height(); ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        if (std::any_of(line, line + image.width(), [](QRgb c) { return qAlpha(c) != 0; }))
            return false;
    }
    return true;
}
