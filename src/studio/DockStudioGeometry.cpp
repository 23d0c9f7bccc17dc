/*
 * Works out how large the dock preview is and how the studio page is laid out around it, from its
 * arguments and without stored state. The base width feeds the live width limit, which in turn
 * feeds the stage width; the live height limit feeds the stage height. The resulting stage size
 * goes into stageScale, which fits it to the preview column.
 */
#include "DockStudioGeometry.h"

#include "DisplayInfo.h"
#include "GalleryRules.h"
#include "UtilityDockLayout.h"
#include "UtilityDockViewRules.h"

#include <algorithm>
#include <cmath>

namespace DockStudioGeometry {

namespace {
// The dock's widest setting adds this much to the base width.
constexpr double widestExtra = 250;
// A shown stage never collapses to nothing or divides by zero.
double positive(double value)
{
    return std::isfinite(value) && value > 0 ? value : 0;
}
} // namespace

QSizeF durevSize(const QList<DisplayInfo>& displays, const QString& selectedDisplay, const Appearance& draft)
{
    return GalleryRules::hardwareSize(displays, selectedDisplay, draft);
}

std::optional<QSizeF> screenSize(const QList<DisplayInfo>& displays, const QString& selectedDisplay)
{
    const auto it = std::ranges::find(displays, selectedDisplay, &DisplayInfo::id);
    return it != displays.end() ? std::optional(it->screen.frame.size()) : std::nullopt;
}

double baseWidth(double durevWidth)
{
    return UtilityDockViewRules::openWidth(durevWidth, UtilityDock::DockWidth::Standard, std::nullopt);
}

double liveHeightLimit(QSizeF durevSize, std::optional<QSizeF> screenSize)
{
    // A height of 38 gives 726; a 900-point screen leaves 852, so 726 wins. Without a screen the
    // limit is 720.
    const double a = std::max(durevSize.height() + 688, 720.0);
    return std::min(screenSize ? screenSize->height() - 48 : 720.0, a);
}

double liveWidthLimit(double durevWidth, std::optional<QSizeF> screenSize)
{
    const double a = baseWidth(durevWidth) + widestExtra;
    return std::min(screenSize ? screenSize->width() - 36 : 1404.0, a);
}

double stageWidth(double durevWidth, double liveWidthLimit)
{
    return std::min(liveWidthLimit, baseWidth(durevWidth) + widestExtra) + 36;
}

double previewStageHeight(double durevHeight, const UtilityDock::Page& page, UtilityDock::DockWidth width,
                          double liveHeightLimit)
{
    const double h =
        UtilityDockLayout::expandedHeight(durevHeight, page, UtilityDock::columns(width), liveHeightLimit);
    return std::max(h + 54, minimumStageHeight);
}

double currentDockWidth(double durevWidth, UtilityDock::DockWidth width, double liveWidthLimit)
{
    return UtilityDockViewRules::openWidth(durevWidth, width, liveWidthLimit);
}

bool wideLayout(QSizeF available)
{
    return available.width() >= wideLayoutMinWidth && available.height() >= wideLayoutMinHeight;
}

double previewColumnWidth(double availableWidth, double stageWidth)
{
    // With 1200 available and a stage of 800, 1200 - 48 - 354 = 798 is below 820, so 798 is used.
    return std::min(std::min(availableWidth - wideSidePadding, maximumContentWidth) - editorShare, stageWidth + 20);
}

double stageScale(QSizeF column, QSizeF stage)
{
    const double w = positive(stage.width());
    const double h = positive(stage.height());
    if (w == 0 || h == 0)
        return 1;
    // The 1 prevents enlarging, and the 0 keeps a column of negative size from giving a negative
    // scale.
    return std::max(0.0, std::min(column.width() / w, std::min(column.height() / h, 1.0)));
}

int libraryColumns(double width)
{
    if (!std::isfinite(width))
        return 1;
    // n columns have n - 1 gaps, so one gap is added before dividing: 339 gives 348 / 174 = 2,
    // while 338 gives 1.
    return std::max(1, int(std::floor((width + libraryGap) / (libraryTileMinWidth + libraryGap))));
}

} // namespace DockStudioGeometry
