#include "ICalendar.h"

#include "ICalendarLines.h"
#include "ICalendarRules.h"
#include "ICalendarZone.h"
#include "UserText.h"

#include <libical/ical.h>

#include <QHash>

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

// An item's title as it is kept (UserText::fromOutside).
QString summaryOf(icalcomponent* c)
{
    return UserText::fromOutside(text(icalcomponent_get_summary(c)));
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
        // A completion date means done whatever status is left beside it,
        // as task lists count it; RFC 5545's own completed to-do still says
        // NEEDS-ACTION. A cancelled one stays cancelled.
        if (todo.status != Todo::Status::Cancelled)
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

// Seconds of a duration, its weeks and days 86,400 each.
qint64 secondsOf(const icaldurationtype& d)
{
    const qint64 seconds = ((qint64(d.weeks) * 7 + d.days) * 24 + d.hours) * 3600 + qint64(d.minutes) * 60 + d.seconds;
    return d.is_neg ? -seconds : seconds;
}

// A time without a zone beside one with a zone, as some writers pair DTSTART
// and DTEND: both are read on the zoned one's clock, or the event would run
// hours long, or end before it began, away from that zone.
void sameClock(Moment& a, Moment& b)
{
    if (a.isDay() || b.isDay() || a.isFloating() == b.isFloating())
        return;
    Moment& floating = a.isFloating() ? a : b;
    const Moment& zoned = a.isFloating() ? b : a;
    floating.zone = zoned.zone;
    floating.own = zoned.own;
}

std::optional<EventTimes> eventTimes(icalcomponent* c, File& file)
{
    auto start = momentProperty(c, ICAL_DTSTART_PROPERTY, file);
    if (!start)
        return std::nullopt;
    auto end = momentProperty(c, ICAL_DTEND_PROPERTY, file);
    if (end)
        sameClock(*start, *end);
    EventTimes times{*start};
    icalproperty* durationProperty = icalcomponent_get_first_property(c, ICAL_DURATION_PROPERTY);
    if (start->isDay()) {
        times.days = 1;
        // An end written as a time still ends on its day.
        if (end)
            times.days = int(start->date.daysTo(end->date));
        else if (durationProperty)
            // Whole days however written: Google writes one as PT86400S.
            times.days = int(std::clamp<qint64>(secondsOf(icalproperty_get_duration(durationProperty)) / 86400,
                                                -36600, 36600));
        // An all-day event lasts at least its day.
        if (times.days == 0)
            times.days = 1;
    } else if (end) {
        times.seconds = start->instant().secsTo(end->instant());
    } else if (durationProperty) {
        times.seconds = secondsOf(icalproperty_get_duration(durationProperty));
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

// A time without a zone in a zoned series (Thunderbird's copy of an Outlook
// series writes its exceptions so) is on the series' own clock; read in
// the viewer's zone it would miss the occurrence it names.
Moment onClockOf(Moment m, const Moment& seriesStart)
{
    if (m.isFloating() && !m.isDay() && !seriesStart.isFloating() && !seriesStart.isDay()) {
        m.zone = seriesStart.zone;
        m.own = seriesStart.own;
    }
    return m;
}

// An RDATE; a PERIOD gives the occurrence its own length.
std::optional<EventSeries::Added> addedDate(icalproperty* p, const Moment& seriesStart, File& file)
{
    const icaldatetimeperiodtype rdate = icalproperty_get_rdate(p);
    if (!icaltime_is_null_time(rdate.time)) {
        if (auto m = momentOf(p, rdate.time, file))
            return EventSeries::Added{onClockOf(*m, seriesStart), std::nullopt};
        return std::nullopt;
    }
    const auto start = momentOf(p, rdate.period.start, file);
    if (!start)
        return std::nullopt;
    EventSeries::Added added{onClockOf(*start, seriesStart), std::nullopt};
    if (const auto end = momentOf(p, rdate.period.end, file))
        added.seconds = added.at.instant().secsTo(onClockOf(*end, seriesStart).instant());
    else if (!icaldurationtype_is_null_duration(rdate.period.duration))
        added.seconds = secondsOf(rdate.period.duration);
    if (added.seconds && *added.seconds < 0)
        added.seconds.reset();
    return added;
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
    // Series by UID, so a file of thousands reads in linear time.
    QHash<QString, qsizetype> seriesAt;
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
        // Several rules repeat together (RFC 2445 allowed it, and some still
        // write it); more than a few are no calendar's, and each costs an
        // expansion.
        for (icalproperty* p = icalcomponent_get_first_property(c, ICAL_RRULE_PROPERTY); p && s.rules.size() < 8;
             p = icalcomponent_get_next_property(c, ICAL_RRULE_PROPERTY)) {
            char* value = icalproperty_get_value_as_string_r(p);
            s.rules.append({QByteArray(value ? value : ""), std::nullopt});
            free(value);
        }
        for (icalproperty* p = icalcomponent_get_first_property(c, ICAL_RDATE_PROPERTY); p;
             p = icalcomponent_get_next_property(c, ICAL_RDATE_PROPERTY)) {
            if (auto added = addedDate(p, s.start, file))
                s.rdates << *added;
        }
        for (icalproperty* p = icalcomponent_get_first_property(c, ICAL_EXDATE_PROPERTY); p;
             p = icalcomponent_get_next_property(c, ICAL_EXDATE_PROPERTY)) {
            if (auto m = momentOf(p, icalproperty_get_exdate(p), file))
                s.exdates << onClockOf(*m, s.start);
        }
        // Two copies of one series in a file: the newer one stands, and of
        // two alike the first.
        if (const auto copy = seriesAt.constFind(s.uid); copy == seriesAt.cend()) {
            seriesAt.insert(s.uid, contents.events.size());
            contents.events << s;
        } else if (supersedes(s, contents.events[*copy])) {
            contents.events[*copy] = s;
        }
    }
    // Occurrences whose series is elsewhere, by UID and the time they replace.
    QHash<QString, qsizetype> detachedAt;
    // Changes of a series, by the series and the day or instant they replace.
    QHash<std::pair<qsizetype, qint64>, qsizetype> overrideAt;
    for (icalcomponent* c : overrides) {
        const QString uid = text(icalcomponent_get_uid(c));
        icalproperty* idProperty = icalcomponent_get_first_property(c, ICAL_RECURRENCEID_PROPERTY);
        const auto recurrenceId = momentProperty(c, ICAL_RECURRENCEID_PROPERTY, file);
        const auto times = eventTimes(c, file);
        if (!recurrenceId || !times)
            continue;
        const auto master = seriesAt.constFind(uid);
        // An occurrence the user was invited to alone: its series is elsewhere.
        if (master == seriesAt.cend()) {
            EventSeries alone = single(c, *times);
            alone.detached = true;
            // Copies of one invitation, or one changed again: one occurrence,
            // the higher SEQUENCE's, and of two alike the first.
            const QString key = uid + QLatin1Char('\n')
                + (recurrenceId->isDay() ? recurrenceId->date.toString(Qt::ISODate)
                                         : QString::number(recurrenceId->instant().toMSecsSinceEpoch()));
            if (const auto seen = detachedAt.constFind(key); seen == detachedAt.cend()) {
                detachedAt.insert(key, contents.events.size());
                contents.events << alone;
            } else if (alone.sequence > contents.events[*seen].sequence) {
                contents.events[*seen] = alone;
            }
            continue;
        }
        EventSeries* series = &contents.events[*master];
        EventSeries::Override o;
        o.recurrenceId = onClockOf(*recurrenceId, series->start);
        o.replaces = o.recurrenceId.instant();
        icalparameter* range = icalproperty_get_first_parameter(idProperty, ICAL_RANGE_PARAMETER);
        o.thisAndFuture = range && icalparameter_get_range(range) == ICAL_RANGE_THISANDFUTURE;
        o.occurrence = occurrenceAt(times->seconds, times->days, times->start, summaryOf(c));
        o.cancelled = icalcomponent_get_status(c) == ICAL_STATUS_CANCELLED;
        o.sequence = icalcomponent_get_sequence(c);
        // One occurrence changed twice: the higher SEQUENCE stands, and of
        // two alike the first.
        const qint64 replaced = series->start.isDay() ? o.recurrenceId.date.toJulianDay()
                                : o.replaces.isValid()  ? o.replaces.toMSecsSinceEpoch()
                                                        : std::numeric_limits<qint64>::min();
        if (const auto same = overrideAt.constFind({*master, replaced}); same == overrideAt.cend()) {
            overrideAt.insert({*master, replaced}, series->overrides.size());
            series->overrides << o;
        } else if (o.sequence > series->overrides[*same].sequence) {
            series->overrides[*same] = o;
        }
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