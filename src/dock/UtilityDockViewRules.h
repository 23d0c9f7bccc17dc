#pragma once

#include "UtilityDockLayout.h"
#include "UtilityDockTypes.h"

#include <QColor>
#include <QList>
#include <QPoint>
#include <QString>
#include <QUuid>
#include <QVariantMap>

#include <optional>
#include <variant>

// The numbers and rules of the dock's views: sizes of the open and closed
// dock, the status line, the tab strip's overflow and scrolling, the grid's
// free drop cells, the resize handles, the size menu and the content
// dispatch. The QML views only call these; drag payloads are DockDragPayload's.
namespace UtilityDockViewRules {

using UtilityDock::DockWidth;
using UtilityDock::Tab;
using UtilityDock::Widget;
using UtilityDock::WidgetSize;

// The dock's accents.
inline const QColor lime = QColor::fromRgbF(0.70f, 0.98f, 0.28f);
inline const QColor cyan = QColor::fromRgbF(0.17f, 0.82f, 0.94f);
inline const QColor coral = QColor::fromRgbF(1.00f, 0.38f, 0.29f);

// Shape and layout.
double extraWidth(DockWidth width);
// clamp(notch width + 235, 390 … 430) + the width's extra, capped by a limit.
double openWidth(double durevWidth, DockWidth width, std::optional<double> widthLimit);
// The open height's cap: the limit, else max(notch height + 688, 720).
double heightCap(double durevHeight, std::optional<double> heightLimit);
double openHeight(double durevHeight, const UtilityDock::Page& page, DockWidth width,
                  std::optional<double> heightLimit);
// The band between the header and the tab strip; never negative.
double pageAreaHeight(double openHeight, double durevHeight);
// The open width less both rounded shoulders and gutters; at least 1.
double contentWidth(double openWidth);
double cellWidth(double contentWidth, int columns);

// The status line under the dock's title.
struct StatusInputs {
    bool playbackEnabled = false;
    // Present when a playable track (non-empty title, not stopped) is known.
    struct Track {
        bool playing = false;
        QString title;
    };
    std::optional<Track> track;
    bool focusEnabled = false;
    bool focusRunning = false;
    double focusRemaining = 0;
    QString focusLabel;
    bool remindersEnabled = false;
    int remindersCompleted = 0;
    int remindersRemaining = 0;
    bool keepLidClosedAwake = false;
    bool keepSystemAwake = false;
    bool keepDisplayAwake = false;
};
QString statusLine(const StatusInputs& in);

// The tab strip.
inline constexpr double tabButtonStride = 44;
// Whether the strip needs its chevrons: fewer points than the pages need.
bool tabStripOverflows(double openWidth, int pageCount);
// The page the strip's scroll position rests on: the scroll page, else the
// selected page, else the first.
int tabPosition(const QList<QUuid>& pages, const std::optional<QUuid>& scrollID, const QUuid& selectedID);
// The page a chevron scrolls to, clamped at both ends.
int shiftedTabPosition(int current, int offset, int pageCount);
// The page a gesture moves the selection to; none in edit mode, past
// either end or when the selected page is unknown.
std::optional<int> movedPageIndex(const QList<QUuid>& pages, const QUuid& selectedID, int offset, bool editMode);

// The grid's free cells of the first two rows, row by row, that no placement covers.
QList<QPoint> freeDropCells(std::span<const UtilityDockLayout::GridPlacement> placements, int columns);
// Rows the placements use: the lowest bottom row; 0 when none.
int usedRows(std::span<const UtilityDockLayout::GridPlacement> placements);

// The size menu of a tile.
QString sizeMenuLabel(WidgetSize size);
QString sizeMenuSymbol(WidgetSize size);
// One entry per size the kind allows, in order: "size" (raw value), "label",
// "symbol" (a check mark on the current size) and "current".
QVariantList sizeMenu(Tab kind, WidgetSize current);

// The playback card's presentation: one column is small, one row medium,
// two rows and wider large.
QString playbackPresentation(WidgetSize size);

// The standard card's body: a dock body by file name, a body another part
// of the application registered for the kind, or nothing.
struct WidgetBody {
    enum class Source { None, Dock, Registered };
    Source source = Source::None;
    // The dock's QML file name without ".qml", or the registered kind's raw value.
    QString name;
    // What the dock hands the body besides "size" and "shown".
    QVariantMap properties;
    friend bool operator==(const WidgetBody&, const WidgetBody&) = default;
};
WidgetBody widgetBody(Tab kind, WidgetSize size);


} // namespace UtilityDockViewRules

// The two drag handles of a selected tile. A handle asks for the
// neighbouring size only at the end of a long enough drag, and only for a
// size the widget's kind allows.
namespace DockWidgetResizeHandle {
inline constexpr double minimumDragDistance = 6;
inline constexpr double widthThreshold = 28;
inline constexpr double heightThreshold = 24;
// The handle follows the pointer by this fraction of the drag.
inline constexpr double follow = 1.0 / 8;
bool canResize(const UtilityDock::Widget& widget);
std::optional<UtilityDock::WidgetSize> widthDragEnded(const UtilityDock::Widget& widget, double translationX);
} // namespace DockWidgetResizeHandle

namespace DockWidgetVerticalResizeHandle {
// Whether the grid shows the handle: the other row count is allowed.
bool shown(const UtilityDock::Widget& widget);
std::optional<UtilityDock::WidgetSize> heightDragEnded(const UtilityDock::Widget& widget, double translationY);
} // namespace DockWidgetVerticalResizeHandle
