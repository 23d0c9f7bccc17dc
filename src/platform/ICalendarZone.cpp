#include "ICalendarZone.h"

#include "RegularFile.h"

#include <algorithm>
#include <cctype>

namespace ICalendar {
namespace {

// Zones change their offset once or twice a year; a rule that repeats more
// often, or a definition with more rules than any zone has, is no zone. Such
// rules would have libical expand every change they make from their first
// year on, which for a rule repeating every second never ends.
constexpr int maximumRules = 64;

// A time part naming the one time the rule starts at, as Lotus Notes writes
// (BYHOUR=2;BYMINUTE=0 beside a 02:00 start), changes nothing; any other
// would have the rule repeat within its day.
bool onlyItsStart(const short* values, int size, int start)
{
    return values[0] == ICAL_RECURRENCE_ARRAY_MAX
           || (values[0] == start && (size < 2 || values[1] == ICAL_RECURRENCE_ARRAY_MAX));
}

bool plausibleRule(const icalrecurrencetype& rule, const icaltimetype& start)
{
    if (rule.freq != ICAL_YEARLY_RECURRENCE)
        return false;
    auto count = [](const short* values, int size) {
        int n = 0;
        while (n < size && values[n] != ICAL_RECURRENCE_ARRAY_MAX)
            ++n;
        return n;
    };
    return onlyItsStart(rule.by_second, ICAL_BY_SECOND_SIZE, start.second)
           && onlyItsStart(rule.by_minute, ICAL_BY_MINUTE_SIZE, start.minute)
           && onlyItsStart(rule.by_hour, ICAL_BY_HOUR_SIZE, start.hour)
           && count(rule.by_year_day, ICAL_BY_YEARDAY_SIZE) == 0
           && count(rule.by_week_no, ICAL_BY_WEEKNO_SIZE) == 0 && count(rule.by_set_pos, ICAL_BY_SETPOS_SIZE) == 0
           && count(rule.by_month, ICAL_BY_MONTH_SIZE) <= 1 && count(rule.by_day, ICAL_BY_DAY_SIZE) <= 1
           && count(rule.by_month_day, ICAL_BY_MONTHDAY_SIZE) <= 7;
}

// A definition without a single STANDARD or DAYLIGHT part defines nothing:
// a writer's placeholder for a zone it names (US/Eastern), not a zone at UTC.
bool plausibleDefinition(icalcomponent* vtimezone)
{
    int rules = 0;
    int parts = 0;
    for (icalcomponent* part = icalcomponent_get_first_component(vtimezone, ICAL_ANY_COMPONENT); part;
         part = icalcomponent_get_next_component(vtimezone, ICAL_ANY_COMPONENT)) {
        const icalcomponent_kind kind = icalcomponent_isa(part);
        if (kind != ICAL_XSTANDARD_COMPONENT && kind != ICAL_XDAYLIGHT_COMPONENT)
            continue;
        ++parts;
        icalproperty* start = icalcomponent_get_first_property(part, ICAL_DTSTART_PROPERTY);
        if (!start || icalproperty_get_dtstart(start).year < 1600)
            return false;
        for (icalproperty* p = icalcomponent_get_first_property(part, ICAL_RRULE_PROPERTY); p;
             p = icalcomponent_get_next_property(part, ICAL_RRULE_PROPERTY)) {
            if (++rules > maximumRules || !plausibleRule(icalproperty_get_rrule(p), icalproperty_get_dtstart(start)))
                return false;
        }
    }
    return parts > 0;
}

bool saneOffset(int seconds)
{
    return seconds > -18 * 3600 && seconds < 18 * 3600;
}

icaltimetype wall(const QDate& date, const QTime& time)
{
    icaltimetype t = icaltime_null_time();
    t.year = date.year();
    t.month = date.month();
    t.day = date.day();
    t.hour = time.hour();
    t.minute = time.minute();
    t.second = time.second();
    return t;
}

// libical works out a zone's changes from the first year of each rule on,
// and Outlook's rules start in 1601. A rule's start is moved on to its first
// change from this year, which leaves every change since as it was.
constexpr int firstYearFollowed = 1970;

void startRulesLater(icalcomponent* vtimezone)
{
    for (icalcomponent* part = icalcomponent_get_first_component(vtimezone, ICAL_ANY_COMPONENT); part;
         part = icalcomponent_get_next_component(vtimezone, ICAL_ANY_COMPONENT)) {
        icalproperty* start = icalcomponent_get_first_property(part, ICAL_DTSTART_PROPERTY);
        icalproperty* rule = icalcomponent_get_first_property(part, ICAL_RRULE_PROPERTY);
        if (!start || !rule || icalcomponent_get_next_property(part, ICAL_RRULE_PROPERTY))
            continue;
        const icaltimetype dtstart = icalproperty_get_dtstart(start);
        const icalrecurrencetype recurrence = icalproperty_get_rrule(rule);
        if (dtstart.year >= firstYearFollowed || recurrence.count > 0)
            continue;
        icalrecur_iterator* it = icalrecur_iterator_new(recurrence, dtstart);
        if (!it)
            continue;
        icaltimetype from = dtstart;
        from.year = firstYearFollowed;
        from.month = 1;
        from.day = 1;
        if (icalrecur_iterator_set_start(it, from)) {
            const icaltimetype first = icalrecur_iterator_next(it);
            if (!icaltime_is_null_time(first))
                icalproperty_set_dtstart(start, first);
        }
        icalrecur_iterator_free(it);
    }
    icalerror_clear_errno();
}

constexpr qsizetype maximumOwnZones = 32;

// The zone the system's zone database holds under that name. Qt lists only
// its canonical names, not the older ones the database keeps as links
// (US/Eastern, Japan, Europe/Kiev), and makes a zone of any name it cannot
// find (QTimeZone("FOO") is valid and at UTC), so only a name with a zone
// file in the database counts.
QTimeZone systemZone(const QByteArray& name)
{
    if (name.size() > 64 || name.startsWith('/') || name.contains("..")
        || std::any_of(name.begin(), name.end(), [](char c) {
               return !(std::isalnum(uchar(c)) || c == '/' || c == '_' || c == '-' || c == '+');
           }))
        return {};
    static std::mutex lock;
    static QHash<QByteArray, QTimeZone> known;
    const std::lock_guard guard(lock);
    if (auto found = known.constFind(name); found != known.constEnd())
        return *found;
    const RegularFile::Contents file =
        RegularFile::read(QStringLiteral("/usr/share/zoneinfo/") + QString::fromLatin1(name), 1024 * 1024);
    QTimeZone zone;
    if (file.ok() && file.bytes.startsWith("TZif"))
        zone = QTimeZone(name);
    if (known.size() < 256)
        known.insert(name, zone);
    return zone;
}

// The zone a TZID names: by its IANA or Windows name where Qt knows one, else
// as the file's own VTIMEZONE defines it (in `own`), else by an older name the
// system's zone database still holds.
QTimeZone zoneNamed(const QByteArray& written, File& file, std::shared_ptr<const OwnZone>* own)
{
    // libical trims the name a VTIMEZONE gives itself, but not the one a time
    // refers to it by (Outlook writes "TZID: 1").
    const QByteArray tzid = written.trimmed();
    if (tzid.isEmpty())
        return {};
    // Some writers prefix the IANA name with a path of their own.
    QList<QByteArray> names{tzid};
    for (qsizetype slash = tzid.indexOf('/'); slash >= 0; slash = tzid.indexOf('/', slash + 1))
        names << tzid.mid(slash + 1);
    for (const QByteArray& name : names) {
        if (!name.isEmpty() && QTimeZone::isTimeZoneIdAvailable(name))
            return QTimeZone(name);
    }
    const QByteArray windows = QTimeZone::windowsIdToDefaultIanaId(tzid);
    if (!windows.isEmpty() && QTimeZone::isTimeZoneIdAvailable(windows))
        return QTimeZone(windows);
    auto known = file.ownZones.constFind(tzid);
    // Each zone the file defines costs libical its changes from the zone's
    // first year on; no calendar uses more than a few.
    if (known == file.ownZones.constEnd() && file.ownZones.size() < maximumOwnZones) {
        icaltimezone* defined = file.calendar ? icalcomponent_get_timezone(file.calendar, tzid.constData()) : nullptr;
        known = file.ownZones.insert(tzid, defined ? OwnZone::from(icaltimezone_get_component(defined)) : nullptr);
    }
    if (known != file.ownZones.constEnd() && *known) {
        *own = *known;
        return {};
    }
    for (const QByteArray& name : names) {
        if (const QTimeZone zone = systemZone(name); zone.isValid())
            return zone;
    }
    return {};
}

} // namespace

std::shared_ptr<const OwnZone> OwnZone::from(icalcomponent* vtimezone)
{
    if (!vtimezone || !plausibleDefinition(vtimezone))
        return nullptr;
    // Writers repeat one definition in every file: it is worked out once
    // while any file read uses it.
    char* text = icalcomponent_as_ical_string_r(vtimezone);
    const QByteArray definition(text ? text : "");
    free(text);
    static std::mutex lock;
    static QHash<QByteArray, std::weak_ptr<const OwnZone>> known;
    const std::lock_guard guard(lock);
    if (auto zone = known.value(definition).lock())
        return zone;
    if (known.size() >= 256)
        known.removeIf([](const auto& entry) { return entry.value().expired(); });
    auto zone = build(vtimezone);
    if (zone)
        known.insert(definition, zone);
    return zone;
}

std::shared_ptr<const OwnZone> OwnZone::build(icalcomponent* vtimezone)
{
    icaltimezone* zone = icaltimezone_new();
    icalcomponent* copy = icalcomponent_new_clone(vtimezone);
    if (copy)
        startRulesLater(copy);
    if (!zone || !copy || !icaltimezone_set_component(zone, copy)) {
        if (copy)
            icalcomponent_free(copy);
        if (zone)
            icaltimezone_free(zone, 1);
        icalerror_clear_errno();
        return nullptr;
    }
    std::shared_ptr<OwnZone> own(new OwnZone(zone));
    if (!saneOffset(own->offsetAt(QDate(2000, 1, 1), QTime(0, 0))))
        return nullptr;
    icalerror_clear_errno();
    return own;
}

OwnZone::~OwnZone()
{
    icaltimezone_free(m_zone, 1);
}

int OwnZone::offsetAt(const QDate& date, const QTime& time) const
{
    const std::lock_guard lock(m_lock);
    icaltimetype t = wall(date, time);
    int daylight = 0;
    const int offset = icaltimezone_get_utc_offset(m_zone, &t, &daylight);
    icalerror_clear_errno();
    return saneOffset(offset) ? offset : 0;
}

int OwnZone::offsetAt(const QDateTime& instant) const
{
    const QDateTime utc = instant.toUTC();
    const std::lock_guard lock(m_lock);
    icaltimetype t = wall(utc.date(), utc.time());
    int daylight = 0;
    const int offset = icaltimezone_get_utc_offset_of_utc_time(m_zone, &t, &daylight);
    icalerror_clear_errno();
    return saneOffset(offset) ? offset : 0;
}

std::optional<Moment> momentOf(icalproperty* property, const icaltimetype& t, File& file)
{
    if (icaltime_is_null_time(t) || !icaltime_is_valid_time(t))
        return std::nullopt;
    const QDate date(t.year, t.month, t.day);
    if (!date.isValid())
        return std::nullopt;
    if (t.is_date)
        return Moment{date, QTime(), {}, nullptr};
    const QTime time(t.hour, t.minute, std::min(t.second, 59));
    if (!time.isValid())
        return std::nullopt;
    if (icaltime_is_utc(t))
        return Moment{date, time, QTimeZone::utc(), nullptr};
    QByteArray tzid;
    if (icalparameter* p = icalproperty_get_first_parameter(property, ICAL_TZID_PARAMETER))
        tzid = QByteArray(icalparameter_get_tzid(p) ? icalparameter_get_tzid(p) : "");
    Moment m{date, time, {}, nullptr};
    m.zone = zoneNamed(tzid, file, &m.own);
    return m;
}

std::optional<Moment> momentProperty(icalcomponent* c, icalproperty_kind kind, File& file)
{
    icalproperty* p = icalcomponent_get_first_property(c, kind);
    if (!p)
        return std::nullopt;
    return momentOf(p, icalproperty_get_datetime_with_component(p, c), file);
}

// The moment `instant` names on the series' wall clock.
Moment wallMoment(const QDateTime& instant, const Moment& like)
{
    const QDateTime local = like.own        ? instant.toUTC().addSecs(like.own->offsetAt(instant))
                            : like.zone.isValid() ? instant.toTimeZone(like.zone)
                                                  : instant.toLocalTime();
    if (like.isDay())
        return Moment{local.date(), QTime(), {}, nullptr};
    return Moment{local.date(), QTime(local.time().hour(), local.time().minute(), local.time().second()), like.zone,
                  like.own};
}

QDateTime Moment::instant() const
{
    if (isDay())
        return date.startOfDay();
    if (own)
        return QDateTime(date, time, Qt::UTC).addSecs(-own->offsetAt(date, time));
    if (zone.isValid())
        return QDateTime(date, time, zone);
    return QDateTime(date, time);
}

} // namespace ICalendar
