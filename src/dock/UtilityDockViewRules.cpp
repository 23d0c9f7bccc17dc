/*
 * Pure calculations behind the dock view: widths and heights of the opened shape, the status text,
 * tab positions, grid occupancy, the size menu, the body of each card and what a resize drag asks
 * for. No function keeps state, so a result depends on its arguments and on the shared layout and
 * size tables. The measurements chain: openWidth feeds contentWidth, which feeds cellWidth, while
 * openHeight feeds pageAreaHeight. Most bad input falls back to a usable value, and a refused page
 * move or resize comes back as an empty optional.
 */
#include "UtilityDockViewRules.h"

#include "DurevGeometry.h"
#include "UtilityDockState.h"

#include <algorithm>
#include <cmath>

namespace UtilityDockViewRules {

namespace {
// Above and below the page area: notch gap, header, gap, tab strip, padding.
constexpr double pageAreaChrome = 16 + UtilityDockLayout::dockHeaderHeight + UtilityDockLayout::headerToTabs +
                                  UtilityDockLayout::tabStripHeight + UtilityDockLayout::bottomPadding;
// Inset of one side only; contentWidth and tabStripOverflows both take it off twice, so the tabs
// and the grid measure the same usable width.
constexpr double sideInset = DurevGeometry::openTopRadius + UtilityDockLayout::contentSideGutter;

// Catches NaN and both infinities before they reach std::clamp or std::max, where a NaN would
// spread into the layout.
double finiteOr(double value, double fallback)
{
    return std::isfinite(value) ? value : fallback;
}
} // namespace

double extraWidth(DockWidth width)
{
    switch (width) {
    case DockWidth::Standard:
        return 0;
    case DockWidth::Wide:
        return 125;
    case DockWidth::ExtraWide:
        return 250;
    }
    return 0;
}

// A width of 185 gives 420, and the Wide setting makes that 545. The clamp applies before the
// extra width, so only the base stays within 390 to 430. The limit comes last and may push the
// result below 390; a NaN limit counts as no limit.
double openWidth(double durevWidth, DockWidth width, std::optional<double> widthLimit)
{
    const double base = std::clamp(finiteOr(durevWidth, 0) + 235, 390.0, 430.0) + extraWidth(width);
    return widthLimit && !std::isnan(*widthLimit) ? std::min(base, *widthLimit) : base;
}

// A given limit replaces the computed cap altogether, even when it is smaller than 720. Without
// one, a height of 32 gives exactly 720, and only taller values raise the cap.
double heightCap(double durevHeight, std::optional<double> heightLimit)
{
    if (heightLimit && !std::isnan(*heightLimit))
        return *heightLimit;
    return std::max(finiteOr(durevHeight, 0) + 688, 720.0);
}

// The page's tiles are laid out for the column count of this width setting, so changing the width
// can change the height too.
double openHeight(double durevHeight, const UtilityDock::Page& page, DockWidth width,
                  std::optional<double> heightLimit)
{
    return UtilityDockLayout::expandedHeight(durevHeight, page, UtilityDock::columns(width),
                                             heightCap(durevHeight, heightLimit));
}

// What is left for the page once the closed height and the fixed chrome are taken off. A shape too
// short for its chrome yields 0, not a negative height.
double pageAreaHeight(double openHeight, double durevHeight)
{
    return std::max(0.0, finiteOr(openHeight - durevHeight - pageAreaChrome, 0));
}

// The floor of 1 keeps later divisions and cell sizes positive when the shape is narrower than its
// two insets.
double contentWidth(double openWidth)
{
    return std::max(finiteOr(openWidth - 2 * sideInset, 1), 1.0);
}

double cellWidth(double contentWidth, int columns)
{
    // Guards the division below against zero columns. Between c columns there are c - 1 gaps, so a
    // single column takes the full width.
    const int c = std::max(columns, 1);
    return std::max((contentWidth - UtilityDockLayout::gridGap * (c - 1)) / c, 1.0);
}

// The order of the checks is the priority: a track, even a paused one, hides focus, focus hides
// reminders, and reminders hide the awake modes. Moving a branch changes which line wins when
// several apply.
QString statusLine(const StatusInputs& in)
{
    const QString dot = QStringLiteral(" \u00B7 ");
    if (in.playbackEnabled && in.track)
        return (in.track->playing ? QStringLiteral("Playing") : QStringLiteral("Paused")) + dot + in.track->title;
    if (in.focusEnabled && in.focusRunning)
        return QStringLiteral("Focus") + dot + in.focusLabel;
    if (in.focusEnabled && in.focusRemaining > 0)
        return QStringLiteral("Focus paused") + dot + in.focusLabel;
    // Counts are never negative; a sum that would overflow is not a day's reminders.
    const qint64 total = qint64(std::max(in.remindersCompleted, 0)) + std::max(in.remindersRemaining, 0);
    // With nothing due today the line falls through to the awake modes. Two completed and three
    // remaining read "2 of 5 reminders complete today"; a total of one takes the singular.
    if (in.remindersEnabled && total >= 1)
        return QStringLiteral("%1 of %2 %3 complete today")
            .arg(std::max(in.remindersCompleted, 0))
            .arg(total)
            .arg(total == 1 ? QStringLiteral("reminder") : QStringLiteral("reminders"));
    if (in.keepLidClosedAwake)
        return QStringLiteral("Lid-closed agent mode active");
    if (in.keepSystemAwake || in.keepDisplayAwake)
        return QStringLiteral("Awake mode active");
    return QStringLiteral("Focus, finish, keep moving");
}

bool tabStripOverflows(double openWidth, int pageCount)
{
    const double available = std::max(openWidth - 2 * sideInset, 1.0);
    // An exact fit does not count as overflow.
    return available < pageCount * tabButtonStride + 8;
}

// The scrolled-to page wins while it is still in the list. If it has been removed, the selected
// page is used, and if that is missing too, indexOf's -1 becomes 0.
int tabPosition(const QList<QUuid>& pages, const std::optional<QUuid>& scrollID, const QUuid& selectedID)
{
    if (scrollID) {
        if (const qsizetype i = pages.indexOf(*scrollID); i >= 0)
            return int(i);
    }
    return int(std::max<qsizetype>(pages.indexOf(selectedID), 0));
}

int shiftedTabPosition(int current, int offset, int pageCount)
{
    // With no pages the upper bound below would be -1, and std::clamp requires its bounds in
    // order.
    if (pageCount <= 0)
        return 0;
    return std::clamp(current + offset, 0, pageCount - 1);
}

// Unlike tab scrolling, a move past either end is refused, not clamped: in a list of three, index
// 2 with offset 1 gives no result.
std::optional<int> movedPageIndex(const QList<QUuid>& pages, const QUuid& selectedID, int offset, bool editMode)
{
    if (editMode)
        return std::nullopt;
    const qsizetype index = pages.indexOf(selectedID);
    if (index < 0)
        return std::nullopt;
    const qsizetype target = index + offset;
    if (target < 0 || target >= pages.size())
        return std::nullopt;
    return int(target);
}

int usedRows(std::span<const UtilityDockLayout::GridPlacement> placements)
{
    int rows = 0;
    // The bottom edge counts, not the starting row: a two-row tile at row 1 makes three used rows.
    // No tiles give 0.
    for (const auto& p : placements)
        rows = std::max(rows, p.row + UtilityDock::rows(p.widget.size));
    return rows;
}

QList<QPoint> freeDropCells(std::span<const UtilityDockLayout::GridPlacement> placements, int columns)
{
    QList<QPoint> out;
    const int c = std::max(columns, 1);
    // Walks two rows from left to right, whatever the tiles use. With three columns, n = 4 is
    // column 1, row 1. A tile two columns wide and one row high at the origin leaves (2,0), (0,1),
    // (1,1) and (2,1).
    for (int n = 0; n < 2 * c; ++n) {
        const int column = n % c;
        const int row = n / c;
        const bool covered = std::any_of(placements.begin(), placements.end(), [&](const auto& p) {
            return row >= p.row && row < p.row + UtilityDock::rows(p.widget.size) && column >= p.column &&
                   column < p.column + UtilityDock::columns(p.widget.size);
        });
        if (!covered)
            out << QPoint(column, row);
    }
    return out;
}

QString sizeMenuLabel(WidgetSize size)
{
    switch (size) {
    case WidgetSize::Half:
        return QStringLiteral("Small \u00B7 1\u00D71");
    case WidgetSize::Vertical:
        return QStringLiteral("Tall \u00B7 1\u00D72");
    case WidgetSize::Full:
        return QStringLiteral("Wide \u00B7 2\u00D71");
    case WidgetSize::Tall:
        return QStringLiteral("Large \u00B7 2\u00D72");
    case WidgetSize::Wide3:
        return QStringLiteral("Wide \u00B7 3\u00D71");
    case WidgetSize::Tall3:
        return QStringLiteral("Large \u00B7 3\u00D72");
    case WidgetSize::Wide4:
        return QStringLiteral("Wide \u00B7 4\u00D71");
    case WidgetSize::Tall4:
        return QStringLiteral("Large \u00B7 4\u00D72");
    }
    return {};
}

QString sizeMenuSymbol(WidgetSize size)
{
    // Must come first, since the test below would give this one-column, two-row size a square.
    if (size == WidgetSize::Vertical)
        return QStringLiteral("rectangle.portrait");
    return UtilityDock::rows(size) == 1 && UtilityDock::columns(size) > 1 ? QStringLiteral("rectangle")
                                                                          : QStringLiteral("square");
}

QVariantList sizeMenu(Tab kind, WidgetSize current)
{
    QVariantList out;
    // The menu keeps the order of the allowed sizes. The current size shows a checkmark in place
    // of its shape; if it is not among the allowed sizes, no entry is marked.
    for (const auto size : UtilityDockState::sizes(kind)) {
        out << QVariantMap{{QStringLiteral("size"), UtilityDock::rawValue(size)},
                           {QStringLiteral("label"), sizeMenuLabel(size)},
                           {QStringLiteral("symbol"),
                            size == current ? QStringLiteral("checkmark.circle.fill") : sizeMenuSymbol(size)},
                           {QStringLiteral("current"), size == current}};
    }
    return out;
}

QString playbackPresentation(WidgetSize size)
{
    // Columns are tested before rows, so a one-column tile is small even when it is two rows high.
    if (UtilityDock::columns(size) == 1)
        return QStringLiteral("small");
    return UtilityDock::rows(size) == 1 ? QStringLiteral("medium") : QStringLiteral("large");
}

// Registered bodies are looked up by the kind's raw value, dock bodies by the name given here. The
// size matters only for Focus and Playback.
WidgetBody widgetBody(Tab kind, WidgetSize size)
{
    using S = WidgetBody::Source;
    const auto registered = [kind](QVariantMap properties = {}) {
        return WidgetBody{S::Registered, UtilityDock::rawValue(kind), std::move(properties)};
    };
    // Each dock body takes the accents it draws with, and no others.
    const auto dock = [](const QString& name, bool allAccents = false) {
        QVariantMap accents{{QStringLiteral("lime"), lime}};
        if (allAccents) {
            accents.insert(QStringLiteral("cyan"), cyan);
            accents.insert(QStringLiteral("coral"), coral);
        }
        return WidgetBody{S::Dock, name, accents};
    };
    // The dots keep their own, slightly different accents.
    const auto dots = [&](const QString& mode) {
        return registered({{QStringLiteral("mode"), mode},
                           {QStringLiteral("compactPreview"), false},
                           {QStringLiteral("lime"), QColor::fromRgbF(0.69f, 0.97f, 0.26f)},
                           {QStringLiteral("coral"), QColor::fromRgbF(1.0f, 0.39f, 0.28f)}});
    };
    switch (kind) {
    case Tab::Charging:
        return dock(QStringLiteral("DockBatteryWidget"));
    case Tab::Calendar:
    case Tab::Mirror:
        return registered({{QStringLiteral("accent"), cyan}});
    case Tab::Shelf:
        return registered({{QStringLiteral("accent"), lime}});
    case Tab::MonthDots:
        return dots(QStringLiteral("month"));
    case Tab::YearDots:
        return dots(QStringLiteral("year"));
    case Tab::Reminders:
        return registered();
    case Tab::Focus:
        // Only the 2×2 size gets the panel; the larger two-row sizes use the compact body as well.
        return dock(size == WidgetSize::Tall ? QStringLiteral("DockFocusPanel") : QStringLiteral("CompactFocusWidget"));
    case Tab::Power:
        return dock(QStringLiteral("PowerGridWidget"), true);
    case Tab::CodexUsage:
    case Tab::AgentUsage:
        return registered({{QStringLiteral("provider"), QStringLiteral("codex")}});
    case Tab::ClaudeUsage:
        return registered({{QStringLiteral("provider"), QStringLiteral("claude")}});
    case Tab::Playback:
        // Drawn as the bare playback card, never as a standard card's body.
        return registered({{QStringLiteral("presentation"), playbackPresentation(size)}});
    case Tab::Sizing:
    case Tab::SystemHUD:
        break;
    }
    return {};
}

} // namespace UtilityDockViewRules

namespace DockWidgetResizeHandle {

// True when one column more or less, at the same number of rows, is a size this kind allows. A 2×1
// tile tries 1×1 and 3×1.
bool canResize(const UtilityDock::Widget& widget)
{
    const auto& allowed = UtilityDockState::sizes(widget.kind);
    const int columns = UtilityDock::columns(widget.size);
    const int rows = UtilityDock::rows(widget.size);
    for (const int c : {columns - 1, columns + 1}) {
        if (const auto size = UtilityDock::widgetSizeAt(c, rows); size && allowed.contains(*size))
            return true;
    }
    return false;
}

std::optional<UtilityDock::WidgetSize> widthDragEnded(const UtilityDock::Widget& widget, double translationX)
{
    // Written as a negated comparison so that a NaN translation is refused too; a drag of exactly
    // the threshold does nothing.
    if (!(std::abs(translationX) > widthThreshold))
        return std::nullopt;
    // One drag changes the width by a single column however far it goes, and a size that is not
    // allowed is not skipped to reach the next.
    const int columns = UtilityDock::columns(widget.size) + (translationX > 0 ? 1 : -1);
    const auto wanted = UtilityDock::widgetSizeAt(columns, UtilityDock::rows(widget.size));
    if (!wanted || !UtilityDockState::sizes(widget.kind).contains(*wanted))
        return std::nullopt;
    return wanted;
}

} // namespace DockWidgetResizeHandle

namespace DockWidgetVerticalResizeHandle {

bool shown(const UtilityDock::Widget& widget)
{
    // Tiles are one or two rows high, so the handle appears only if the other height is allowed at
    // the same width.
    const int otherRows = UtilityDock::rows(widget.size) == 1 ? 2 : 1;
    const auto size = UtilityDock::widgetSizeAt(UtilityDock::columns(widget.size), otherRows);
    return size && UtilityDockState::sizes(widget.kind).contains(*size);
}

std::optional<UtilityDock::WidgetSize> heightDragEnded(const UtilityDock::Widget& widget, double translationY)
{
    if (!(std::abs(translationY) > DockWidgetResizeHandle::heightThreshold))
        return std::nullopt;
    // The direction picks the row count outright, down for two and up for one, so a 1×1 tile
    // dragged down asks for 1×2. Dragging down a tile that already has two rows returns its
    // present size.
    const auto wanted = UtilityDock::widgetSizeAt(UtilityDock::columns(widget.size), translationY > 0 ? 2 : 1);
    if (!wanted || !UtilityDockState::sizes(widget.kind).contains(*wanted))
        return std::nullopt;
    return wanted;
}

} // namespace DockWidgetVerticalResizeHandle
