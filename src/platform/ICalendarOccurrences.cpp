#include "ICalendar.h"

#include "ICalendarRules.h"
#include "ICalendarZone.h"

#include <QSet>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <vector>

// Where the occurrences of a series fall in a window: its rules followed in
// bounded work, its exceptions, added dates and changes applied.
namespace ICalendar {
namespace {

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

// Offers every moment one rule of the series finds from its start to
// `reachedTo` to `consider`, in time order, at most maximumOccurrences of
// them; starts long before `earliest` are jumped over where the rule allows.
// Says whether the rule ended (UNTIL) before the series began.
template <typename Consider>
bool followRule(const EventSeries& s, const EventSeries::Rule& written, const QDateTime& earliest,
                const QDateTime& reachedTo, Consider&& consider)
{
    icalrecurrencetype rule = icalrecurrencetype_from_string(written.text.constData());
    // The calendar name read from the text is the caller's to free, once no
    // iterator holds the rule.
    const std::unique_ptr<char, decltype(&std::free)> calendarName(rule.rscale, &std::free);
    icalerror_clear_errno();
    if (rule.freq == ICAL_NO_RECURRENCE)
        return false;
    if (!s.start.isDay() && !icaltime_is_null_time(rule.until) && !rule.until.is_date
        && icaltime_is_utc(rule.until)) {
        // An end in UTC names an instant: said on the series' own clock, it
        // ends the rule where the writer meant in every zone.
        const QDateTime until(QDate(rule.until.year, rule.until.month, rule.until.day),
                              QTime(rule.until.hour, rule.until.minute, std::min(rule.until.second, 59)), Qt::UTC);
        if (until.isValid())
            rule.until = wallTime(wallMoment(until, s.start));
    }
    if (!icaltime_is_null_time(rule.until)
        && (rule.until.is_date || s.start.isDay()
                ? QDate(rule.until.year, rule.until.month, rule.until.day) < s.start.date
                : icaltime_compare(rule.until, wallTime(s.start)) < 0))
        return true;
    const QDateTime seriesStart = s.start.instant();
    if (!seriesStart.isValid() || seriesStart >= reachedTo)
        return false;
    // Jump close to the window where the rule allows it, so a series that
    // began long ago does not spend its steps before the window.
    icaltimetype first = wallTime(s.start);
    bool jump = rule.count == 0 && earliest > seriesStart;
    if (const qint64 step = stepSeconds(rule); step > 0 && !s.start.isDay() && earliest > seriesStart) {
        // Faster than daily: the series starts again at its first step
        // that can reach the window. A counted rule loses the steps
        // skipped, which are only known when every step is an occurrence.
        jump = false;
        const qint64 elapsed = wallSeconds(wallMoment(earliest, s.start)) - wallSeconds(s.start);
        const qint64 skip = elapsed < 0 ? 0 : elapsed / step + 1;
        if (rule.count == 0 || !hasByParts(rule)) {
            if (rule.count > 0 && skip >= rule.count)
                return false;
            if (rule.count > 0)
                rule.count -= int(skip);
            first = shifted(first, skip * step);
        }
    }
    const icaltimetype last = wallTime(wallMoment(reachedTo, s.start));
    if (const qint64 step = stepSeconds(rule); step > 0 && !s.start.isDay()) {
        // Days the rule never allows are passed over before libical
        // steps through them; a counted rule can only be dropped whole.
        const auto day = firstAllowedDay(rule, first, last);
        if (!day)
            return false;
        if (rule.count == 0 && icaltime_compare(*day, first) > 0)
            first = shifted(first, (secondsBetween(first, *day) + step - 1) / step * step);
    }
    // A daily or slower rule is set up from the series' start whatever the
    // window, so whether that can be done holds for every window.
    const bool fromStart = stepSeconds(rule) == 0;
    if (fromStart && written.follows == false)
        return false;
    icalrecur_iterator* it = boundedIterator(rule, first, last);
    if (fromStart)
        written.follows = it != nullptr;
    if (!it)
        return false;
    if (jump)
        icalrecur_iterator_set_start(it, wallTime(wallMoment(earliest, s.start)));
    for (int n = 0; n < maximumOccurrences; ++n) {
        const icaltimetype t = icalrecur_iterator_next(it);
        if (icaltime_is_null_time(t))
            break;
        Moment m = s.start;
        m.date = QDate(t.year, t.month, t.day);
        if (!m.isDay())
            m.time = QTime(t.hour, t.minute, std::min(t.second, 59));
        if (!m.date.isValid() || m.instant() >= reachedTo)
            break;
        consider(m);
    }
    icalrecur_iterator_free(it);
    icalerror_clear_errno();
    return false;
}

} // namespace

QList<Occurrence> occurrences(const EventSeries& s, const QDateTime& from, const QDateTime& to)
{
    const LibicalCall call;
    QList<Occurrence> out;
    if (s.cancelled || s.durationSeconds < 0 || s.durationDays < 0)
        return out;
    // Changes that carry on to later occurrences, the latest first, and how
    // far they move those: the rules are followed that much further each way.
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
    // Each start once, whichever of the added dates, DTSTART and the rules
    // gives it; an added period's own length stands.
    QSet<qint64> seen;
    std::optional<Exceptions> exceptions;
    auto consider = [&](const Moment& m, std::optional<qint64> seconds = std::nullopt) {
        Occurrence o = occurrenceAt(seconds.value_or(s.durationSeconds), s.durationDays, m, s.summary);
        // Only an occurrence that can reach the window is looked up: the
        // exceptions are gathered once, for the window a move can reach.
        if (ranges.isEmpty() && !overlaps(o, from, to))
            return;
        if (!exceptions)
            exceptions.emplace(s, from.addSecs(-reachBack), to.addSecs(reachOn));
        if (exceptions->excludes(m, o.start))
            return;
        const qint64 at = o.start.toMSecsSinceEpoch();
        if (seen.contains(at))
            return;
        seen.insert(at);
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

    for (const EventSeries::Added& added : s.rdates)
        consider(added.at, added.seconds);
    const QDateTime earliest =
        (s.start.isDay() ? from.addDays(-qint64(s.durationDays) - 1) : from.addSecs(-s.durationSeconds - 1))
            .addSecs(-reachBack);
    // DTSTART is the first occurrence of a series whether or not its rules
    // find it (RFC 5545, 3.8.5.3), so a series starting off its rule, or
    // with a rule that allows no date, shows its start; only a rule that
    // ended before the series began leaves none. COUNT counts what the rule
    // finds, as libical counts it.
    bool endedBefore = false;
    for (const EventSeries::Rule& rule : s.rules)
        endedBefore |= followRule(s, rule, earliest, to.addSecs(reachOn), [&](const Moment& m) { consider(m); });
    if (!endedBefore)
        consider(s.start);
    for (const EventSeries::Override& changed : s.overrides) {
        if (!changed.cancelled && overlaps(changed.occurrence, from, to))
            out << changed.occurrence;
    }
    std::stable_sort(out.begin(), out.end(), [](const Occurrence& a, const Occurrence& b) { return a.start < b.start; });
    return out;
}
} // namespace ICalendar
