/*
 * Turns an ordered widget list into grid cells and derives page breaks, heights and frames from
 * them. placements() is the core: it marks taken cells in an Occupancy mask, honouring stored
 * cells before filling gaps by first fit. gridPages(), expandedHeight() and fitsSingleTab() each
 * run it on their own list, while gridHeight() and gridFrame() work from placements already made.
 * No state is kept between calls, so the same input gives the same layout.
 */
#include "UtilityDockLayout.h"

#include <algorithm>

namespace UtilityDockLayout {

namespace {

// The lower bound keeps divisions by the column count valid, and the upper one keeps every span
// within the four bits Occupancy uses.
int clampedColumns(int columns)
{
    return std::clamp(columns, 2, 4);
}

// Occupied cells as one bit mask of at most four columns per row.
class Occupancy {
public:
    explicit Occupancy(qsizetype rows) : m_rows(rows, 0) {}

    bool isFree(int row, int column, int span, int height) const
    {
        // A span of 2 at column 1 gives binary 11 shifted by one, 0110, which covers columns 1 and
        // 2.
        const quint8 mask = quint8(((1u << span) - 1u) << column);
        for (int r = row; r < row + height; ++r) {
            // Rows past the end of the mask count as free, and reserve() ignores them in the same
            // way.
            if (r < m_rows.size() && (m_rows[r] & mask))
                return false;
        }
        return true;
    }

    void reserve(int row, int column, int span, int height)
    {
        const quint8 mask = quint8(((1u << span) - 1u) << column);
        for (int r = row; r < row + height; ++r) {
            if (r < m_rows.size())
                m_rows[r] |= mask;
        }
    }

private:
    // Sized for 2n + 3 rows: 30 widgets need 63, which stays within the inline buffer.
    QVarLengthArray<quint8, 72> m_rows;
};

int usedRows(std::span<const GridPlacement> placements)
{
    int used = 0;
    for (const GridPlacement& p : placements)
        used = std::max(used, p.row + UtilityDock::rows(p.widget.size));
    return used;
}

} // namespace

Placements placements(std::span<const Widget> widgets, int columns)
{
    const int c = clampedColumns(columns);
    const qsizetype n = qsizetype(widgets.size());
    // First fit starts at row 2n + 1 at the latest and reaches two rows below it.
    Occupancy occupied(2 * n + 3);
    QVarLengthArray<std::optional<std::pair<int, int>>, 32> position(n);

    // Stored cells are claimed before any first fit, so a widget without a cell cannot take one
    // that belongs to a later widget. When two stored cells overlap, the earlier in the list wins
    // and the other goes to the second pass.
    for (qsizetype i = 0; i < n; ++i) {
        const Widget& w = widgets[std::size_t(i)];
        if (!w.gridColumn || !w.gridRow)
            continue;
        const int r = *w.gridRow;
        const int k = *w.gridColumn;
        const int h = UtilityDock::rows(w.size);
        const int s = std::min(UtilityDock::columns(w.size), c);
        if (r >= 0 && k >= 0 && r + h <= pageRows && k + s <= c && occupied.isFree(r, k, s, h)) {
            occupied.reserve(r, k, s, h);
            position[i] = std::pair(r, k);
        }
    }

    for (qsizetype i = 0; i < n; ++i) {
        if (position[i])
            continue;
        const Widget& w = widgets[std::size_t(i)];
        const int h = UtilityDock::rows(w.size);
        const int s = std::min(UtilityDock::columns(w.size), c);
        // Scans rows from the top and columns from the left, so a later widget may fill a gap
        // above an earlier one. The break leaves only the inner loop; the position test ends the
        // outer one.
        for (int r = 0; r <= 2 * n + 1 && !position[i]; ++r) {
            for (int k = 0; k <= c - s; ++k) {
                if (occupied.isFree(r, k, s, h)) {
                    occupied.reserve(r, k, s, h);
                    position[i] = std::pair(r, k);
                    break;
                }
            }
        }
    }

    Placements out;
    for (qsizetype i = 0; i < n; ++i) {
        // Positions are held as row then column, while GridPlacement takes the column first.
        if (position[i])
            out.append(GridPlacement{widgets[std::size_t(i)], position[i]->second, position[i]->first});
    }
    return out;
}

QList<QList<Widget>> gridPages(std::span<const Widget> widgets, int columns, int maxRows)
{
    const int m = std::max(maxRows, pageRows);
    QList<QList<Widget>> out;
    std::size_t start = 0;
    for (std::size_t i = 0; i < widgets.size(); ++i) {
        // The current page is always the run from start to i - 1.
        const Placements candidate = placements(widgets.subspan(start, i - start + 1), columns);
        // A widget that is too tall by itself still gets a page, because the first of a run is not
        // split off. On two columns, three one-row widgets spanning both would use 3 rows, so the
        // third starts a new page.
        if (i > start && usedRows(candidate) > m) {
            out << QList<Widget>(widgets.begin() + qsizetype(start), widgets.begin() + qsizetype(i));
            start = i;
        }
    }
    // An empty list gives one empty page, so the result has at least one entry.
    if (start < widgets.size() || widgets.empty())
        out << QList<Widget>(widgets.begin() + qsizetype(start), widgets.end());
    return out;
}

double gridHeight(std::span<const GridPlacement> placements, double cellHeight)
{
    const int used = usedRows(placements);
    if (used == 0)
        return 76;
    // Gaps lie only between rows: two rows of 166 give 332 + 10 = 342.
    return used * cellHeight + gridGap * (used - 1);
}

double expandedHeight(double durevHeight, const Page& page, int columns, double maxHeight)
{
    const Placements laidOut = placements(page.widgets, columns);
    const double height = gridHeight(laidOut, gridCellHeight) + durevHeight + verticalChrome;
    // The cap is applied last, so maxHeight wins even when it is below the minimum.
    return std::min(std::max(height, durevHeight + 220), maxHeight);
}

bool fitsSingleTab(std::span<const Widget> widgets, int columns)
{
    // Has to come first, because placements() trims a span to the column count and would make a
    // widget that is too wide look as if it fitted.
    if (std::ranges::any_of(widgets, [columns](const Widget& w) { return UtilityDock::columns(w.size) > columns; }))
        return false;
    const Placements laidOut = placements(widgets, columns);
    if (std::size_t(laidOut.size()) != widgets.size())
        return false;
    // placements() keeps list order, so each widget's placement sits at its own index.
    for (std::size_t i = 0; i < widgets.size(); ++i) {
        const Widget& w = widgets[i];
        const GridPlacement& p = laidOut[qsizetype(i)];
        // A stored cell that was out of range or already taken has been replaced by first fit,
        // which counts as not fitting.
        if (w.gridColumn && w.gridRow && (p.column != *w.gridColumn || p.row != *w.gridRow))
            return false;
        if (p.row + UtilityDock::rows(w.size) > pageRows)
            return false;
    }
    return true;
}

QRectF gridFrame(const GridPlacement& placement, double contentWidth, int columns, double cellHeight)
{
    const int n = clampedColumns(columns);
    // With a content width of 430 and four columns a cell is (430 - 30) / 4 = 100 wide, so a span
    // of 2 at column 1 starts at 110 and is 210 wide, inner gap included.
    const double cellWidth = std::max((contentWidth - gridGap * (n - 1)) / n, 1.0);
    const int s = std::min(UtilityDock::columns(placement.widget.size), n);
    const int h = UtilityDock::rows(placement.widget.size);
    return QRectF(placement.column * (cellWidth + gridGap), placement.row * (cellHeight + gridGap),
                  s * cellWidth + gridGap * (s - 1), h * cellHeight + gridGap * (h - 1));
}

double cellHeight(double availableHeight, double durevHeight, int rows)
{
    const int r = std::max(rows, 1);
    // Takes off the same chrome that expandedHeight() adds. With 402 available, no notch height
    // and two rows, 242 is left and a cell gets (242 - 10) / 2 = 116; more room does not stretch
    // it past gridCellHeight.
    const double space = std::max(availableHeight - (durevHeight + verticalChrome), 0.0);
    const double cell = (space - gridGap * (r - 1)) / r;
    return std::clamp(cell, 1.0, gridCellHeight);
}

} // namespace UtilityDockLayout
