#pragma once

// Calendar files within the size cap that cost the most to show: many
// series repeating every minute, one series with tens of thousands of
// exceptions, many rules that are slow to set up. Shared by the store's
// tests and the benchmark.

#include "ICalendar.h"

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QTimeZone>

namespace HostileCalendars {

inline QByteArray utcText(const QDateTime& t)
{
    return t.toUTC().toString(QStringLiteral("yyyyMMdd'T'HHmmss'Z'")).toLatin1();
}

// Series n starts at `first` plus n seconds, lasts 30 s and repeats every
// minute; titled "S<n>". As many as fit in the size cap.
inline QByteArray minutelySeries(const QDateTime& first, int* count = nullptr)
{
    const QByteArray head = "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//Test//EN\r\n";
    const QByteArray tail = "END:VCALENDAR\r\n";
    QByteArray text = head;
    int n = 0;
    for (;; ++n) {
        const QByteArray id = QByteArray::number(n);
        const QByteArray event = "BEGIN:VEVENT\r\nUID:m" + id + "\r\nSUMMARY:S" + id + "\r\nDTSTART:"
                                 + utcText(first.addSecs(n)) + "\r\nDURATION:PT30S\r\nRRULE:FREQ=MINUTELY\r\nEND:VEVENT\r\n";
        if (text.size() + event.size() + tail.size() > ICalendar::maximumFileSize)
            break;
        text += event;
    }
    if (count)
        *count = n;
    return text + tail;
}

// One series every minute from `start` on the Berlin wall clock, lasting
// 30 s, without the minutes in `excluded` (on the same wall clock, fifty to a
// line) and, when valid, the whole of `excludedDay`.
inline QByteArray manyExceptions(const QDateTime& start, const QList<QDateTime>& excluded, const QDate& excludedDay)
{
    const QTimeZone berlin("Europe/Berlin");
    auto wall = [&](const QDateTime& t) {
        return t.toTimeZone(berlin).toString(QStringLiteral("yyyyMMdd'T'HHmmss")).toLatin1();
    };
    QByteArray text = "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//Test//EN\r\nBEGIN:VEVENT\r\nUID:x\r\nSUMMARY:"
                      "Ticks\r\nDTSTART;TZID=Europe/Berlin:"
                      + wall(start) + "\r\nDURATION:PT30S\r\nRRULE:FREQ=MINUTELY\r\n";
    for (qsizetype i = 0; i < excluded.size(); ++i)
        text += (i % 50 ? "," : i ? "\r\nEXDATE;TZID=Europe/Berlin:" : "EXDATE;TZID=Europe/Berlin:") + wall(excluded[i]);
    if (!excluded.isEmpty())
        text += "\r\n";
    if (excludedDay.isValid())
        text += "EXDATE;VALUE=DATE:" + excludedDay.toString(QStringLiteral("yyyyMMdd")).toLatin1() + "\r\n";
    return text + "END:VEVENT\r\nEND:VCALENDAR\r\n";
}

// Up to `count` series starting at `start`, lasting an hour, each following
// `rule`, titled "R<n>", as many as fit in the size cap, and after them a
// single event at the same time titled "Plain".
inline QByteArray manyRules(const QByteArray& rule, int count, const QDateTime& start)
{
    QByteArray text = "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//Test//EN\r\n";
    const QByteArray tail = "BEGIN:VEVENT\r\nUID:plain\r\nSUMMARY:Plain\r\nDTSTART:" + utcText(start)
                            + "\r\nDURATION:PT1H\r\nEND:VEVENT\r\nEND:VCALENDAR\r\n";
    for (int n = 0; n < count; ++n) {
        const QByteArray id = QByteArray::number(n);
        const QByteArray event = "BEGIN:VEVENT\r\nUID:r" + id + "\r\nSUMMARY:R" + id + "\r\nDTSTART:"
                                 + utcText(start) + "\r\nDURATION:PT1H\r\nRRULE:" + rule + "\r\nEND:VEVENT\r\n";
        if (text.size() + event.size() + tail.size() > ICalendar::maximumFileSize)
            break;
        text += event;
    }
    return text + tail;
}

} // namespace HostileCalendars
