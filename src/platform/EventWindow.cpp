#include "EventWindow.h"

#include <algorithm>
#include <vector>

namespace EventWindow {
namespace {

struct Series {
    int file = 0;
    const ICalendar::EventSeries* series = nullptr;
};

struct Candidate {
    qint64 start = 0;
    qint64 order = 0; // of offering: the earlier offered wins a tie
    int series = 0;
    ICalendar::Occurrence occurrence;
};

// Orders a heap with the candidate to drop first on top.
bool keptBefore(const Candidate& a, const Candidate& b)
{
    return a.start != b.start ? a.start < b.start : a.order < b.order;
}

// Keeps the earliest `room` occurrences of every series over [from, to) in
// `kept`, a heap with the latest on top; with `endedBy` valid, only those
// over by then, and from each series no more than ICalendar's limit less
// what `taken` says it gave already. Once the room is full a series is asked
// only for what starts before the latest kept one, so the work follows the
// room and the number of series, not how often they repeat. Says whether the
// deadline left a repeating series out.
bool gather(const std::vector<Series>& all, const QDateTime& from, const QDateTime& to, const QDateTime& endedBy,
            qsizetype room, std::vector<Candidate>& kept, qint64& order, const QDeadlineTimer& deadline,
            const std::vector<int>& taken = {})
{
    bool late = false;
    for (int i = 0; i < int(all.size()) && room > 0; ++i) {
        const ICalendar::EventSeries& series = *all[i].series;
        if (!series.rules.isEmpty() && deadline.hasExpired()) {
            late = true;
            continue;
        }
        const bool full = qsizetype(kept.size()) >= room;
        const QDateTime until = full ? std::min(to, QDateTime::fromMSecsSinceEpoch(kept.front().start, Qt::UTC)) : to;
        int left = ICalendar::maximumOccurrences - (taken.empty() ? 0 : taken[i]);
        // In time order: once one is not kept, none after it would be.
        for (const ICalendar::Occurrence& o : ICalendar::occurrences(series, from, until)) {
            if (endedBy.isValid() && o.end > endedBy)
                continue;
            if (left-- == 0)
                break;
            Candidate c{o.start.toMSecsSinceEpoch(), order++, i, o};
            if (qsizetype(kept.size()) < room) {
                kept.push_back(std::move(c));
                std::push_heap(kept.begin(), kept.end(), keptBefore);
            } else if (keptBefore(c, kept.front())) {
                std::pop_heap(kept.begin(), kept.end(), keptBefore);
                kept.back() = std::move(c);
                std::push_heap(kept.begin(), kept.end(), keptBefore);
            } else {
                break;
            }
        }
    }
    return late;
}

} // namespace

Result occurrences(const QList<const ICalendar::Contents*>& files, const QDateTime& from, const QDateTime& to,
                   const QDateTime& now, int cap, const QSet<const ICalendar::EventSeries*>& superseded,
                   QDeadlineTimer deadline)
{
    Result result;
    if (!from.isValid() || !to.isValid() || from >= to)
        return result;
    std::vector<Series> all;
    for (int f = 0; f < int(files.size()); ++f) {
        for (const ICalendar::EventSeries& s : files[f]->events) {
            if (!superseded.contains(&s))
                all.push_back({f, &s});
        }
    }
    const QDateTime focus = now.isValid() ? std::clamp(now, from, to) : from;
    const qsizetype room = std::max(cap, 0);
    qint64 order = 0;
    std::vector<Candidate> ahead;
    std::vector<Candidate> ended;
    bool late = false;
    if (focus < to)
        late = gather(all, focus, to, QDateTime(), room, ahead, order, deadline);
    if (from < focus) {
        std::vector<int> taken(all.size());
        for (const Candidate& c : ahead)
            ++taken[c.series];
        // What runs on past the focus was gathered ahead, unless the window
        // ends there: then what runs on past its end is still in it.
        const QDateTime endedBy = focus < to ? focus : QDateTime();
        late |= gather(all, from, focus, endedBy, room - qsizetype(ahead.size()), ended, order, deadline, taken);
    }
    result.truncated = late || qsizetype(ahead.size() + ended.size()) >= room;

    std::vector<Candidate> kept = std::move(ahead);
    std::move(ended.begin(), ended.end(), std::back_inserter(kept));
    std::sort(kept.begin(), kept.end(), [](const Candidate& a, const Candidate& b) {
        return a.series != b.series ? a.series < b.series : keptBefore(a, b);
    });
    result.occurrences.reserve(qsizetype(kept.size()));
    for (Candidate& c : kept)
        result.occurrences.append({all[c.series].file, std::move(c.occurrence)});
    return result;
}

} // namespace EventWindow
