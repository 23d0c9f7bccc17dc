#include "ICalendar.h"

#include "ICalendarLines.h"
#include "ICalendarZone.h"
#include "UserText.h"

#include <libical/ical.h>

#include <QSet>

#include <algorithm>
#include <iterator>
#include <limits>
#include <memory>
#include <vector>

namespace ICalendar {
namespace {

struct ComponentDeleter {
    void operator()(icalcomponent* c) const { icalcomponent_free(c); }
};
using ComponentPtr = std::unique_ptr<icalcomponent, ComponentDeleter>;

// libical aborts on some errors unless told otherwise; the text is untrusted.
void quietErrors()
{
    static const bool once = [] {
        icalerror_set_errors_are_fatal(0);
        icalerror_clear_errno();
        return true;
    }();
    (void)once;
}

// Held by every entry point. libical keeps the strings it hands out in a
// ring of up to 2,500 buffers per thread; on the way out of the outermost
// call the ring is freed, so nothing of a file stays behind between reads.
class LibicalCall {
public:
    LibicalCall()
    {
        quietErrors();
        ++depth;
    }
    ~LibicalCall()
    {
        icalerror_clear_errno();
        if (--depth == 0)
            icalmemory_free_ring();
    }
    LibicalCall(const LibicalCall&) = delete;
    LibicalCall& operator=(const LibicalCall&) = delete;

private:
    static thread_local int depth;
};
thread_local int LibicalCall::depth = 0;

ComponentPtr parse(const QByteArray& text)
{
    if (text.size() > maximumFileSize || text.contains('\0'))
        return {};
    ComponentPtr root(icalparser_parse_string(ICalendarLines::withoutStrayEnds(text).constData()));
    icalerror_clear_errno();
    if (!root)
        return {};
    if (icalcomponent_isa(root.get()) != ICAL_VCALENDAR_COMPONENT && icalcomponent_isa(root.get()) != ICAL_XROOT_COMPONENT)
        return {};
    return root;
}

// The calendar components of the file: a plain VCALENDAR, or the first one
// inside the wrapper libical makes when a file holds several.
icalcomponent* calendarOf(icalcomponent* root)
{
    if (icalcomponent_isa(root) == ICAL_VCALENDAR_COMPONENT)
        return root;
    return icalcomponent_get_first_component(root, ICAL_VCALENDAR_COMPONENT);
}

QString text(const char* value)
{
    return value ? QString::fromUtf8(value) : QString();
}

// An item's title, as much of it as a card shows.
QString summaryOf(icalcomponent* c)
{
    return UserText::forCard(text(icalcomponent_get_summary(c)));
}

icaltimetype wallTime(const Moment& m)
{
    icaltimetype t = icaltime_null_time();
    t.year = m.date.year();
    t.month = m.date.month();
    t.day = m.date.day();
    if (m.isDay()) {
        t.is_date = 1;
    } else {
        t.hour = m.time.hour();
        t.minute = m.time.minute();
        t.second = m.time.second();
    }
    return t;
}

icaltimetype utcNow(const QDateTime& now)
{
    return icaltime_from_timet_with_zone(now.toSecsSinceEpoch(), 0, icaltimezone_get_utc_timezone());
}

QByteArray serialize(icalcomponent* root)
{
    char* out = icalcomponent_as_ical_string_r(root);
    QByteArray bytes(out ? out : "");
    free(out);
    return bytes;
}

// libical looks for a rule's next match one step of its frequency at a time,
// for as many steps as that takes: an impossible rule (every second of the
// 30th of February) would search for centuries inside one call. So every
// search ends at an UNTIL no later than `end`, and a rule repeating more often
// than daily stops after this many of its steps: what it found by then stands.
constexpr qint64 maximumSearchSteps = 50'000;

// The length of one step of a rule faster than daily; 0 for the others.
qint64 stepSeconds(const icalrecurrencetype& rule)
{
    qint64 unit = 0;
    switch (rule.freq) {
    case ICAL_SECONDLY_RECURRENCE:
        unit = 1;
        break;
    case ICAL_MINUTELY_RECURRENCE:
        unit = 60;
        break;
    case ICAL_HOURLY_RECURRENCE:
        unit = 3600;
        break;
    default:
        break;
    }
    return unit * std::max<qint64>(1, rule.interval);
}

bool hasByParts(const icalrecurrencetype& rule)
{
    for (const short* part : {rule.by_second, rule.by_minute, rule.by_hour, rule.by_day, rule.by_month_day,
                              rule.by_year_day, rule.by_week_no, rule.by_month, rule.by_set_pos}) {
        if (part[0] != ICAL_RECURRENCE_ARRAY_MAX)
            return true;
    }
    return false;
}

// Wall-clock seconds, counted as if the wall clock had no zone.
qint64 wallSeconds(const Moment& m)
{
    return QDateTime(m.date, m.time, Qt::UTC).toSecsSinceEpoch();
}

qint64 secondsBetween(const icaltimetype& a, const icaltimetype& b)
{
    auto wall = [](const icaltimetype& t) {
        return QDateTime(QDate(t.year, t.month, t.day), QTime(t.hour, t.minute, std::min(t.second, 59)), Qt::UTC);
    };
    return wall(a).secsTo(wall(b));
}

// The wall time `seconds` later on a clock without changes; t itself when
// that lies outside the calendar.
icaltimetype shifted(icaltimetype t, qint64 seconds)
{
    const QDateTime wall =
        QDateTime(QDate(t.year, t.month, t.day), QTime(t.hour, t.minute, std::min(t.second, 59)), Qt::UTC)
            .addSecs(seconds);
    if (!wall.isValid() || wall.date().year() < 1 || wall.date().year() > 9999)
        return t;
    t.year = wall.date().year();
    t.month = wall.date().month();
    t.day = wall.date().day();
    t.hour = wall.time().hour();
    t.minute = wall.time().minute();
    t.second = wall.time().second();
    return t;
}

// The start of the first day from `from` on that a faster-than-daily rule's
// day filters allow, before `until`; `from` itself when it has none, nothing
// when no day is allowed. libical steps through every second or minute of the
// days its filters exclude, so those days are passed over a day at a time.
std::optional<icaltimetype> firstAllowedDay(const icalrecurrencetype& rule, icaltimetype from,
                                            const icaltimetype& until)
{
    icalrecurrencetype daily;
    icalrecurrencetype_clear(&daily);
    daily.freq = ICAL_DAILY_RECURRENCE;
    std::copy(std::begin(rule.by_month), std::end(rule.by_month), std::begin(daily.by_month));
    std::copy(std::begin(rule.by_month_day), std::end(rule.by_month_day), std::begin(daily.by_month_day));
    std::copy(std::begin(rule.by_year_day), std::end(rule.by_year_day), std::begin(daily.by_year_day));
    std::copy(std::begin(rule.by_day), std::end(rule.by_day), std::begin(daily.by_day));
    if (!hasByParts(daily))
        return from;
    daily.until = until;
    icaltimetype day = from;
    day.hour = day.minute = day.second = 0;
    icalrecur_iterator* it = icalrecur_iterator_new(daily, day);
    if (!it) {
        icalerror_clear_errno();
        return from;
    }
    const icaltimetype allowed = icalrecur_iterator_next(it);
    icalrecur_iterator_free(it);
    if (icaltime_is_null_time(allowed))
        return std::nullopt;
    return icaltime_compare(allowed, from) > 0 ? allowed : from;
}

icalrecur_iterator* boundedIterator(icalrecurrencetype rule, const icaltimetype& dtstart, const icaltimetype& end)
{
    if (icaltime_is_null_time(rule.until) || icaltime_compare(rule.until, end) > 0)
        rule.until = end;
    if (const qint64 step = stepSeconds(rule); step > 0) {
        // A day has no seconds to step through: libical would never move on.
        if (dtstart.is_date)
            return nullptr;
        const icaltimetype last = shifted(dtstart, step * maximumSearchSteps);
        if (icaltime_compare(last, dtstart) > 0 && icaltime_compare(rule.until, last) > 0)
            rule.until = last;
    }
    return icalrecur_iterator_new(rule, dtstart);
}

Occurrence occurrenceAt(qint64 seconds, int days, const Moment& start, const QString& summary)
{
    Occurrence o;
    o.summary = summary;
    o.start = start.instant();
    o.allDay = start.isDay();
    o.end = o.allDay ? start.date.addDays(days).startOfDay() : o.start.addSecs(seconds);
    return o;
}


bool overlaps(const Occurrence& o, const QDateTime& from, const QDateTime& to)
{
    if (!o.start.isValid() || !o.end.isValid() || o.start >= to)
        return false;
    return o.end > from || (o.end == o.start && o.start >= from);
}

// The exceptions and changed occurrences of a series that can fall on an
// occurrence in the window, sorted to be found by bisection: a series may list
// tens of thousands, and only those near the window are turned into instants.
class Exceptions {
public:
    Exceptions(const EventSeries& s, const QDateTime& from, const QDateTime& to)
        : m_byDate(s.start.isDay())
    {
        // A wall date lies within a day of the UTC one; two days leave room.
        const qint64 reach = s.start.isDay() ? s.durationDays : s.durationSeconds / 86400;
        const QDate first = from.toUTC().date().addDays(-reach - 2);
        const QDate last = to.toUTC().date().addDays(2);
        for (const Moment& ex : s.exdates) {
            if (ex.date < first || ex.date > last)
                continue;
            // An all-day series is excluded by date, whatever time the
            // writer put beside it.
            if (ex.isDay() || m_byDate)
                m_days.push_back(ex.date.toJulianDay());
            else if (const QDateTime at = ex.instant(); at.isValid())
                m_instants.push_back(at.toMSecsSinceEpoch());
        }
        for (const EventSeries::Override& changed : s.overrides) {
            if (m_byDate)
                m_changed.push_back(changed.recurrenceId.date.toJulianDay());
            else if (changed.replaces.isValid())
                m_changed.push_back(changed.replaces.toMSecsSinceEpoch());
        }
        for (std::vector<qint64>* keys : {&m_days, &m_instants, &m_changed})
            std::sort(keys->begin(), keys->end());
    }

    // Whether the occurrence found at m (starting at `start`) is left out.
    bool excludes(const Moment& m, const QDateTime& start) const
    {
        return std::binary_search(m_days.begin(), m_days.end(), m.date.toJulianDay())
               || std::binary_search(m_instants.begin(), m_instants.end(), start.toMSecsSinceEpoch());
    }

    // Whether a changed occurrence stands in its place: matched by date in an
    // all-day series, whatever time its writer put in the identifier.
    bool replaced(const Moment& m, const QDateTime& start) const
    {
        const qint64 key = m_byDate ? m.date.toJulianDay() : start.toMSecsSinceEpoch();
        return std::binary_search(m_changed.begin(), m_changed.end(), key);
    }

private:
    bool m_byDate;
    std::vector<qint64> m_days;
    std::vector<qint64> m_instants;
    std::vector<qint64> m_changed;
};

// Occurrence o, found at m, changed as `changed` changed an earlier one: moved
// as far, lasting as long, under its title.
Occurrence movedLike(Occurrence o, const Moment& m, const EventSeries::Override& changed)
{
    const Occurrence& to = changed.occurrence;
    o.summary = to.summary;
    if (o.allDay && to.allDay) {
        const QDate day = m.date.addDays(changed.recurrenceId.date.daysTo(to.start.date()));
        o.start = day.startOfDay();
        o.end = day.addDays(to.start.date().daysTo(to.end.date())).startOfDay();
        return o;
    }
    o.start = o.start.addSecs(changed.replaces.secsTo(to.start));
    o.end = o.start.addSecs(to.start.secsTo(to.end));
    o.allDay = false;
    return o;
}

Todo readTodo(icalcomponent* c, File& file)
{
    Todo todo;
    todo.uid = text(icalcomponent_get_uid(c));
    todo.summary = summaryOf(c);
    if (auto due = momentProperty(c, ICAL_DUE_PROPERTY, file))
        todo.due = due->instant();
    switch (icalcomponent_get_status(c)) {
    case ICAL_STATUS_COMPLETED:
        todo.status = Todo::Status::Completed;
        break;
    case ICAL_STATUS_CANCELLED:
        todo.status = Todo::Status::Cancelled;
        break;
    default:
        break;
    }
    if (auto completed = momentProperty(c, ICAL_COMPLETED_PROPERTY, file)) {
        todo.completedAt = completed->instant();
        // A completion date without a status is done, as task lists count it.
        if (!icalcomponent_get_first_property(c, ICAL_STATUS_PROPERTY))
            todo.status = Todo::Status::Completed;
    }
    todo.recurring = icalcomponent_get_first_property(c, ICAL_RRULE_PROPERTY) != nullptr;
    return todo;
}

// Start, end and title of one VEVENT; nothing without a start.
struct EventTimes {
    Moment start;
    qint64 seconds = 0;
    int days = 0;
};

std::optional<EventTimes> eventTimes(icalcomponent* c, File& file)
{
    const auto start = momentProperty(c, ICAL_DTSTART_PROPERTY, file);
    if (!start)
        return std::nullopt;
    EventTimes times{*start};
    const auto end = momentProperty(c, ICAL_DTEND_PROPERTY, file);
    icalproperty* durationProperty = icalcomponent_get_first_property(c, ICAL_DURATION_PROPERTY);
    if (start->isDay()) {
        times.days = 1;
        if (end && end->isDay()) {
            times.days = int(start->date.daysTo(end->date));
        } else if (durationProperty) {
            const icaldurationtype d = icalproperty_get_duration(durationProperty);
            times.days = (d.is_neg ? -1 : 1) * int(d.weeks * 7 + d.days);
        }
    } else if (end) {
        times.seconds = start->instant().secsTo(end->instant());
    } else if (durationProperty) {
        times.seconds = icaldurationtype_as_int(icalproperty_get_duration(durationProperty));
    }
    return times;
}

// A VEVENT as a series of one occurrence, before its rule and dates are read.
EventSeries single(icalcomponent* c, const EventTimes& times)
{
    EventSeries s;
    s.uid = text(icalcomponent_get_uid(c));
    s.sequence = icalcomponent_get_sequence(c);
    if (const icaltimetype stamp = icalcomponent_get_dtstamp(c); !icaltime_is_null_time(stamp))
        s.stamp = QDateTime(QDate(stamp.year, stamp.month, stamp.day),
                            QTime(stamp.hour, stamp.minute, std::min(stamp.second, 59)), Qt::UTC);
    s.summary = summaryOf(c);
    s.start = times.start;
    s.durationSeconds = times.seconds;
    s.durationDays = times.days;
    s.cancelled = icalcomponent_get_status(c) == ICAL_STATUS_CANCELLED;
    return s;
}

} // namespace

std::optional<Contents> read(const QByteArray& bytes)
{
    const LibicalCall call;
    ComponentPtr root = parse(bytes);
    if (!root)
        return std::nullopt;
    icalcomponent* calendar = calendarOf(root.get());
    if (!calendar)
        return std::nullopt;
    File file{calendar, {}};
    Contents contents;
    for (icalcomponent* c = icalcomponent_get_first_component(calendar, ICAL_VTODO_COMPONENT); c;
         c = icalcomponent_get_next_component(calendar, ICAL_VTODO_COMPONENT)) {
        // A changed single occurrence of a repeating to-do is not a to-do of its own.
        if (icalcomponent_get_first_property(c, ICAL_RECURRENCEID_PROPERTY))
            continue;
        contents.todos << readTodo(c, file);
    }

    QList<icalcomponent*> overrides;
    for (icalcomponent* c = icalcomponent_get_first_component(calendar, ICAL_VEVENT_COMPONENT); c;
         c = icalcomponent_get_next_component(calendar, ICAL_VEVENT_COMPONENT)) {
        if (icalcomponent_get_first_property(c, ICAL_RECURRENCEID_PROPERTY)) {
            overrides << c;
            continue;
        }
        const auto times = eventTimes(c, file);
        if (!times)
            continue;
        EventSeries s = single(c, *times);
        if (icalproperty* rule = icalcomponent_get_first_property(c, ICAL_RRULE_PROPERTY)) {
            char* value = icalproperty_get_value_as_string_r(rule);
            s.rule = QByteArray(value ? value : "");
            free(value);
        }
        for (icalproperty* p = icalcomponent_get_first_property(c, ICAL_RDATE_PROPERTY); p;
             p = icalcomponent_get_next_property(c, ICAL_RDATE_PROPERTY)) {
            const icaldatetimeperiodtype rdate = icalproperty_get_rdate(p);
            const icaltimetype t = icaltime_is_null_time(rdate.time) ? rdate.period.start : rdate.time;
            if (auto m = momentOf(p, t, file))
                s.rdates << *m;
        }
        for (icalproperty* p = icalcomponent_get_first_property(c, ICAL_EXDATE_PROPERTY); p;
             p = icalcomponent_get_next_property(c, ICAL_EXDATE_PROPERTY)) {
            if (auto m = momentOf(p, icalproperty_get_exdate(p), file))
                s.exdates << *m;
        }
        // Two copies of one series in a file: the newer one stands.
        auto copy = std::find_if(contents.events.begin(), contents.events.end(),
                                 [&](const EventSeries& e) { return e.uid == s.uid; });
        if (copy != contents.events.end() && supersedes(s, *copy))
            *copy = s;
        else if (copy == contents.events.end() || !supersedes(*copy, s))
            contents.events << s;
    }
    const qsizetype masters = contents.events.size();
    for (icalcomponent* c : overrides) {
        const QString uid = text(icalcomponent_get_uid(c));
        icalproperty* idProperty = icalcomponent_get_first_property(c, ICAL_RECURRENCEID_PROPERTY);
        const auto recurrenceId = momentProperty(c, ICAL_RECURRENCEID_PROPERTY, file);
        const auto times = eventTimes(c, file);
        if (!recurrenceId || !times)
            continue;
        const auto seriesEnd = contents.events.begin() + masters;
        auto series =
            std::find_if(contents.events.begin(), seriesEnd, [&](const EventSeries& e) { return e.uid == uid; });
        // An occurrence the user was invited to alone: its series is elsewhere.
        if (series == seriesEnd) {
            EventSeries alone = single(c, *times);
            alone.detached = true;
            contents.events << alone;
            continue;
        }
        EventSeries::Override o;
        o.recurrenceId = *recurrenceId;
        o.replaces = recurrenceId->instant();
        icalparameter* range = icalproperty_get_first_parameter(idProperty, ICAL_RANGE_PARAMETER);
        o.thisAndFuture = range && icalparameter_get_range(range) == ICAL_RANGE_THISANDFUTURE;
        o.occurrence = occurrenceAt(times->seconds, times->days, times->start, summaryOf(c));
        o.cancelled = icalcomponent_get_status(c) == ICAL_STATUS_CANCELLED;
        series->overrides << o;
    }
    return contents;
}

bool supersedes(const EventSeries& newer, const EventSeries& older)
{
    if (newer.uid != older.uid || newer.detached || older.detached)
        return false;
    if (newer.sequence != older.sequence)
        return newer.sequence > older.sequence;
    return newer.stamp.isValid() && older.stamp.isValid() && newer.stamp > older.stamp;
}

QList<Occurrence> occurrences(const EventSeries& s, const QDateTime& from, const QDateTime& to, int limit)
{
    const LibicalCall call;
    QList<Occurrence> out;
    if (s.cancelled || s.durationSeconds < 0 || s.durationDays < 0)
        return out;
    // Changes that carry on to later occurrences, the latest first, and how
    // far they move those: the rule is followed that much further each way.
    QList<const EventSeries::Override*> ranges;
    qint64 reachBack = 0;
    qint64 reachOn = 0;
    for (const EventSeries::Override& changed : s.overrides) {
        if (!changed.thisAndFuture)
            continue;
        ranges << &changed;
        reachBack = std::max(reachBack, changed.replaces.secsTo(changed.occurrence.end));
        reachOn = std::max(reachOn, changed.occurrence.start.secsTo(changed.replaces));
    }
    // A move by more than a year is no change a calendar makes: it is not
    // followed that far.
    reachBack = std::min<qint64>(reachBack, 366 * 86400);
    reachOn = std::min<qint64>(reachOn, 366 * 86400);
    std::sort(ranges.begin(), ranges.end(), [](auto a, auto b) { return a->replaces > b->replaces; });
    // What the rule gave, so an added date on one of them adds nothing.
    QSet<qint64> ruled;
    std::optional<Exceptions> exceptions;
    auto consider = [&](const Moment& m, bool fromRule) {
        Occurrence o = occurrenceAt(s.durationSeconds, s.durationDays, m, s.summary);
        // Only an occurrence that can reach the window is looked up: the
        // exceptions are gathered once, for the window a move can reach.
        if (ranges.isEmpty() && !overlaps(o, from, to))
            return;
        if (!exceptions)
            exceptions.emplace(s, from.addSecs(-reachBack), to.addSecs(reachOn));
        if (exceptions->excludes(m, o.start))
            return;
        if (!s.rdates.isEmpty()) {
            const qint64 at = o.start.toMSecsSinceEpoch();
            if (!fromRule && ruled.contains(at))
                return;
            ruled.insert(at);
        }
        if (exceptions->replaced(m, o.start))
            return;
        for (const EventSeries::Override* changed : ranges) {
            if (s.start.isDay() ? changed->recurrenceId.date > m.date : changed->replaces > o.start)
                continue;
            if (changed->cancelled)
                return;
            o = movedLike(o, m, *changed);
            break;
        }
        if (overlaps(o, from, to))
            out << o;
    };

    icalrecurrencetype rule;
    bool repeats = false;
    if (!s.rule.isEmpty()) {
        rule = icalrecurrencetype_from_string(s.rule.constData());
        icalerror_clear_errno();
        repeats = rule.freq != ICAL_NO_RECURRENCE;
    }
    if (repeats && !s.start.isDay() && !icaltime_is_null_time(rule.until) && !rule.until.is_date
        && icaltime_is_utc(rule.until)) {
        // An end in UTC names an instant: said on the series' own clock, it
        // ends the rule where the writer meant in every zone.
        const QDateTime until(QDate(rule.until.year, rule.until.month, rule.until.day),
                              QTime(rule.until.hour, rule.until.minute, std::min(rule.until.second, 59)), Qt::UTC);
        if (until.isValid())
            rule.until = wallTime(wallMoment(until, s.start));
    }
    const QDateTime reachedTo = to.addSecs(reachOn);
    if (!repeats) {
        consider(s.start, true);
    } else if (const QDateTime seriesStart = s.start.instant(); !seriesStart.isValid() || seriesStart >= reachedTo) {
        consider(s.start, true);
    } else {
        // Jump close to the window where the rule allows it, so a series that
        // began long ago does not spend its steps before the window.
        const QDateTime earliest = (s.start.isDay() ? from.addDays(-qint64(s.durationDays) - 1)
                                                    : from.addSecs(-s.durationSeconds - 1))
                                       .addSecs(-reachBack);
        icaltimetype first = wallTime(s.start);
        bool jump = rule.count == 0 && earliest > seriesStart;
        bool ended = false;
        if (const qint64 step = stepSeconds(rule); step > 0 && !s.start.isDay() && earliest > seriesStart) {
            // Faster than daily: the series starts again at its first step
            // that can reach the window. A counted rule loses the steps
            // skipped, which are only known when every step is an occurrence.
            jump = false;
            const qint64 elapsed = wallSeconds(wallMoment(earliest, s.start)) - wallSeconds(s.start);
            const qint64 skip = elapsed < 0 ? 0 : elapsed / step + 1;
            if (rule.count == 0 || !hasByParts(rule)) {
                if (rule.count > 0 && skip >= rule.count)
                    ended = true;
                else if (rule.count > 0)
                    rule.count -= int(skip);
                first = shifted(first, skip * step);
            }
        }
        const icaltimetype last = wallTime(wallMoment(reachedTo, s.start));
        if (const qint64 step = stepSeconds(rule); step > 0 && !ended && !s.start.isDay()) {
            // Days the rule never allows are passed over before libical
            // steps through them; a counted rule can only be dropped whole.
            if (const auto day = firstAllowedDay(rule, first, last); !day)
                ended = true;
            else if (rule.count == 0 && icaltime_compare(*day, first) > 0)
                first = shifted(first, (secondsBetween(first, *day) + step - 1) / step * step);
        }
        icalrecur_iterator* it = ended ? nullptr : boundedIterator(rule, first, last);
        if (!it) {
            consider(s.start, true);
        } else {
            if (jump)
                icalrecur_iterator_set_start(it, wallTime(wallMoment(earliest, s.start)));
            for (int n = 0; n < maximumOccurrences && out.size() < limit; ++n) {
                const icaltimetype t = icalrecur_iterator_next(it);
                if (icaltime_is_null_time(t))
                    break;
                Moment m = s.start;
                m.date = QDate(t.year, t.month, t.day);
                if (!m.isDay())
                    m.time = QTime(t.hour, t.minute, std::min(t.second, 59));
                if (!m.date.isValid())
                    break;
                if (m.instant() >= reachedTo)
                    break;
                consider(m, true);
            }
            icalrecur_iterator_free(it);
        }
        icalerror_clear_errno();
    }
    for (const Moment& m : s.rdates)
        consider(m, false);
    for (const EventSeries::Override& changed : s.overrides) {
        if (!changed.cancelled && overlaps(changed.occurrence, from, to))
            out << changed.occurrence;
    }
    std::stable_sort(out.begin(), out.end(), [](const Occurrence& a, const Occurrence& b) { return a.start < b.start; });
    return out;
}

namespace {

// The text about to replace a file must read back with the same to-do in it,
// completed or still open as intended.
std::optional<QByteArray> checked(const QByteArray& text, const QString& uid, Todo::Status status, QString* error)
{
    const auto contents = read(text);
    // A repeating to-do moved on must still repeat when read back: an edit
    // that lost its rule would leave it open for good.
    if (contents && !contents->todos.isEmpty() && contents->todos.first().uid == uid
        && contents->todos.first().status == status
        && (status != Todo::Status::Open || contents->todos.first().recurring))
        return text;
    if (error)
        *error = QStringLiteral("The reminder could not be written back without loss.");
    return std::nullopt;
}

// A date or date-time as iCalendar writes it; UTC ones end in Z.
QByteArray timeText(const icaltimetype& t)
{
    char* out = icaltime_as_ical_string_r(t);
    QByteArray bytes(out ? out : "");
    free(out);
    return bytes;
}

// The rule's text with its COUNT part changed and every other part as written.
QByteArray withCount(const QByteArray& rule, int count)
{
    QList<QByteArray> parts = rule.split(';');
    for (QByteArray& part : parts) {
        if (part.trimmed().toUpper().startsWith("COUNT="))
            part = "COUNT=" + QByteArray::number(count);
    }
    return parts.join(';');
}

// Marks the to-do changed: LAST-MODIFIED always, DTSTAMP and SEQUENCE where
// the file keeps them.
void touch(ICalendarLines::TodoEditor& editor, const QByteArray& stamp)
{
    editor.set("LAST-MODIFIED", stamp, true);
    editor.set("DTSTAMP", stamp, false);
    if (const auto sequence = editor.value("SEQUENCE")) {
        bool ok = false;
        const int n = sequence->trimmed().toInt(&ok);
        if (ok && n >= 0 && n < std::numeric_limits<int>::max())
            editor.set("SEQUENCE", QByteArray::number(n + 1), false);
    }
}

} // namespace

std::optional<QByteArray> completeTodo(const QByteArray& bytes, const QDateTime& now, QString* error)
{
    const LibicalCall call;
    auto fail = [&](const QString& why) -> std::optional<QByteArray> {
        if (error)
            *error = why;
        return std::nullopt;
    };
    ComponentPtr root = parse(bytes);
    icalcomponent* calendar = root ? calendarOf(root.get()) : nullptr;
    if (!calendar)
        return fail(QStringLiteral("The file is not a calendar."));
    icalcomponent* todo = nullptr;
    for (icalcomponent* c = icalcomponent_get_first_component(calendar, ICAL_VTODO_COMPONENT); c && !todo;
         c = icalcomponent_get_next_component(calendar, ICAL_VTODO_COMPONENT)) {
        if (!icalcomponent_get_first_property(c, ICAL_RECURRENCEID_PROPERTY))
            todo = c;
    }
    if (!todo)
        return fail(QStringLiteral("The file holds no reminder."));
    // What libical could not read is not understood well enough to change.
    if (icalcomponent_count_errors(root.get()) > 0)
        return fail(QStringLiteral("The file has errors, so it is left as it is."));
    // Only the to-do's own lines change; every other byte stays as written.
    ICalendarLines::TodoEditor editor(bytes);
    if (!editor.found())
        return fail(QStringLiteral("The reminder could not be written back without loss."));
    const QString uid = text(icalcomponent_get_uid(todo));
    const QByteArray stamp = timeText(utcNow(now));

    icalproperty* ruleProperty = icalcomponent_get_first_property(todo, ICAL_RRULE_PROPERTY);
    icalproperty* dueProperty = icalcomponent_get_first_property(todo, ICAL_DUE_PROPERTY);
    icalproperty* startProperty = icalcomponent_get_first_property(todo, ICAL_DTSTART_PROPERTY);
    if (ruleProperty && (dueProperty || startProperty)) {
        const icalrecurrencetype rule = icalproperty_get_rrule(ruleProperty);
        const icaltimetype due = dueProperty ? icalproperty_get_due(dueProperty) : icalproperty_get_dtstart(startProperty);
        const icaltimetype seriesStart = startProperty ? icalproperty_get_dtstart(startProperty) : due;
        icaltimetype next = icaltime_null_time();
        if (rule.freq != ICAL_NO_RECURRENCE && !icaltime_is_null_time(due)) {
            // The rule counts from DTSTART; the occurrence after the present
            // due day is the next one.
            const icaldurationtype lead = icaltime_subtract(due, seriesStart);
            // Ten years past the present due day is as far as the next one is looked for.
            icaldurationtype horizon = icaldurationtype_null_duration();
            horizon.days = 3660;
            if (icalrecur_iterator* it = boundedIterator(rule, seriesStart, icaltime_add(due, horizon))) {
                for (int n = 0; n < maximumOccurrences; ++n) {
                    const icaltimetype t = icalrecur_iterator_next(it);
                    if (icaltime_is_null_time(t))
                        break;
                    const icaltimetype candidate = icaltime_add(t, lead);
                    if (icaltime_compare(candidate, due) > 0) {
                        next = candidate;
                        break;
                    }
                }
                icalrecur_iterator_free(it);
            }
        }
        icalerror_clear_errno();
        if (!icaltime_is_null_time(next)) {
            const icaldurationtype shift = icaltime_subtract(next, due);
            if (dueProperty) {
                icaltimetype moved = next;
                moved.zone = due.zone;
                editor.set("DUE", timeText(moved), false);
            }
            if (startProperty) {
                icaltimetype moved = icaltime_add(seriesStart, shift);
                moved.zone = seriesStart.zone;
                editor.set("DTSTART", timeText(moved), false);
            }
            // The completed occurrence used one of a counted series.
            if (rule.count > 0)
                editor.set("RRULE", withCount(editor.value("RRULE").value_or(QByteArray()), rule.count - 1), false);
            touch(editor, stamp);
            return checked(editor.result(), uid, Todo::Status::Open, error);
        }
    }

    editor.set("STATUS", "COMPLETED", true);
    editor.set("COMPLETED", stamp, true);
    editor.set("PERCENT-COMPLETE", "100", true);
    touch(editor, stamp);
    return checked(editor.result(), uid, Todo::Status::Completed, error);
}

QByteArray newTodo(const QString& uid, const QString& title, const std::optional<QDate>& due, const QDateTime& now)
{
    const LibicalCall call;
    const icaltimetype stamp = utcNow(now);
    ComponentPtr calendar(icalcomponent_new(ICAL_VCALENDAR_COMPONENT));
    icalcomponent_add_property(calendar.get(), icalproperty_new_version("2.0"));
    icalcomponent_add_property(calendar.get(), icalproperty_new_prodid("-//Zorvane//Zorvane//EN"));
    icalcomponent* todo = icalcomponent_new(ICAL_VTODO_COMPONENT);
    const QByteArray uidText = uid.toUtf8();
    const QByteArray titleText = title.toUtf8();
    icalcomponent_add_property(todo, icalproperty_new_uid(uidText.constData()));
    icalcomponent_add_property(todo, icalproperty_new_dtstamp(stamp));
    icalcomponent_add_property(todo, icalproperty_new_created(stamp));
    icalcomponent_add_property(todo, icalproperty_new_lastmodified(stamp));
    icalcomponent_add_property(todo, icalproperty_new_summary(titleText.constData()));
    icalcomponent_add_property(todo, icalproperty_new_status(ICAL_STATUS_NEEDSACTION));
    if (due && due->isValid())
        icalcomponent_add_property(todo, icalproperty_new_due(wallTime(Moment{*due, QTime(), {}, nullptr})));
    icalcomponent_add_component(calendar.get(), todo);
    return serialize(calendar.get());
}

} // namespace ICalendar
