#pragma once

#include "UtilityDockTypes.h"

#include <QList>
#include <QRectF>
#include <QVarLengthArray>

#include <span>

// The dock's geometry and the pure rules that turn a page's widget list into
// grid cells, pages of rows, heights and frames. The per-frame functions work
// in fixed buffers: pages hold at most 30 widgets, so they never allocate.
namespace UtilityDockLayout {

using Widget = UtilityDock::Widget;
using Page = UtilityDock::Page;

constexpr double gridCellHeight = 166;
constexpr double gridGap = 10;
constexpr double dockHeaderHeight = 36;
constexpr double tabStripHeight = 46;
constexpr double contentSideGutter = 20;
constexpr double bottomPadding = 32;
constexpr double headerToTabs = 14;
constexpr double tabsToPanel = 16;
constexpr double collapsedHoverSideSlop = 18;
constexpr double collapsedHoverBottomSlop = 16;
constexpr double expandedHoverSideSlop = 10;
constexpr double expandedHoverBottomSlop = 12;
constexpr int overlayLevel = 1000;
// Everything of the open dock above and below the grid, besides the notch.
constexpr double verticalChrome = 16 + dockHeaderHeight + tabsToPanel + headerToTabs + tabStripHeight + bottomPadding;
// Rows a page is laid out in.
constexpr int pageRows = 2;

struct GridPlacement {
    Widget widget;
    int column = 0;
    int row = 0;

    QUuid id() const { return widget.id; }
    friend bool operator==(const GridPlacement&, const GridPlacement&) = default;
};

// Holds a whole page's placements without touching the heap.
using Placements = QVarLengthArray<GridPlacement, 32>;

// Stored cells first (inside the first two rows, in list order), then first
// fit; one placement per widget, in list order.
Placements placements(std::span<const Widget> widgets, int columns);
// Consecutive runs of the list that each fit maxRows rows (at least 2).
QList<QList<Widget>> gridPages(std::span<const Widget> widgets, int columns, int maxRows);
double gridHeight(std::span<const GridPlacement> placements, double cellHeight);
double expandedHeight(double durevHeight, const Page& page, int columns, double maxHeight);
// Whether the list lies inside two rows with every stored cell kept.
bool fitsSingleTab(std::span<const Widget> widgets, int columns);
// In the grid's own coordinates, y downwards.
QRectF gridFrame(const GridPlacement& placement, double contentWidth, int columns, double cellHeight);
double cellHeight(double availableHeight, double durevHeight, int rows);

} // namespace UtilityDockLayout
