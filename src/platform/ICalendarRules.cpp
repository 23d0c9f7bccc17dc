#include "ICalendarRules.h"

#include <QDateTime>
#include <QList>

#include <algorithm>
#include <cstdlib>
#include <iterator>

namespace ICalendar {

thread_local int LibicalCall::depth = 0;

LibicalCall::LibicalCall()
{
    static const bool quiet = [] {
        icalerror_set_errors_are_fatal(0);
        icalerror_clear_errno();
        return true;
    }();
    (void)quiet;
    ++depth;
}

LibicalCall::~LibicalCall()
{
    icalerror_clear_errno();
    if (--depth == 0)
        icalmemory_free_ring();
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

// libical looks for a rule's next match one step of its frequency at a time,
// for as many steps as that takes: an impossible rule (every second of the
// 30th of February) would search for centuries inside one call. A daily or
// faster search ends at the UNTIL, so every search is given one no later
// than `end`, and a rule repeating more often than daily stops after this
// many of its steps: what it found by then stands. Yearly and monthly
// searches pass the UNTIL by and look through a fixed span of years, 0.1 to
// 1.5 s a call: the rules whose parts allow no date at all are told apart
// before libical sees them.
constexpr qint64 maximumSearchSteps = 50'000;

namespace {

// A by-part's values; libical ends a list short of its array with a mark.
template <size_t size>
QList<int> values(const short (&part)[size])
{
    QList<int> out;
    for (size_t i = 0; i < size && part[i] != ICAL_RECURRENCE_ARRAY_MAX; ++i)
        out << part[i];
    return out;
}

// Whether the rule's parts allow no date in any year of the Gregorian
// calendar: a weekday numbered past the weeks of its period, a month day
// none of its months holds, a set position past what a period can hold.
// Rules read in another calendar, or told to move a missing day, are left
// to libical.
bool allowsNoDate(const icalrecurrencetype& rule)
{
    if ((rule.rscale && qstricmp(rule.rscale, "GREGORIAN") != 0) || rule.skip != ICAL_SKIP_OMIT)
        return false;
    const bool monthly = rule.freq == ICAL_MONTHLY_RECURRENCE;
    const bool yearly = rule.freq == ICAL_YEARLY_RECURRENCE;
    const QList<int> weekdays = values(rule.by_day);
    const QList<int> months = values(rule.by_month);
    if ((monthly || yearly) && !weekdays.isEmpty() && values(rule.by_week_no).isEmpty()) {
        const int weeks = monthly || !months.isEmpty() ? 5 : 53;
        if (std::none_of(weekdays.begin(), weekdays.end(), [&](int day) {
                return std::abs(icalrecurrencetype_day_position(short(day))) <= weeks;
            }))
            return true;
    }
    if (const QList<int> monthDays = values(rule.by_month_day); !monthDays.isEmpty()) {
        int longest = months.isEmpty() ? 31 : 0;
        for (const int m : months) {
            const int month = icalrecurrencetype_month_month(short(m));
            if (month >= 1 && month <= 12)
                longest = std::max(longest, QDate(2000, month, 1).daysInMonth());
        }
        if (std::none_of(monthDays.begin(), monthDays.end(),
                         [&](int day) { return std::abs(day) >= 1 && std::abs(day) <= longest; }))
            return true;
    }
    const QList<int> positions = values(rule.by_set_pos);
    const qint64 days = yearly ? 366 : monthly ? 31 : rule.freq == ICAL_WEEKLY_RECURRENCE ? 7 : 1;
    if (!positions.isEmpty() && (days > 1 || rule.freq == ICAL_DAILY_RECURRENCE)) {
        qint64 most = days;
        for (const qsizetype n :
             {values(rule.by_hour).size(), values(rule.by_minute).size(), values(rule.by_second).size()})
            most *= std::max<qsizetype>(1, n);
        if (std::none_of(positions.begin(), positions.end(),
                         [&](int p) { return std::abs(p) >= 1 && std::abs(p) <= most; }))
            return true;
    }
    return false;
}

} // namespace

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
// days its filters exclude, so those days are passed over a day at a time,
// for four years at most (a day costs libical microseconds, and occurrences
// lasting centuries reach back that far): past them the bounded stepping
// takes over.
std::optional<icaltimetype> firstAllowedDay(const icalrecurrencetype& rule, icaltimetype from,
                                            icaltimetype until)
{
    constexpr int searchedDays = 4 * 365 + 1;
    icaltimetype searchedTo = from;
    searchedTo.hour = searchedTo.minute = searchedTo.second = 0;
    icaltime_adjust(&searchedTo, searchedDays, 0, 0, 0);
    const bool beyond = icaltime_compare(until, searchedTo) > 0;
    if (beyond)
        until = searchedTo;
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
        return beyond ? std::optional(searchedTo) : std::nullopt;
    return icaltime_compare(allowed, from) > 0 ? allowed : from;
}

icalrecur_iterator* boundedIterator(icalrecurrencetype rule, const icaltimetype& dtstart, const icaltimetype& end)
{
    if (allowsNoDate(rule))
        return nullptr;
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

} // namespace ICalendar
