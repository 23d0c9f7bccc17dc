#pragma once

#include <QDateTime>
#include <QList>
#include <QString>

#include <optional>

// sRGB components from 0 to 1.
struct CalendarEventColor {
    double red = 0;
    double green = 0;
    double blue = 0;
    double opacity = 1;
    friend bool operator==(const CalendarEventColor&, const CalendarEventColor&) = default;
};

// One occurrence; the occurrences of a repeating event share id.
struct CalendarEventItem {
    QString id;
    QString title;
    QDateTime startDate;
    QDateTime endDate;
    bool isAllDay = false;
    QString calendarName;
    CalendarEventColor color;
    friend bool operator==(const CalendarEventItem&, const CalendarEventItem&) = default;
};

struct CalendarAgenda {
    std::optional<CalendarEventItem> current;
    QList<CalendarEventItem> upcoming;
    static CalendarAgenda empty() { return {}; }
    friend bool operator==(const CalendarAgenda&, const CalendarAgenda&) = default;
};

namespace CalendarTimeline {
// The event in progress (timed before all-day, then the one ending first,
// then the one starting first) and the next maximumUpcoming events (earliest
// start first, all-day before timed, then by title as file names sort).
CalendarAgenda make(const QList<CalendarEventItem>& events, const QDateTime& now, int maximumUpcoming);
} // namespace CalendarTimeline
