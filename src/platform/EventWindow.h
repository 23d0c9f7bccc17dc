#pragma once

#include "ICalendar.h"

#include <QDateTime>
#include <QDeadlineTimer>
#include <QList>
#include <QSet>

// The occurrences of every series of many calendar files in one window,
// within one cap and one deadline for the whole fetch: a file within the size
// cap can hold thousands of series that each repeat every minute, and a fetch
// must stay small and quick whatever the folders hold.
namespace EventWindow {

// At most this many occurrences per fetch. A card shows five, and a fortnight
// of a very full calendar holds a few hundred, so a calendar kept by hand
// never reaches it; it keeps a fetch to a few megabytes.
constexpr int maximumOccurrences = 5000;

// How long a fetch follows rules. Setting up a rule can cost libical over a
// second when the rule finds no date for centuries, and a file within the
// size cap holds thousands of rules: the series past this time are left for
// the next fetch, which does not pay again for what this one learnt.
constexpr int ruleTimeMs = 500;

struct Found {
    int file = 0; // index of its file in the list given
    ICalendar::Occurrence occurrence;
};

struct Result {
    QList<Found> occurrences; // by file, then series, then start
    // The cap was reached or a repeating series was left out for want of
    // time: the window may hold occurrences that are not here.
    bool truncated = false;
};

// The occurrences overlapping [from, to) of every series of the files, at
// most `cap`: those still running or to come at `now` first, the earliest
// first, then those over by then, the earliest first. Series in `superseded`
// (older copies of an item) are passed over. No rule is set up once
// `deadline` has passed; series without one are read whatever the time.
Result occurrences(const QList<const ICalendar::Contents*>& files, const QDateTime& from, const QDateTime& to,
                   const QDateTime& now, int cap = maximumOccurrences,
                   const QSet<const ICalendar::EventSeries*>& superseded = {},
                   QDeadlineTimer deadline = QDeadlineTimer(QDeadlineTimer::Forever));

} // namespace EventWindow
