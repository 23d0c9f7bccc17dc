#include "EventWindow.h"

#include <algorithm>
#include <limits>
#include <vector>

namespace EventWindow {
namespace {

// What a repeating series is asked for first; the series whose occurrences
// were all kept are asked for twice as many in each round after.
constexpr int firstRound = 4;

struct Series {
    int file = 0;
    const ICalendar::EventSeries* series = nullptr;
    qint64 offeredBefore = 0; // its occurrences starting before this were offered in this pass
    qsizetype yielded = 0; // by the first pass
    bool cut = false;
    bool late = false; // its rule was not followed in a pass for lack of time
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

// The best candidates offered, up to a number.
class Best {
public:
    explicit Best(qsizetype capacity) : m_capacity(std::max<qsizetype>(0, capacity)) {}

    bool full() const { return qsizetype(m_heap.size()) >= m_capacity; }
    qsizetype room() const { return m_capacity - qsizetype(m_heap.size()); }
    std::vector<Candidate>& kept() { return m_heap; }

    // False when the candidate is not kept; *pushedOut names the series of a
    // kept one it took the place of, or stays -1.
    bool offer(Candidate c, int* pushedOut)
    {
        if (!full()) {
            m_heap.push_back(std::move(c));
            std::push_heap(m_heap.begin(), m_heap.end(), keptBefore);
            return true;
        }
        if (m_heap.empty() || !keptBefore(c, m_heap.front()))
            return false;
        std::pop_heap(m_heap.begin(), m_heap.end(), keptBefore);
        *pushedOut = m_heap.back().series;
        m_heap.back() = std::move(c);
        std::push_heap(m_heap.begin(), m_heap.end(), keptBefore);
        return true;
    }

private:
    qsizetype m_capacity;
    std::vector<Candidate> m_heap;
};

// One pass over [from, to), every series asked in rounds. A series offers
// its occurrences in time order, up to where its answer is complete (a longer
// answer can put a changed occurrence among them), so once one of them is not
// kept none of its later ones would be: it is asked no more. The series asked
// again hold every occurrence they offered among the kept ones, so a round
// costs about twice the budget, whatever the series repeat like; those asked
// for all at once fit in the room left. With `endedBy` valid, only
// occurrences over by then are offered.
void pass(std::vector<Series>& all, const QDateTime& from, const QDateTime& to, const QDateTime& endedBy, Best& best,
          qint64& order, const QDeadlineTimer& rulesBy)
{
    std::vector<int> open;
    for (int i = 0; i < int(all.size()); ++i) {
        all[i].offeredBefore = std::numeric_limits<qint64>::min();
        open.push_back(i);
    }
    for (qsizetype round = firstRound; !open.empty(); round *= 2) {
        std::vector<int> again;
        for (const int i : open) {
            Series& s = all[i];
            if (s.cut || s.late)
                continue;
            if (!s.series->rule.isEmpty() && rulesBy.hasExpired()) {
                s.late = true;
                continue;
            }
            const qsizetype own = std::max<qsizetype>(0, ICalendar::maximumOccurrences - s.yielded);
            // While the budget has room for all it may give, it gives them at once.
            const qsizetype asked = s.series->rule.isEmpty() || own <= best.room() ? own : std::min(round, own);
            QDateTime completeBefore;
            const QList<ICalendar::Occurrence> answer =
                ICalendar::occurrences(*s.series, from, to, int(asked), &completeBefore);
            const bool more = asked < own && completeBefore.isValid();
            const qint64 until = more ? completeBefore.toMSecsSinceEpoch() : std::numeric_limits<qint64>::max();
            for (const ICalendar::Occurrence& o : answer) {
                const qint64 start = o.start.toMSecsSinceEpoch();
                if (start < s.offeredBefore || (endedBy.isValid() && o.end > endedBy))
                    continue;
                if (start >= until || s.cut)
                    break;
                int pushedOut = -1;
                if (!best.offer({start, order++, i, o}, &pushedOut))
                    s.cut = true;
                if (pushedOut >= 0)
                    all[pushedOut].cut = true;
            }
            s.offeredBefore = std::max(s.offeredBefore, until);
            if (more && !s.cut)
                again.push_back(i);
        }
        open.swap(again);
    }
}

} // namespace

Result occurrences(const QList<const ICalendar::Contents*>& files, const QDateTime& from, const QDateTime& to,
                   const QDateTime& now, int budget, const QSet<const ICalendar::EventSeries*>& superseded,
                   QDeadlineTimer rulesBy)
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
    qint64 order = 0;

    Best ahead(budget);
    if (focus < to)
        pass(all, focus, to, QDateTime(), ahead, order, rulesBy);
    Best ended(budget - qsizetype(ahead.kept().size()));
    if (from < focus) {
        if (ahead.full()) {
            result.endedLeftOut = std::any_of(all.begin(), all.end(), [&](const Series& s) {
                return !s.series->cancelled && s.series->start.instant() < focus;
            });
        } else {
            std::vector<qsizetype> perSeries(all.size());
            for (Candidate& c : ahead.kept())
                ++perSeries[c.series];
            for (size_t i = 0; i < all.size(); ++i)
                all[i].yielded = perSeries[i];
            pass(all, from, focus, focus, ended, order, rulesBy);
        }
    }

    std::vector<Candidate> kept = std::move(ahead.kept());
    for (Candidate& c : ended.kept())
        kept.push_back(std::move(c));
    std::sort(kept.begin(), kept.end(), [](const Candidate& a, const Candidate& b) {
        return a.series != b.series ? a.series < b.series : keptBefore(a, b);
    });
    result.occurrences.reserve(qsizetype(kept.size()));
    for (Candidate& c : kept)
        result.occurrences.append({all[c.series].file, std::move(c.occurrence)});

    // The series marked, and the files holding them (the series come by file).
    const auto count = [&all](bool Series::*marked, int& series, int& files) {
        int lastFile = -1;
        for (const Series& s : all) {
            if (!(s.*marked))
                continue;
            ++series;
            files += s.file != lastFile;
            lastFile = s.file;
        }
    };
    count(&Series::cut, result.cutSeries, result.cutFiles);
    count(&Series::late, result.lateSeries, result.lateFiles);
    return result;
}

} // namespace EventWindow
