#include "CalendarTimeline.h"

#include <QCollator>

#include <algorithm>

CalendarAgenda CalendarTimeline::make(const QList<CalendarEventItem>& events, const QDateTime& now,
                                      int maximumUpcoming)
{
    QList<CalendarEventItem> inProgress;
    QList<CalendarEventItem> upcoming;
    for (const CalendarEventItem& e : events) {
        if (e.startDate <= now && e.endDate > now)
            inProgress << e;
        else if (e.startDate > now)
            upcoming << e;
    }
    std::stable_sort(inProgress.begin(), inProgress.end(), [](const CalendarEventItem& a, const CalendarEventItem& b) {
        if (a.isAllDay != b.isAllDay)
            return !a.isAllDay;
        if (a.endDate != b.endDate)
            return a.endDate < b.endDate;
        return a.startDate < b.startDate;
    });
    // Titles compare as file names do: case ignored, numbers by value.
    QCollator collator;
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    collator.setNumericMode(true);
    std::stable_sort(upcoming.begin(), upcoming.end(), [&](const CalendarEventItem& a, const CalendarEventItem& b) {
        if (a.startDate != b.startDate)
            return a.startDate < b.startDate;
        if (a.isAllDay != b.isAllDay)
            return a.isAllDay;
        return collator.compare(a.title, b.title) < 0;
    });
    CalendarAgenda agenda;
    if (!inProgress.isEmpty())
        agenda.current = inProgress.first();
    agenda.upcoming = upcoming.mid(0, std::max(0, maximumUpcoming));
    return agenda;
}
