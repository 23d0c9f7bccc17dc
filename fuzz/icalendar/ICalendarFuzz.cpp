#include "EventWindow.h"
#include "FuzzSupport.h"
#include "ICalendar.h"

#include <QTimeZone>

#include <algorithm>
#include <vector>

namespace {

// Occurrences still running or to come at `now` go before those over by then,
// each group earliest first: the order in which a fetch keeps them.
std::vector<std::pair<int, qint64>> keys(const EventWindow::Result& found, const QDateTime& now)
{
    std::vector<std::pair<int, qint64>> out;
    for (const EventWindow::Found& f : found.occurrences) {
        const ICalendar::Occurrence& o = f.occurrence;
        out.push_back({o.end > now || o.start >= now ? 0 : 1, o.start.toMSecsSinceEpoch()});
    }
    std::sort(out.begin(), out.end());
    return out;
}

// A fetch's answer: inside its window and its cap, and cut exactly when the
// cap is full (it has no deadline here).
void checkWindow(const EventWindow::Result& found, int cap, const QDateTime& from, const QDateTime& to)
{
    fuzzRequire(found.occurrences.size() <= cap, "a fetch keeps no more than its cap");
    fuzzRequire(found.truncated == (found.occurrences.size() == cap), "a fetch is cut when its cap is full");
    for (const EventWindow::Found& f : found.occurrences) {
        fuzzRequire(f.file == 0, "occurrences name the file they came from");
        fuzzRequire(f.occurrence.start < to && f.occurrence.end >= from, "a fetch keeps what overlaps its window");
    }
}

} // namespace

// Any text read as a vdir item: reading never fails loudly, expansion stays
// inside its window and its limit, a fetch with a small cap keeps what a
// fetch with room for all would show first, and completing a to-do gives
// text that reads back with that to-do no longer open (or moved on, when it
// repeats).
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray text(reinterpret_cast<const char*>(data), qsizetype(size));
    const auto contents = ICalendar::read(text);
    if (!contents)
        return 0;
    const QDateTime from(QDate(2026, 3, 1), QTime(0, 0), Qt::UTC);
    const QDateTime to = from.addDays(14);
    const QDateTime now = from.addDays(7);
    const QList<const ICalendar::Contents*> files{&*contents};
    const EventWindow::Result all = EventWindow::occurrences(files, from, to, now);
    checkWindow(all, EventWindow::maximumOccurrences, from, to);
    constexpr int small = 16;
    const EventWindow::Result few = EventWindow::occurrences(files, from, to, now, small);
    checkWindow(few, small, from, to);
    if (!all.truncated) {
        auto first = keys(all, now);
        first.resize(std::min<size_t>(first.size(), small));
        fuzzRequire(keys(few, now) == first, "a small cap keeps what comes first");
    }
    for (const ICalendar::EventSeries& series : contents->events) {
        const auto occurrences = ICalendar::occurrences(series, from, to);
        fuzzRequire(occurrences.size() <= series.rules.size() * ICalendar::maximumOccurrences + 1 + series.rdates.size()
                                              + series.overrides.size(),
                    "a series yields no more than its rules' limit, its start, its added dates and its changes");
        for (qsizetype i = 0; i < occurrences.size(); ++i) {
            const ICalendar::Occurrence& o = occurrences[i];
            fuzzRequire(o.start.isValid() && o.end.isValid(), "occurrences have valid times");
            fuzzRequire(o.start < to, "occurrences start before the window ends");
            fuzzRequire(o.end >= from, "occurrences end inside the window or later");
            fuzzRequire(i == 0 || occurrences[i - 1].start <= o.start, "occurrences come in time order");
        }
    }
    if (contents->todos.isEmpty())
        return 0;
    const QDateTime completedAt(QDate(2026, 3, 10), QTime(9, 0), Qt::UTC);
    QString why;
    const auto completed = ICalendar::completeTodo(text, completedAt, &why);
    fuzzRequire(completed.has_value() == why.isEmpty(), "a refused completion says why");
    if (!completed)
        return 0;
    const auto reread = ICalendar::read(*completed);
    fuzzRequire(reread.has_value() && !reread->todos.isEmpty(), "a completed file still holds its to-do");
    const ICalendar::Todo& todo = reread->todos.first();
    fuzzRequire(todo.status == ICalendar::Todo::Status::Completed || todo.recurring,
                "a to-do is completed, or a repeating one moved on");
    return 0;
}
