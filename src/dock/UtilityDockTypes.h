#pragma once

#include "StrictJson.h"

#include <QDateTime>
#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>
#include <QUuid>

#include <optional>

// The dock's value types: widget kinds, footprints, dock widths, placed
// widgets and pages, with their stored JSON forms. UtilityDockState names
// them as its own (UtilityDockState::Tab, ::Widget, ::Page, ...).
namespace UtilityDock {

// Declaration order is the order of every list of kinds.
enum class Tab {
    Playback,
    Charging,
    Calendar,
    MonthDots,
    YearDots,
    Reminders,
    Mirror,
    Shelf,
    Sizing,
    Focus,
    Power,
    CodexUsage,
    ClaudeUsage,
    AgentUsage,
    SystemHUD,
};

enum class WidgetSize { Half, Vertical, Full, Tall, Wide3, Tall3, Wide4, Tall4 };

enum class DockWidth { Standard, Wide, ExtraWide };

const QList<Tab>& allTabs();
QString rawValue(Tab tab);
// Case-sensitive: "Playback" names no kind.
std::optional<Tab> tabFromRawValue(const QString& raw);
QString title(Tab tab);
QString icon(Tab tab);

const QList<WidgetSize>& allWidgetSizes();
QString rawValue(WidgetSize size);
std::optional<WidgetSize> widgetSizeFromRawValue(const QString& raw);
// Footprints never need a table lookup: they are read in every layout pass.
constexpr int columns(WidgetSize size)
{
    switch (size) {
    case WidgetSize::Half:
    case WidgetSize::Vertical:
        return 1;
    case WidgetSize::Full:
    case WidgetSize::Tall:
        return 2;
    case WidgetSize::Wide3:
    case WidgetSize::Tall3:
        return 3;
    case WidgetSize::Wide4:
    case WidgetSize::Tall4:
        return 4;
    }
    return 1;
}
constexpr int rows(WidgetSize size)
{
    switch (size) {
    case WidgetSize::Vertical:
    case WidgetSize::Tall:
    case WidgetSize::Tall3:
    case WidgetSize::Tall4:
        return 2;
    default:
        return 1;
    }
}
// The size of exactly that footprint; nothing outside 1…4 columns or 1…2 rows.
std::optional<WidgetSize> widgetSizeAt(int columns, int rows);

const QList<DockWidth>& allDockWidths();
QString rawValue(DockWidth width);
std::optional<DockWidth> dockWidthFromRawValue(const QString& raw);
constexpr int columns(DockWidth width) { return int(width) + 2; }

using StrictJson::uuidFromText;
using StrictJson::uuidText;

struct Widget {
    QUuid id;
    Tab kind = Tab::Playback;
    WidgetSize size = WidgetSize::Half;
    // The preferred top-left cell, set by drops onto a cell.
    std::optional<int> gridColumn;
    std::optional<int> gridRow;

    static Widget make(Tab kind, WidgetSize size, std::optional<int> column = {}, std::optional<int> row = {});

    QJsonObject toJson() const;
    static std::optional<Widget> fromJson(const QJsonValue& json, QString* error = nullptr);
    friend bool operator==(const Widget&, const Widget&) = default;
};

struct Page {
    QUuid id;
    QString title;
    QString icon;
    // Layout order: earlier widgets take the free cells first.
    QList<Widget> widgets;
    DockWidth width = DockWidth::Standard;

    QJsonObject toJson() const;
    // A bad kind, size or width fails the whole page.
    static std::optional<Page> fromJson(const QJsonValue& json, QString* error = nullptr);
    friend bool operator==(const Page&, const Page&) = default;
};

QJsonArray toJson(const QList<Page>& pages);
// Compact JSON text, as stored under the layout key.
QByteArray encode(const QList<Page>& pages);

// Pages read one by one, so one that cannot be read costs only itself.
struct DecodedPages {
    QList<Page> pages;
    // The unreadable page values exactly as stored, in order.
    QJsonArray unreadable;
    // One line per unreadable page: its position and why.
    QStringList problems;
};
// Nothing when the data is not a JSON array at all.
std::optional<DecodedPages> decodePages(const QByteArray& data, QString* error = nullptr);
// Strict: any unreadable page fails the whole list.
std::optional<QList<Page>> pagesFromJson(const QJsonArray& array, QString* error = nullptr);

} // namespace UtilityDock

// An item of the retired to-do checklist, kept for import into reminders.
struct DurevTodo {
    QUuid id;
    QString title;
    bool completed = false;
    // Stored as seconds since 2001-01-01 00:00:00 UTC.
    QDateTime createdAt;

    QJsonObject toJson() const;
    static std::optional<DurevTodo> fromJson(const QJsonValue& json, QString* error = nullptr);
    friend bool operator==(const DurevTodo&, const DurevTodo&) = default;

    // Unreadable items kept as stored go after the others.
    static QByteArray encode(const QList<DurevTodo>& todos, const QJsonArray& unreadable = {});
    struct Decoded {
        QList<DurevTodo> todos;
        QJsonArray unreadable;  // exactly as stored, in order
        QStringList problems;
    };
    // Item by item; nothing when the data is not a JSON array.
    static std::optional<Decoded> decode(const QByteArray& data, QString* error = nullptr);
};
