/*
 * Keeps one calendar card's access state and agenda up to date by reading the event store and
 * publishing what changed. Loads come from the minute loop, from system and store signals, and
 * from direct calls, and they all end in fetch(), which numbers each request so that only the
 * newest one publishes. A permission request holds the state at Requesting, during which the loop
 * and the signal handlers stand back. Follow-up work travels as callbacks that run after a reading
 * whether or not it was published. The services are shared and not owned, so they must outlive the
 * models that use them.
 */
#include "CalendarDockModel.h"

#include "Clock.h"
#include "DateEvents.h"
#include "SystemEvents.h"

#include <QColor>
#include <QLocale>

namespace {
CalendarDockModel::Services services;

// Stand-ins for a view made before the application set its services (a
// preview, another view's test): no calendars, and nothing ever changes.
CalendarDockModel::Services resolved()
{
    CalendarDockModel::Services s = services;
    if (!s.store) {
        static MemoryEventStore store;
        s.store = &store;
    }
    if (!s.clock) {
        static SystemClock clock;
        s.clock = &clock;
    }
    if (!s.system) {
        static MemorySystemEvents system;
        s.system = &system;
    }
    if (!s.dates) {
        static MemoryDateEvents dates(QTimeZone::systemTimeZone());
        s.dates = &dates;
    }
    return s;
}
} // namespace

QString CalendarDockAccess::name() const
{
    switch (kind) {
    case Kind::Checking:
        return QStringLiteral("checking");
    case Kind::NotDetermined:
        return QStringLiteral("notDetermined");
    case Kind::Requesting:
        return QStringLiteral("requesting");
    case Kind::Authorized:
        return QStringLiteral("authorized");
    case Kind::WriteOnly:
        return QStringLiteral("writeOnly");
    case Kind::Denied:
        return QStringLiteral("denied");
    case Kind::Restricted:
        return QStringLiteral("restricted");
    case Kind::Failed:
        break;
    }
    return QStringLiteral("failed");
}

// A model binds its services when it is constructed, so this has to run before views create
// theirs; models already made keep what they had.
void CalendarDockModel::setServices(const Services& given)
{
    services = given;
}

CalendarDockModel::CalendarDockModel(QObject* parent)
    : CalendarDockModel(*resolved().store, *resolved().clock, *resolved().system, *resolved().dates, parent)
{
}

CalendarDockModel::CalendarDockModel(EventStore& store, Clock& clock, SystemEvents& system, DateEvents& dates,
                                     QObject* parent)
    : QObject(parent), m_store(store), m_clock(clock), m_system(system), m_dates(dates)
{
    // The timer is only prepared here; setRunning() starts it.
    m_loop = m_clock.createTimer();
    m_loop->setSingleShot(false);
    // A load during a permission request would publish over the Requesting state, so the tick is
    // skipped.
    m_loop->setCallback([this] {
        if (m_access.kind != CalendarDockAccess::Kind::Requesting)
            load(true);
    });
    // The signals are observed from construction on, whether or not the refresh loop is running.
    observeChanges();
}

// Defined here because the header only forward-declares ClockTimer, and the unique_ptr needs the
// complete type to delete it.
CalendarDockModel::~CalendarDockModel() = default;

CalendarDockAccess CalendarDockModel::mapped(EventStore::Access access)
{
    switch (access) {
    case EventStore::Access::NotDetermined:
        return {CalendarDockAccess::Kind::NotDetermined, {}};
    case EventStore::Access::Denied:
        return {CalendarDockAccess::Kind::Denied, {}};
    case EventStore::Access::Full:
        return {CalendarDockAccess::Kind::Authorized, {}};
    }
    // Covers a value outside the three known ones, which is shown as a failure with its own
    // message.
    return {CalendarDockAccess::Kind::Failed, unknownStateMessage};
}

void CalendarDockModel::observeChanges()
{
    auto reload = [this] {
        if (m_access.kind == CalendarDockAccess::Kind::Requesting)
            return;
        // Once more half a second later when the first reading found no
        // access: a grant made elsewhere can take a moment to show.
        fetchAfterReset(true, [this] {
            if (m_access.kind == CalendarDockAccess::Kind::Authorized)
                return;
            // The state is tested again when the timer fires, because a permission request may
            // have begun in the meantime. This second load passes no callback, so the retry does
            // not repeat itself.
            m_clock.singleShot(500, this, [this] {
                if (m_access.kind != CalendarDockAccess::Kind::Requesting)
                    load(true);
            });
        });
    };
    connect(&m_system, &SystemEvents::didBecomeActive, this, reload);
    connect(&m_store, &EventStore::changed, this, reload);
    // Waking loads once, without the half-second retry.
    connect(&m_system, &SystemEvents::didWake, this, [this] {
        if (m_access.kind != CalendarDockAccess::Kind::Requesting)
            load(true);
    });
}

void CalendarDockModel::setRunning(bool running)
{
    // Setting the same value again neither reloads nor restarts the minute.
    if (running == m_running)
        return;
    m_running = running;
    if (running) {
        // The timer first fires after a full interval, so the immediate load is what fills the
        // card at the start.
        load(true);
        m_loop->start(reloadIntervalMs);
    } else {
        // Stopping ends the ticks but does not cancel a reading under way, which still publishes
        // when it arrives.
        m_loop->stop();
    }
    emit runningChanged();
}

void CalendarDockModel::load(bool resetOnGrant, std::function<void()> done)
{
    fetchAfterReset(resetOnGrant, std::move(done));
}

// The reset depends on the state left by the last reading. Authorized needs none, and Checking
// means that no result has been published yet.
void CalendarDockModel::fetchAfterReset(bool resetOnGrant, std::function<void()> after)
{
    // Access may have been granted since the last reading: read afresh.
    if (resetOnGrant && m_access.kind != CalendarDockAccess::Kind::Authorized
        && m_access.kind != CalendarDockAccess::Kind::Checking)
        m_store.reset();
    fetch(std::move(after));
}

// Reads through the store as it stands, without the reset that load(true) may do first.
void CalendarDockModel::refresh(std::function<void()> done)
{
    fetch(std::move(done));
}

void CalendarDockModel::fetch(std::function<void()> after)
{
    // Say requests 4 and 5 overlap: once 5 is issued, the answer to 4 no longer matches and is not
    // applied, in whichever order they arrive.
    const int generation = ++m_generation;
    // Refreshing is reported only over an agenda already readable; a first load or a retry without
    // access does not raise it.
    if (m_access.kind == CalendarDockAccess::Kind::Authorized)
        setRefreshing(true);
    const QDateTime now = m_clock.now();
    // Days are counted in the user's zone, so the window's edges keep the same wall-clock time
    // across a daylight saving change.
    const QDateTime local = now.toTimeZone(m_dates.zone());
    QDateTime from = local.addDays(-7);
    QDateTime to = local.addDays(7);
    if (!from.isValid())
        from = now;
    // The fallback is the same seven days written as seconds.
    if (!to.isValid())
        to = now.addSecs(604800);
    m_store.fetchEvents(from, to, this, [this, generation, now, after](EventStore::EventFetch result) {
        // Only the newest request publishes; the request chain still goes on.
        if (generation == m_generation) {
            // Without full access the agenda is emptied as well, so events read earlier do not
            // linger on the card.
            if (result.access != EventStore::Access::Full) {
                publish(mapped(result.access));
                publishAgenda(CalendarAgenda::empty());
            } else if (!result.events) {
                // Access was granted but no list came back; the store's own message is preferred
                // when it has one.
                publish({CalendarDockAccess::Kind::Failed,
                         result.error.isEmpty() ? accessUnavailableMessage : result.error});
                publishAgenda(CalendarAgenda::empty());
            } else {
                QList<CalendarEventItem> items;
                for (const StoredEvent& e : *result.events) {
                    // Occurrences with unusable times are left out one by one and do not fail the
                    // reading.
                    if (auto converted = item(e))
                        items << *converted;
                }
                publish({CalendarDockAccess::Kind::Authorized, {}});
                // The time of the request is used, not that of the answer, so the agenda matches
                // the window that was fetched.
                publishAgenda(CalendarTimeline::make(items, now, maximumUpcoming));
                m_lastUpdated = now;
            }
            setRefreshing(false);
            emit loaded();
        }
        // Outside the generation test on purpose: attempt() and requestPermission() continue from
        // here, and a superseded reading must not leave their callers waiting.
        if (after)
            after();
    });
}

void CalendarDockModel::requestPermission(std::function<void()> done)
{
    // Published before the store is asked, so the loop and the signal handlers already hold back
    // while the answer is pending.
    publish({CalendarDockAccess::Kind::Requesting, {}});
    m_store.requestAccess(this, [this, done](bool granted, std::optional<QString> error) {
        // An error does not settle the state by itself. The store is read again, and the error
        // text is shown only if access is still undetermined; a clear Denied or Authorized stands.
        if (error) {
            fetchAfterReset(true, [this, error, done] {
                if (m_access.kind == CalendarDockAccess::Kind::NotDetermined) {
                    publish({CalendarDockAccess::Kind::Failed, *error});
                    publishAgenda(CalendarAgenda::empty());
                }
                if (done)
                    done();
            });
            return;
        }
        if (!granted) {
            // A refusal is read back from the store, which replaces Requesting with the access it
            // reports.
            load(false, done);
            return;
        }
        // Reset without a condition, so the first attempt reads the store afresh after the grant.
        m_store.reset();
        attempt(1, done);
    });
}

void CalendarDockModel::attempt(int number, std::function<void()> done)
{
    // A grant can take a moment to reach the store: three readings, 0.2,
    // 0.4 and 0.6 s apart, before giving up.
    fetch([this, number, done] {
        if (m_access.kind == CalendarDockAccess::Kind::Authorized) {
            if (done)
                done();
            return;
        }
        // The waits grow with the attempt: 200, 400, then 600 ms. The last one leads to no fourth
        // reading but to the failure message.
        m_clock.singleShot(200 * number, this, [this, number, done] {
            if (number < 3) {
                attempt(number + 1, done);
                return;
            }
            publish({CalendarDockAccess::Kind::Failed, notYetAvailableMessage});
            if (done)
                done();
        });
    });
}

void CalendarDockModel::openCalendarPrivacySettings()
{
    m_store.openSettings();
}

std::optional<CalendarEventItem> CalendarDockModel::item(const StoredEvent& event)
{
    // An event that starts and ends at the same moment passes; one that ends earlier does not.
    if (!event.start.isValid() || !event.end.isValid() || event.end < event.start)
        return std::nullopt;
    CalendarEventItem out;
    out.id = event.id;
    // Trimming first makes a title of nothing but spaces count as untitled.
    const QString title = event.title.trimmed();
    out.title = title.isEmpty() ? untitled : title;
    out.startDate = event.start;
    out.endDate = event.end;
    out.isAllDay = event.allDay;
    out.calendarName = event.calendarName.isEmpty() ? defaultCalendarName : event.calendarName;
    out.color = defaultColor;
    if (event.color && event.color->isValid()) {
        // The colour may be held in another model such as HSV, so it is converted before its red,
        // green and blue parts are read.
        const QColor rgb = event.color->toRgb();
        out.color = {rgb.redF(), rgb.greenF(), rgb.blueF(), rgb.alphaF()};
    }
    return out;
}

QString CalendarDockModel::startLabel(const CalendarEventItem& event, const QTimeZone& zone)
{
    if (event.isAllDay)
        return QStringLiteral("ALL DAY");
    const QLocale locale;
    // For example, "HH:mm:ss" becomes "HH:mm", while a form without seconds is left alone.
    QString format = locale.timeFormat(QLocale::ShortFormat);
    // Some locales' short form still shows seconds; the row has no room for them.
    format.remove(QStringLiteral(":ss"));
    return locale.toString(event.startDate.toTimeZone(zone).time(), format);
}

QString CalendarDockModel::dateLabel(const QDateTime& now, const QTimeZone& zone)
{
    return QLocale().toString(now.toTimeZone(zone).date(), QStringLiteral("ddd, MMM d"));
}

// A size name outside these four, including an unknown one, is treated as one row.
bool CalendarDockModel::isTwoRowSize(const QString& size)
{
    return size == QLatin1String("vertical") || size == QLatin1String("tall") || size == QLatin1String("tall3")
           || size == QLatin1String("tall4");
}

int CalendarDockModel::visibleEvents(const QString& size, bool hasCurrent)
{
    // Five is above maximumUpcoming, which is 4, so two-row cards have room for the whole upcoming
    // list.
    if (isTwoRowSize(size))
        return 5;
    return hasCurrent ? 1 : 2;
}

QString CalendarDockModel::moreEventsText(int visible, int upcoming)
{
    if (visible >= upcoming)
        return {};
    // With 1 row visible of 4 upcoming this reads "+3 more events".
    return QStringLiteral("+%1 more events").arg(upcoming - visible);
}

QString CalendarDockModel::todayLabel() const
{
    return dateLabel(m_clock.now(), m_dates.zone());
}

namespace {
QVariantMap row(const CalendarEventItem& e, const QString& label)
{
    return {{QStringLiteral("id"), e.id},
            {QStringLiteral("title"), e.title},
            {QStringLiteral("label"), label},
            {QStringLiteral("color"), QColor::fromRgbF(float(e.color.red), float(e.color.green), float(e.color.blue),
                                                       float(e.color.opacity))}};
}
} // namespace

QVariantMap CalendarDockModel::currentRow() const
{
    if (!m_agenda.current)
        return {};
    return row(*m_agenda.current, QStringLiteral("NOW"));
}

QVariantList CalendarDockModel::upcomingRows() const
{
    // Labels are made on each read in the zone of that moment, which is why publishAgenda() also
    // signals when only the zone has changed.
    QVariantList rows;
    for (const CalendarEventItem& e : m_agenda.upcoming)
        rows << row(e, startLabel(e, m_dates.zone()));
    return rows;
}

void CalendarDockModel::publish(const CalendarDockAccess& access)
{
    // The new state is stored before the signal, so its handlers already read it, and publishing
    // an equal state stays silent.
    if (std::exchange(m_access, access) != access)
        emit accessChanged();
}

void CalendarDockModel::publishAgenda(const CalendarAgenda& agenda)
{
    // The header's date and the rows' times also follow the clock and the
    // zone; a reading that changes none of it leaves the card as it is.
    QString day = todayLabel();
    QTimeZone zone = m_dates.zone();
    // The remembered day starts out empty, so the first publication signals even for an empty
    // agenda. Later, an unchanged agenda still signals after midnight, because the day's label
    // differs.
    if (agenda == m_agenda && day == m_shownDay && zone == m_shownZone)
        return;
    m_agenda = agenda;
    m_shownDay = std::move(day);
    m_shownZone = std::move(zone);
    emit agendaChanged();
}

void CalendarDockModel::setRefreshing(bool refreshing)
{
    // Signals on a real change only, so overlapping requests that each raise the flag notify once.
    if (std::exchange(m_isRefreshing, refreshing) != refreshing)
        emit isRefreshingChanged();
}
