#pragma once

#include "ICalendar.h"

#include <libical/ical.h>

#include <optional>

// What the calendar reader's parts share: the guard every entry point holds
// around libical, and stepping through a rule in bounded work.
namespace ICalendar {

// Held by every entry point. libical keeps the strings it hands out in a
// ring of up to 2,500 buffers per thread; on the way out of the outermost
// call the ring is freed, so nothing of a file stays behind between reads.
// It also keeps libical from aborting on an error: the text is untrusted.
class LibicalCall {
public:
    LibicalCall();
    ~LibicalCall();
    LibicalCall(const LibicalCall&) = delete;
    LibicalCall& operator=(const LibicalCall&) = delete;

private:
    static thread_local int depth;
};

icaltimetype wallTime(const Moment& m);
// The occurrence starting at `start`, lasting `seconds`, or `days` when it
// is a day.
Occurrence occurrenceAt(qint64 seconds, int days, const Moment& start, const QString& summary);

// The length of one step of a rule faster than daily; 0 for the others.
qint64 stepSeconds(const icalrecurrencetype& rule);
bool hasByParts(const icalrecurrencetype& rule);
// Wall-clock seconds, counted as if the wall clock had no zone.
qint64 wallSeconds(const Moment& m);
qint64 secondsBetween(const icaltimetype& a, const icaltimetype& b);
// The wall time `seconds` later on a clock without changes; t itself when
// that lies outside the calendar.
icaltimetype shifted(icaltimetype t, qint64 seconds);
// The start of the first day from `from` on that a faster-than-daily rule's
// day filters allow, before `until`; `from` itself when it has none, nothing
// when no day is allowed; the day four years on when none is within them.
std::optional<icaltimetype> firstAllowedDay(const icalrecurrencetype& rule, icaltimetype from,
                                            icaltimetype until);
// An iterator over the rule from dtstart whose every search ends by `end`
// and, for a rule faster than daily, within a bounded number of its steps;
// nothing when the rule cannot be followed.
icalrecur_iterator* boundedIterator(icalrecurrencetype rule, const icaltimetype& dtstart, const icaltimetype& end);

} // namespace ICalendar
