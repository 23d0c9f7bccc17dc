#pragma once

#include "ICalendar.h"

#include <QByteArray>
#include <QHash>

#include <libical/ical.h>

#include <memory>
#include <mutex>

// Where the moments an iCalendar file names lie in time: their zones, found by
// name or as the file itself defines them.
namespace ICalendar {

// A zone defined by a file's VTIMEZONE alone, its offsets following the
// file's own STANDARD and DAYLIGHT rules. Shared by the moments of every file
// that defines it alike, and used from whichever thread reads them.
class OwnZone {
public:
    // Nothing when the definition has rules a zone never has (they would
    // cost libical an endless expansion) or gives no sane offset.
    static std::shared_ptr<const OwnZone> from(icalcomponent* vtimezone);
    ~OwnZone();
    OwnZone(const OwnZone&) = delete;
    OwnZone& operator=(const OwnZone&) = delete;

    // Seconds east of UTC at a wall time of this zone, and at an instant.
    int offsetAt(const QDate& date, const QTime& time) const;
    int offsetAt(const QDateTime& instant) const;

private:
    explicit OwnZone(icaltimezone* zone) : m_zone(zone) {}
    static std::shared_ptr<const OwnZone> build(icalcomponent* vtimezone);
    mutable std::mutex m_lock; // libical fills a zone's list of changes as it is asked
    icaltimezone* m_zone;
};

// The calendar being read, with the zones its own VTIMEZONEs define.
struct File {
    icalcomponent* calendar;
    QHash<QByteArray, std::shared_ptr<const OwnZone>> ownZones;
};

// The moment a date or date-time property names, its zone found by name or
// in the file; nothing when it is no moment.
std::optional<Moment> momentOf(icalproperty* property, const icaltimetype& t, File& file);
std::optional<Moment> momentProperty(icalcomponent* c, icalproperty_kind kind, File& file);

// The moment `instant` names on the wall clock of `like`'s zone.
Moment wallMoment(const QDateTime& instant, const Moment& like);

} // namespace ICalendar
