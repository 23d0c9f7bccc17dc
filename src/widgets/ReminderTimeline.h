#pragma once

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QString>
#include <QTimeZone>

#include <optional>

// One open reminder.
struct ReminderDockItem {
    QString id;
    QString title;
    std::optional<QDateTime> dueDate;
    QString calendarName;
    friend bool operator==(const ReminderDockItem&, const ReminderDockItem&) = default;
};

struct ReminderDailyProgress {
    int completed = 0;
    int remaining = 0;
    friend bool operator==(const ReminderDailyProgress&, const ReminderDailyProgress&) = default;

    // Completions of today whose reminder is no longer open, and the open
    // reminders due before tomorrow (overdue ones included).
    static ReminderDailyProgress calculate(const QList<ReminderDockItem>& open,
                                           const QHash<QString, QDateTime>& completedDates, const QDateTime& now,
                                           const QTimeZone& zone);
};

enum class ReminderDockSectionKind { Overdue, Today, Upcoming, NoDate };
QString rawValue(ReminderDockSectionKind kind);

struct ReminderDockSection {
    ReminderDockSectionKind kind;
    QList<ReminderDockItem> items;
    friend bool operator==(const ReminderDockSection&, const ReminderDockSection&) = default;
};

namespace ReminderDockTimeline {
// Today as the half-open interval [start, end) around now, in zone.
struct DayWindow {
    QDateTime start;
    QDateTime end;
};
DayWindow dayWindow(const QDateTime& now, const QTimeZone& zone);

// The items grouped overdue, today, upcoming, undated; each group dated
// first, then by title ignoring case, then by identifier. No empty section.
QList<ReminderDockSection> sections(const QList<ReminderDockItem>& items, const QDateTime& now,
                                    const QTimeZone& zone);
// The first `count` items of the timeline, in its order: the order of the
// sections does not depend on the day, so no time is needed.
QList<ReminderDockItem> first(const QList<ReminderDockItem>& items, int count);
} // namespace ReminderDockTimeline
