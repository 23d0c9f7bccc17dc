#include "FuzzSupport.h"
#include "ICalendar.h"

#include <QTimeZone>

// Any text read as a vdir item: reading never fails loudly, expansion stays
// inside its window and its limit, and completing a to-do gives text that
// reads back with that to-do no longer open (or moved on, when it repeats).
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray text(reinterpret_cast<const char*>(data), qsizetype(size));
    const auto contents = ICalendar::read(text);
    if (!contents)
        return 0;
    const QDateTime from(QDate(2026, 3, 1), QTime(0, 0), Qt::UTC);
    const QDateTime to = from.addDays(14);
    for (const ICalendar::EventSeries& series : contents->events) {
        const auto occurrences = ICalendar::occurrences(series, from, to);
        fuzzRequire(occurrences.size() <= ICalendar::maximumOccurrences + series.rdates.size() + series.overrides.size(),
                    "a series yields no more than its limit, its added dates and its changed occurrences");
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
    const QDateTime now(QDate(2026, 3, 10), QTime(9, 0), Qt::UTC);
    QString why;
    const auto completed = ICalendar::completeTodo(text, now, &why);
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
