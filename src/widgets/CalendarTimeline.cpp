/*
 * Splits calendar events into those in progress and those still ahead, then picks one current
 * event and a capped list of upcoming ones. make() measures every event against the same now,
 * orders the two lists by different rules and returns a value; nothing is kept between calls.
 * compareTitles() settles only the last tie among upcoming events, when start and all-day flag are
 * equal.
 */
#include "CalendarTimeline.h"

#include <QCollator>

#include <algorithm>

namespace {

// Titles compare as file names do: case ignored, runs of digits by value, the
// rest by the user's locale. Done here rather than by the collator's numeric
// mode, which the C locale ignores.
int compareTitles(const QCollator& collator, const QString& a, const QString& b)
{
    auto run = [](const QString& s, qsizetype from) {
        qsizetype to = from;
        const bool digits = s[from].isDigit();
        while (to < s.size() && s[to].isDigit() == digits)
            ++to;
        return to;
    };
    qsizetype i = 0;
    qsizetype j = 0;
    // "file 9" against "file 10": the runs "file " tie, then 9 has fewer digits than 10, so the
    // result is -1. Leading zeros do not count, so "a007" and "a7" tie.
    while (i < a.size() && j < b.size()) {
        const qsizetype ei = run(a, i);
        const qsizetype ej = run(b, j);
        const QStringView pa = QStringView(a).mid(i, ei - i);
        const QStringView pb = QStringView(b).mid(j, ej - j);
        int order = 0;
        if (pa.front().isDigit() && pb.front().isDigit()) {
            // By value: fewer significant digits is smaller, then digit by digit.
            auto significant = [](QStringView d) {
                while (d.size() > 1 && d.front() == u'0')
                    d = d.mid(1);
                return d;
            };
            const QStringView da = significant(pa);
            const QStringView db = significant(pb);
            order = da.size() != db.size() ? (da.size() < db.size() ? -1 : 1) : da.compare(db);
        } else {
            order = collator.compare(pa, pb);
        }
        if (order != 0)
            return order;
        i = ei;
        j = ej;
    }
    // At least one title is used up here, and the one with text left sorts later: "Call" against
    // "Call2" gives 0 - 1 = -1.
    return (i < a.size()) - (j < b.size());
}

} // namespace

CalendarAgenda CalendarTimeline::make(const QList<CalendarEventItem>& events, const QDateTime& now,
                                      int maximumUpcoming)
{
    QList<CalendarEventItem> inProgress;
    QList<CalendarEventItem> upcoming;
    for (const CalendarEventItem& e : events) {
        // The end is exclusive: at 10:00 an event from 9:00 to 10:00 is in neither list, while one
        // starting at 10:00 is in progress.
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
    QCollator collator;
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    std::stable_sort(upcoming.begin(), upcoming.end(), [&](const CalendarEventItem& a, const CalendarEventItem& b) {
        if (a.startDate != b.startDate)
            return a.startDate < b.startDate;
        if (a.isAllDay != b.isAllDay)
            return a.isAllDay;
        return compareTitles(collator, a.title, b.title) < 0;
    });
    CalendarAgenda agenda;
    if (!inProgress.isEmpty())
        agenda.current = inProgress.first();
    // A negative limit must become 0, because mid() takes a length of -1 as the whole rest of the
    // list.
    agenda.upcoming = upcoming.mid(0, std::max(0, maximumUpcoming));
    return agenda;
}
