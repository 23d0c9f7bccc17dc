#pragma once

#include "ICalendar.h"

#include <QByteArray>

#include <memory>
#include <mutex>

typedef struct icalcomponent_impl icalcomponent;
typedef struct _icaltimezone icaltimezone;

namespace ICalendar {

// A zone defined by a file's VTIMEZONE alone, its offsets following the
// file's own STANDARD and DAYLIGHT rules. Shared by the moments of a file and
// used from whichever thread reads them.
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

} // namespace ICalendar
