/*
 * Orders open reminders, groups them by due day and counts the day's progress. sections() and
 * calculate() both take their limits from dayWindow, so they agree on where today ends, and
 * first() and sections() share one ordering. Nothing here keeps state: the time and zone are
 * passed in.
 */
#include "ReminderTimeline.h"

#include "EventStore.h"

#include <QSet>

#include <algorithm>

namespace {

// The store's order, over the titles as shown.
struct TimelineOrder {
    ReminderOrder order;
    bool operator()(const ReminderDockItem& a, const ReminderDockItem& b) const
    {
        return order.before(a.dueDate, a.title, a.id, b.dueDate, b.title, b.id);
    }
};

} // namespace

QList<ReminderDockItem> ReminderDockTimeline::first(const QList<ReminderDockItem>& items, int count)
{
    // The size of the output decides how many items are sorted out: with 10 items a count of 4
    // gives 4, with 2 items it gives 2, and a negative count gives none.
    QList<ReminderDockItem> out(std::clamp<qsizetype>(count, 0, items.size()));
    std::partial_sort_copy(items.begin(), items.end(), out.begin(), out.end(), TimelineOrder());
    return out;
}

QString rawValue(ReminderDockSectionKind kind)
{
    switch (kind) {
    case ReminderDockSectionKind::Overdue:
        return QStringLiteral("overdue");
    case ReminderDockSectionKind::Today:
        return QStringLiteral("today");
    case ReminderDockSectionKind::Upcoming:
        return QStringLiteral("upcoming");
    case ReminderDockSectionKind::NoDate:
        break;
    }
    return QStringLiteral("noDate");
}

ReminderDockTimeline::DayWindow ReminderDockTimeline::dayWindow(const QDateTime& now, const QTimeZone& zone)
{
    const QDate today = now.toTimeZone(zone).date();
    // startOfDay copes with zones whose clocks skip midnight itself.
    return {today.startOfDay(zone), today.addDays(1).startOfDay(zone)};
}

QList<ReminderDockSection> ReminderDockTimeline::sections(const QList<ReminderDockItem>& items, const QDateTime& now,
                                                          const QTimeZone& zone)
{
    const DayWindow day = dayWindow(now, zone);
    auto kindOf = [&](const ReminderDockItem& item) {
        if (!item.dueDate)
            return ReminderDockSectionKind::NoDate;
        // The start belongs to today and the end does not: an item due exactly at the coming
        // midnight is Upcoming.
        if (*item.dueDate < day.start)
            return ReminderDockSectionKind::Overdue;
        if (*item.dueDate < day.end)
            return ReminderDockSectionKind::Today;
        return ReminderDockSectionKind::Upcoming;
    };
    const TimelineOrder before;
    QList<ReminderDockSection> out;
    for (ReminderDockSectionKind kind : {ReminderDockSectionKind::Overdue, ReminderDockSectionKind::Today,
                                         ReminderDockSectionKind::Upcoming, ReminderDockSectionKind::NoDate}) {
        QList<ReminderDockItem> group;
        for (const ReminderDockItem& item : items) {
            if (kindOf(item) == kind)
                group << item;
        }
        if (group.isEmpty())
            continue;
        // Stable, so items the order holds equal keep the sequence they came in.
        std::stable_sort(group.begin(), group.end(), before);
        out.append({kind, group});
    }
    return out;
}

ReminderDailyProgress ReminderDailyProgress::calculate(const QList<ReminderDockItem>& open,
                                                       const QHash<QString, QDateTime>& completedDates,
                                                       const QDateTime& now, const QTimeZone& zone)
{
    const auto day = ReminderDockTimeline::dayWindow(now, zone);
    // Without a valid window no comparison would mean anything, so both counts are zero.
    if (!day.end.isValid())
        return {};
    QSet<QString> openIds;
    // A set, so an id listed twice counts once.
    QSet<QString> due;
    for (const ReminderDockItem& item : open) {
        openIds.insert(item.id);
        if (item.dueDate && *item.dueDate < day.end)
            due.insert(item.id);
    }
    int completed = 0;
    for (auto it = completedDates.begin(); it != completedDates.end(); ++it) {
        // An id that is still open counts as remaining, not as completed. With A due yesterday and
        // B due today open, and A and D completed today, the result is 1 completed (D) and 2
        // remaining.
        if (!openIds.contains(it.key()) && it.value() >= day.start && it.value() < day.end)
            ++completed;
    }
    return {completed, int(due.size())};
}
