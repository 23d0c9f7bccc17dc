#pragma once

#include "UtilityDockTypes.h"

#include <QList>
#include <QSizeF>
#include <QString>

#include <optional>

struct Appearance;
struct DisplayInfo;

// The dock studio's preview geometry and page layout, as pure functions of
// the selected display, the draft's notch size and the dock's layout. Every
// length is in points.
namespace DockStudioGeometry {

// The wide two-column layout needs at least this much room.
inline constexpr double wideLayoutMinWidth = 900;
inline constexpr double wideLayoutMinHeight = 520;
inline constexpr double maximumContentWidth = 1400;
// The wide layout's side padding (24 each side) and the editor column's
// share: 340 points after the 14-point gap.
inline constexpr double wideSidePadding = 48;
inline constexpr double editorShare = 354;
inline constexpr double minimumStageHeight = 340;

// The notch the preview dock hangs from: the selected display's measured
// notch, else the draft's virtual notch size, clamped.
QSizeF durevSize(const QList<DisplayInfo>& displays, const QString& selectedDisplay, const Appearance& draft);
// The selected display's screen size, whether or not it has a notch.
std::optional<QSizeF> screenSize(const QList<DisplayInfo>& displays, const QString& selectedDisplay);

double baseWidth(double durevWidth);
double liveHeightLimit(QSizeF durevSize, std::optional<QSizeF> screenSize);
double liveWidthLimit(double durevWidth, std::optional<QSizeF> screenSize);
double stageWidth(double durevWidth, double liveWidthLimit);
double previewStageHeight(double durevHeight, const UtilityDock::Page& page, UtilityDock::DockWidth width,
                          double liveHeightLimit);
double currentDockWidth(double durevWidth, UtilityDock::DockWidth width, double liveWidthLimit);

bool wideLayout(QSizeF available);
// The preview column's fixed width in the wide layout.
double previewColumnWidth(double availableWidth, double stageWidth);
// The wide layout's stage shrinks uniformly to fit its column; it is never enlarged.
double stageScale(QSizeF column, QSizeF stage);

// The library's adaptive grid: as many 165-point columns, 9 apart, as fit; at least one.
inline constexpr double libraryTileMinWidth = 165;
inline constexpr double libraryGap = 9;
int libraryColumns(double width);

} // namespace DockStudioGeometry
