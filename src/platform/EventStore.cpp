/*
 * Puts open to-dos in order up to a cap, and answers calendar requests from fields held in memory.
 * Each fetch, save and access request works out its result at once, then passes a closure holding
 * it to answer(), which queues it through answerLater() or, while `holding`, keeps it for
 * release(). So a field changed after a request doesn't alter an answer still waiting. On both
 * ways an answer is dropped if its context is gone by then.
 */
#include "EventStore.h"

#include <QMetaObject>

#include <algorithm>
#include <limits>
#include <vector>

ReminderOrder::ReminderOrder()
{
    m_collator.setCaseSensitivity(Qt::CaseInsensitive);
}

bool ReminderOrder::before(const std::optional<QDateTime>& dueA, QStringView titleA, const QString& idA,
                           const std::optional<QDateTime>& dueB, QStringView titleB, const QString& idB) const
{
    // Past this check both have a due time or neither does, so the next one need only ask dueA
    // before reading both.
    if (dueA.has_value() != dueB.has_value())
        return dueA.has_value();
    if (dueA && *dueA != *dueB)
        return *dueA < *dueB;
    const int byTitle = m_collator.compare(titleA.trimmed(), titleB.trimmed());
    if (byTitle != 0)
        return byTitle < 0;
    return idA < idB;
}

qsizetype ReminderOrder::keepFirst(QList<StoredReminder>& open, qsizetype keep) const
{
    const qsizetype count = open.size();
    keep = std::clamp<qsizetype>(keep, 0, count);
    // Due times as numbers once: comparing zoned times costs a conversion each.
    struct Key {
        qint64 due;
        qsizetype at;
    };
    std::vector<Key> keys;
    keys.reserve(size_t(count));
    for (qsizetype i = 0; i < count; ++i) {
        const auto& due = open.at(i).due;
        // Without a due time the largest number stands in, which sorts the to-do last, as before()
        // does.
        keys.push_back({due ? due->toMSecsSinceEpoch() : std::numeric_limits<qint64>::max(), i});
    }
    const auto before = [&](const Key& a, const Key& b) {
        if (a.due != b.due)
            return a.due < b.due;
        // Ties fall back to the full order, which reads the items in `open`, so none may be moved
        // out before the sort is done.
        return (*this)(open.at(a.at), open.at(b.at));
    };
    std::partial_sort(keys.begin(), keys.begin() + keep, keys.end(), before);
    QList<StoredReminder> kept;
    kept.reserve(keep);
    for (qsizetype i = 0; i < keep; ++i)
        kept.append(std::move(open[keys[size_t(i)].at]));
    open = std::move(kept);
    // The size before the cut: of 1200 with keep 1000, 1000 stay in `open` and 1200 is returned.
    return count;
}

void EventStore::answerLater(QObject* context, std::function<void()> fn)
{
    // Queued on the store itself, so the call is also dropped when the store is destroyed first.
    QPointer<QObject> guard(context);
    QMetaObject::invokeMethod(
        this,
        [guard, fn = std::move(fn)] {
            if (guard)
                fn();
        },
        Qt::QueuedConnection);
}

void MemoryEventStore::answer(QObject* context, std::function<void()> fn)
{
    if (holding) {
        m_held.append({QPointer<QObject>(context), std::move(fn)});
        return;
    }
    answerLater(context, std::move(fn));
}

void MemoryEventStore::release()
{
    // Emptied before the first answer runs: a callback that asks again while `holding` is set adds
    // to the fresh list, not the one being walked, and waits for the next release().
    const auto held = std::exchange(m_held, {});
    for (const auto& [context, fn] : held) {
        if (context)
            fn();
    }
}

void MemoryEventStore::fetchReminders(const QDateTime& completedFrom, const QDateTime& completedTo, QObject* context,
                                      std::function<void(ReminderFetch)> done)
{
    ++reminderFetches;
    ReminderFetch fetch;
    fetch.access = access;
    if (access == Access::Full && !remindersUnreadable) {
        QList<StoredReminder> open;
        QList<StoredReminder> completed;
        for (const StoredReminder& r : reminders) {
            // A completed to-do without a completion time goes into neither list.
            if (!r.completed)
                open << r;
            else if (r.completedAt && *r.completedAt >= completedFrom && *r.completedAt < completedTo)
                completed << r;
        }
        fetch.openCount = ReminderOrder().keepFirst(open, maximumReminders);
        fetch.open = open;
        fetch.completed = completed;
    }
    answer(context, [fetch, done = std::move(done)] { done(fetch); });
}

void MemoryEventStore::fetchEvents(const QDateTime& from, const QDateTime& to, QObject* context,
                                   std::function<void(EventFetch)> done)
{
    ++eventFetches;
    EventFetch fetch;
    fetch.access = access;
    if (access == Access::Full) {
        if (!eventsError.isEmpty()) {
            fetch.error = eventsError;
        } else {
            QList<StoredEvent> overlapping;
            for (const StoredEvent& e : events) {
                if (e.start <= to && e.end >= from)
                    overlapping << e;
            }
            fetch.events = overlapping;
        }
    }
    answer(context, [fetch, done = std::move(done)] { done(fetch); });
}

void MemoryEventStore::completeReminder(const QString& id, const QDateTime& when, QObject* context, Saved done)
{
    const std::optional<Failure> failure = saveFailure;
    if (!failure) {
        completedIds << id;
        // Marks every to-do with this id. An unknown id changes none, yet is recorded and reported
        // as saved.
        for (StoredReminder& r : reminders) {
            if (r.id == id) {
                r.completed = true;
                r.completedAt = when;
            }
        }
    }
    answer(context, [failure, done = std::move(done)] { done(failure); });
}

void MemoryEventStore::addReminder(const QString& title, const std::optional<QDate>& due, QObject* context,
                                   Saved done)
{
    std::optional<Failure> failure = saveFailure;
    // A later check replaces an earlier failure: a refused title is reported as Store even when
    // there is no default list.
    if (!hasDefaultList)
        failure = Failure{Failure::Kind::NoDefaultList, QStringLiteral("No default list.")};
    if (refusedTitles.contains(title))
        failure = Failure{Failure::Kind::Store, QStringLiteral("Refused.")};
    if (!failure) {
        added.append({title, due});
        StoredReminder r;
        r.id = QStringLiteral("added-%1").arg(added.size());
        r.title = title;
        if (due)
            r.due = due->startOfDay();
        r.listName = QStringLiteral("Reminders");
        reminders << r;
    }
    answer(context, [failure, done = std::move(done)] { done(failure); });
}

void MemoryEventStore::requestAccess(QObject* context, AccessAnswer done)
{
    ++accessRequests;
    const bool granted = grant && !requestError;
    // Takes effect before the answer arrives; a refusal leaves access as it was.
    if (granted)
        access = accessAfterGrant;
    const std::optional<QString> error = requestError;
    answer(context, [granted, error, done = std::move(done)] { done(granted, error); });
}
