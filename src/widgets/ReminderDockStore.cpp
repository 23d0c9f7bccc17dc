/*
 * Keeps a list of open reminders, their total count and the day's progress in step with an event
 * store, and sends completions and additions to it. Each reading goes through startRefresh, which
 * numbers the request; the callback applies its result only while that number is the newest. The
 * first start() connects the change signals, which then lead to further readings through one
 * single-shot timer. complete() changes the held state first and puts it back if the store reports
 * a failure, while addReminder() leaves it to a new reading to show the item.
 */
#include "ReminderDockStore.h"

#include "Clock.h"
#include "DateEvents.h"
#include "Defaults.h"
#include "SystemEvents.h"

#include <QJSValue>
#include <QScopeGuard>
#include <QTextBoundaryFinder>
#include <QVariantMap>

#include <algorithm>
#include <limits>

ReminderDockStore::ReminderDockStore(EventStore& store, Defaults& defaults, Clock& clock, SystemEvents& system,
                                     DateEvents& dates, QObject* parent)
    : QObject(parent), m_store(store), m_defaults(defaults), m_clock(clock), m_system(system), m_dates(dates)
{
    // Set directly, so loading the choice neither writes it back nor emits a signal. A key with no
    // stored value ends as Today through the fallback in newReminderDueFrom.
    m_newReminderDue = newReminderDueFrom(m_defaults.stringValue(newReminderDueKey).value_or(QString()));
    m_refreshTask = m_clock.createTimer();
    m_refreshTask->setSingleShot(true);
    // Passing true marks the reading as scheduled, which lets scheduleRefresh cancel it while it
    // is still on its way.
    m_refreshTask->setCallback([this] { startRefresh(true); });
}

ReminderDockStore::~ReminderDockStore()
{
    leaveShared();
}

QString ReminderDockStore::accessName() const
{
    switch (m_access) {
    case Access::Checking:
        return QStringLiteral("checking");
    case Access::NotDetermined:
        return QStringLiteral("notDetermined");
    case Access::Denied:
        return QStringLiteral("denied");
    case Access::Restricted:
        return QStringLiteral("restricted");
    case Access::WriteOnly:
        return QStringLiteral("writeOnly");
    case Access::Full:
        break;
    }
    return QStringLiteral("full");
}

QString ReminderDockStore::rawValue(NewReminderDue due)
{
    switch (due) {
    case NewReminderDue::Today:
        return QStringLiteral("today");
    case NewReminderDue::Tomorrow:
        return QStringLiteral("tomorrow");
    case NewReminderDue::NoDate:
        break;
    }
    return QStringLiteral("noDate");
}

ReminderDockStore::NewReminderDue ReminderDockStore::newReminderDueFrom(const QString& raw)
{
    // Compares against rawValue, so each spelling is kept in one place. The match is exact:
    // "Tomorrow" with a capital is not found and gives Today.
    for (NewReminderDue due : {NewReminderDue::Today, NewReminderDue::Tomorrow, NewReminderDue::NoDate}) {
        if (rawValue(due) == raw)
            return due;
    }
    return NewReminderDue::Today;
}

void ReminderDockStore::setNewReminderDue(NewReminderDue due)
{
    // Stored before the signal goes out, so a listener that reads the defaults finds the new
    // choice.
    m_defaults.setString(newReminderDueKey, rawValue(due));
    ItemProperty::assign(this, m_newReminderDue, due, &ReminderDockStore::newReminderDueChanged);
}

QString ReminderDockStore::newReminderDueName() const
{
    return rawValue(m_newReminderDue);
}

void ReminderDockStore::setNewReminderDueName(const QString& name)
{
    setNewReminderDue(newReminderDueFrom(name));
}

QTimeZone ReminderDockStore::zone() const
{
    return m_dates.zone();
}

QString ReminderDockStore::cutTitle(const QString& text)
{
    QTextBoundaryFinder graphemes(QTextBoundaryFinder::Grapheme, text);
    int count = 0;
    // Each step ends one more character as the user sees it, so an emoji made of several code
    // units counts once and is never split. The result can therefore hold more than titleLimit
    // code units. Text that runs out before the limit is returned whole.
    while (graphemes.toNextBoundary() >= 0) {
        if (++count == titleLimit)
            return text.left(graphemes.position());
    }
    return text;
}

std::optional<QDate> ReminderDockStore::dueDay(NewReminderDue due, const QDateTime& now, const QTimeZone& zone)
{
    if (due == NewReminderDue::NoDate)
        return std::nullopt;
    // The day is the one in zone, not in UTC: at 23:30 UTC on 1 May, a zone two hours ahead
    // already has 2 May, so Tomorrow gives 3 May.
    const QDate today = now.toTimeZone(zone).date();
    return due == NewReminderDue::Tomorrow ? today.addDays(1) : today;
}

QString ReminderDockStore::mapFailure(const EventStore::Failure& failure)
{
    switch (failure.kind) {
    case EventStore::Failure::Kind::NoDefaultList:
        return noDefaultListMessage;
    case EventStore::Failure::Kind::Store:
        return saveFailedMessage;
    case EventStore::Failure::Kind::Other:
        break;
    }
    return failure.description;
}

void ReminderDockStore::start()
{
    // The flag keeps a second start() from connecting the signals twice, which would run each
    // handler twice. Observing begins before the first reading, so a change during that reading is
    // noticed.
    if (!m_hasStarted) {
        m_hasStarted = true;
        observeChanges();
    }
    // The store reads the permission together with the items, so a start
    // that has nothing loaded and nothing on the way asks for both.
    if (!m_hasLoadedSnapshot && !m_fetching)
        refresh();
}

void ReminderDockStore::requestAccess(std::function<void()> done)
{
    setErrorMessage(std::nullopt);
    // The granted flag is ignored, because the reading that follows brings the access itself. An
    // error set here stays visible if that reading finds no full access.
    m_store.requestAccess(this, [this, done](bool, std::optional<QString> error) {
        if (error)
            setErrorMessage(*error);
        refresh(done);
    });
}

void ReminderDockStore::refresh(std::function<void()> done)
{
    startRefresh(false, std::move(done));
}

void ReminderDockStore::startRefresh(bool scheduled, std::function<void()> done)
{
    // Raising the number makes the callbacks of all earlier requests stale.
    const int generation = ++m_refreshGeneration;
    // A refresh asked for directly clears the mark, so a later change cannot cancel it; it is only
    // dropped if a newer reading starts before it ends.
    m_scheduledFetch = scheduled ? std::optional<int>(generation) : std::nullopt;
    // Without full access the message stays, as it may be the one that says access is needed.
    if (m_access == Access::Full)
        setErrorMessage(std::nullopt);
    const QDateTime now = m_clock.now();
    const auto day = ReminderDockTimeline::dayWindow(now, zone());
    m_fetching = true;
    m_store.fetchReminders(day.start, day.end, this, [this, generation, now, done](EventStore::ReminderFetch fetch) {
        // Runs done on every way out of the callback, also for a dropped reading, and only after
        // the new state is in place.
        const auto finished = qScopeGuard([&done] {
            if (done)
                done();
        });
        // m_fetching is left alone here: by now it describes a newer request, or complete() has
        // already cleared it.
        if (generation != m_refreshGeneration)
            return;
        m_fetching = false;
        // A newer schedule replaced this reading while it was under way, so it ends without
        // touching the items; the timer brings the next one.
        if (m_cancelledFetch == generation) {
            m_cancelledFetch.reset();
            return;
        }
        updateAccess(fetch.access);
        if (m_access != Access::Full) {
            m_remindersByID.clear();
            setItems({}, 0);
            return;
        }
        // If either half is missing, the items from the last good reading stay, but progress goes
        // to zero. Clearing the loaded flag lets the next start() try again.
        if (!fetch.open || !fetch.completed) {
            setProgress({});
            m_hasLoadedSnapshot = false;
            setErrorMessage(loadFailedMessage);
            return;
        }
        QHash<QString, ReminderDockItem> byID;
        QList<ReminderDockItem> items;
        // The total may exceed the list, which the store caps. Reminders without an id are left
        // out, since complete() could not name them, and are taken off the total: 12 open, 10
        // delivered, one of them without an id, gives 9 items and a count of 11.
        qsizetype count = fetch.openCount;
        for (const StoredReminder& r : *fetch.open) {
            if (r.id.isEmpty()) {
                --count;
                continue;
            }
            const QString title = r.title.trimmed();
            ReminderDockItem item{r.id, title.isEmpty() ? untitled : title, r.due, r.listName};
            byID.insert(r.id, item);
            items << item;
        }
        m_remindersByID = byID;
        setItems(items, int(std::clamp<qsizetype>(count, items.size(), std::numeric_limits<int>::max())));
        QHash<QString, QDateTime> completed;
        for (const StoredReminder& r : *fetch.completed) {
            if (r.completed && !r.id.isEmpty() && r.completedAt)
                completed.insert(r.id, *r.completedAt);
        }
        m_completedDates = completed;
        setErrorMessage(std::nullopt);
        // Uses the time of the request, so the progress is for the same day as the completions
        // fetched, even if midnight passed meanwhile. It must follow both lists, as it is worked
        // out from them.
        updateProgress(now);
        m_hasLoadedSnapshot = true;
    });
}

void ReminderDockStore::updateAccess(EventStore::Access stored)
{
    // Taken before setAccess overwrites it, because the reset below depends on the change and not
    // on the new value alone.
    const Access previous = m_access;
    Access next = Access::Denied;
    switch (stored) {
    case EventStore::Access::NotDetermined:
        next = Access::NotDetermined;
        break;
    case EventStore::Access::Denied:
        next = Access::Denied;
        break;
    case EventStore::Access::Full:
        next = Access::Full;
        break;
    }
    setAccess(next);
    if (next == Access::Full && previous != Access::Full) {
        // The first reading needs no reset: nothing was read before it.
        if (previous != Access::Checking)
            m_store.reset();
        m_hasLoadedSnapshot = false;
    }
    // Once access is lost, nothing read earlier may stay on show.
    if (next != Access::Full) {
        m_remindersByID.clear();
        m_completedDates.clear();
        setItems({}, 0);
        setProgress({});
        m_hasLoadedSnapshot = false;
    }
}

void ReminderDockStore::updateProgress(const QDateTime& at)
{
    if (m_access == Access::Full)
        setProgress(ReminderDailyProgress::calculate(m_items, m_completedDates, at, zone()));
    else
        setProgress({});
}

void ReminderDockStore::scheduleRefresh(int delayMs)
{
    // A scheduled reading on its way may predate the change that led here, so it is marked to end
    // without applying.
    if (m_scheduledFetch && m_fetching)
        m_cancelledFetch = m_scheduledFetch;
    m_refreshTask->start(std::max(0, delayMs));
}

void ReminderDockStore::observeChanges()
{
    // The store's own watcher already folds a burst of changes into one.
    connect(&m_store, &EventStore::changed, this, [this] { scheduleRefresh(0); });
    connect(&m_system, &SystemEvents::didBecomeActive, this, [this] {
        scheduleRefresh(0);
        // If access is still not full half a second later, one more reading is asked for, so a
        // permission that shows up late needs no second activation.
        m_clock.singleShot(500, this, [this] {
            if (m_access != Access::Full)
                scheduleRefresh(0);
        });
    });
    auto newDay = [this] {
        // Counts the held data against the new day at once, so yesterday's completions drop out
        // before the new reading arrives.
        updateProgress(m_clock.now());
        scheduleRefresh(0);
    };
    connect(&m_dates, &DateEvents::dayChanged, this, newDay);
    connect(&m_dates, &DateEvents::timeZoneChanged, this, newDay);
    connect(&m_system, &SystemEvents::didWake, this, [this] { scheduleRefresh(0); });
}

void ReminderDockStore::complete(const QString& id)
{
    if (m_access != Access::Full || !m_remindersByID.contains(id))
        return;
    // A reading already on its way predates this completion: drop it.
    ++m_refreshGeneration;
    m_fetching = false;
    const QDateTime now = m_clock.now();
    // Copies of the state before the change, for the failure branch to put back.
    const QList<ReminderDockItem> previousItems = m_items;
    const int previousCount = m_itemCount;
    const QHash<QString, QDateTime> previousCompleted = m_completedDates;
    QList<ReminderDockItem> remaining = m_items;
    const qsizetype removed = remaining.removeIf([&](const ReminderDockItem& item) { return item.id == id; });
    // Items go before the progress is worked out, because a completion whose id is still open is
    // not counted. With 2 completed and 3 remaining, completing one that is due today gives 3 and
    // 2.
    setItems(remaining, std::max(0, m_itemCount - int(removed)));
    m_completedDates.insert(id, now);
    updateProgress(now);
    m_store.completeReminder(id, now, this,
                             [this, id, previousItems, previousCount,
                              previousCompleted](std::optional<EventStore::Failure> failure) {
                                 if (!failure) {
                                     // The id leaves the lookup only once the store has agreed;
                                     // from then on a repeated complete() for it does nothing.
                                     m_remindersByID.remove(id);
                                     setErrorMessage(std::nullopt);
                                     refresh();
                                     return;
                                 }
                                 setItems(previousItems, previousCount);
                                 m_completedDates = previousCompleted;
                                 // Takes the time anew, as the day may have turned while the store
                                 // was working.
                                 updateProgress(m_clock.now());
                                 setErrorMessage(mapFailure(*failure));
                             });
}

void ReminderDockStore::addReminder(const QString& title, std::function<void(bool)> done)
{
    auto finish = [done](bool saved) {
        if (done)
            done(saved);
    };
    const QString trimmed = title.trimmed();
    if (trimmed.isEmpty()) {
        finish(false);
        return;
    }
    // Write-only access is enough to add, though not to read.
    if (m_access != Access::Full && m_access != Access::WriteOnly) {
        setErrorMessage(accessNeededMessage);
        finish(false);
        return;
    }
    const auto due = dueDay(m_newReminderDue, m_clock.now(), zone());
    // Trimmed before it is cut, so spaces at the start do not use up the limit.
    m_store.addReminder(cutTitle(trimmed), due, this, [this, finish](std::optional<EventStore::Failure> failure) {
        if (failure) {
            setErrorMessage(mapFailure(*failure));
            finish(false);
            return;
        }
        setErrorMessage(std::nullopt);
        // With write-only access there is nothing to read back. The true passed to done speaks of
        // the save, not of a refreshed list.
        if (m_access == Access::Full)
            refresh();
        finish(true);
    });
}

void ReminderDockStore::addReminderFromView(const QString& title, const QJSValue& done)
{
    addReminder(title, [done](bool saved) mutable {
        // A value that is not a function is ignored, so the view may leave the callback undefined.
        if (done.isCallable())
            done.call({QJSValue(saved)});
    });
}

void ReminderDockStore::openPrivacySettings()
{
    m_store.openSettings();
}

void ReminderDockStore::setAccess(Access access)
{
    if (std::exchange(m_access, access) != access)
        emit accessChanged();
}

void ReminderDockStore::setItems(const QList<ReminderDockItem>& items, int count)
{
    // Set apart from the list, since the total can change through reminders past the cap while the
    // list stays equal.
    ItemProperty::assign(this, m_itemCount, count, &ReminderDockStore::itemCountChanged);
    if (!ItemProperty::assign(this, m_items, items, &ReminderDockStore::itemsChanged))
        return;
    QVariantList rows;
    for (const ReminderDockItem& item : ReminderDockTimeline::first(m_items, maximumRows))
        rows << QVariantMap{{QStringLiteral("id"), item.id}, {QStringLiteral("title"), item.title}};
    // Rows hold only id and title, so a new due date that leaves the first rows in place changes
    // the items but not the rows.
    ItemProperty::assign(this, m_rows, rows, &ReminderDockStore::rowsChanged);
}

void ReminderDockStore::setErrorMessage(std::optional<QString> message)
{
    ItemProperty::assign(this, m_errorMessage, message, &ReminderDockStore::errorMessageChanged);
}
