#pragma once

#include "ICalendar.h"

#include <QDateTime>
#include <QDeadlineTimer>
#include <QList>
#include <QSet>

// The occurrences of every series of many calendar files in one window, within
// one budget for all of them: a file within the size cap can hold thousands of
// series that each repeat every minute, and a fetch must stay small and quick
// whatever the folders hold.
namespace EventWindow {

// At most this many occurrences per fetch. A card shows five, and a fortnight
// of a very full calendar holds a few hundred, so this is never reached by a
// calendar kept by hand; it keeps a fetch to a few megabytes and a fraction
// of a second.
constexpr int maximumOccurrences = 5000;

// How long a fetch follows rules. Setting up a rule can cost libical over a
// second when the rule finds no date for centuries, and a file within the
// size cap holds thousands of rules: the series past this time are left for
// the next fetch.
constexpr int ruleTimeMs = 500;

struct Found {
    int file = 0; // index of its file in the list given
    ICalendar::Occurrence occurrence;
};

struct Result {
    QList<Found> occurrences; // by file, then series, then start
    // Series with occurrences in the window that were left out, and the
    // files holding them.
    int cutSeries = 0;
    int cutFiles = 0;
    // The budget was spent before the occurrences over by `now` were read.
    bool endedLeftOut = false;
    bool cut() const { return cutSeries > 0 || endedLeftOut; }
    // Repeating series left out, whole or in part, once the time for rules
    // ran out; their files.
    int lateSeries = 0;
    int lateFiles = 0;
};

// The occurrences overlapping [from, to) of every series of the files. When
// they are more than `budget`, those still running or to come at `now` are
// kept first, the earliest first, then those over by then, the earliest
// first. No series yields more than ICalendar::maximumOccurrences from its
// rule. The work grows with the number of series and the budget, not with
// how often the series repeat. Series in `superseded` (older copies of an
// item) are passed over. No rule is set up once `rulesBy` has passed; series
// without one are read whatever the time.
Result occurrences(const QList<const ICalendar::Contents*>& files, const QDateTime& from, const QDateTime& to,
                   const QDateTime& now, int budget = maximumOccurrences,
                   const QSet<const ICalendar::EventSeries*>& superseded = {},
                   QDeadlineTimer rulesBy = QDeadlineTimer(QDeadlineTimer::Forever));

} // namespace EventWindow
