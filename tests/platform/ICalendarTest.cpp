/*
 * Checks the calendar code from text to result: reading files, expanding events into occurrences
 * inside a window, completing to-dos and writing new ones. Most tests are table driven, with a
 * _data slot that supplies small calendar bodies and the expected values, and a slot of the same
 * name that wraps the body, reads it and compares. Occurrences are compared as UTC text, so a
 * wrong zone or a missed clock change shows as a wrong hour. Tests that complete a to-do look at
 * the returned text itself or read it back, since that text is what would replace the file. Many
 * dates lie around 29 March 2026, when Berlin goes to summer time.
 */
#include "ICalendar.h"

#include <QTemporaryFile>
#include <QtTest>

#include <cstdio>
#include <unistd.h>

// Runs with TZ=Europe/Berlin, so floating times and days have daylight saving.
namespace {

// Wraps a body in a calendar, so that rows can be written with bare \n. The body must end with a
// line break, or END:VCALENDAR would be glued to its last line.
QByteArray calendar(const QByteArray& body)
{
    QByteArray text = "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//Test//Test//EN\r\n" + body + "END:VCALENDAR\r\n";
    // The first replacement also turns the \r\n already there into \r\r\n, and the second brings
    // it back to \r\n. Both are needed for a mix of the two line ends.
    return text.replace("\n", "\r\n").replace("\r\r\n", "\r\n");
}

QDateTime utc(int y, int mo, int d, int h = 0, int mi = 0)
{
    return QDateTime(QDate(y, mo, d), QTime(h, mi), Qt::UTC);
}

// Without a time spec Qt takes the system zone, so the results depend on TZ. Under Berlin time
// local(2026, 3, 29) is 2026-03-28T23:00Z.
QDateTime local(int y, int mo, int d, int h = 0, int mi = 0)
{
    return QDateTime(QDate(y, mo, d), QTime(h, mi));
}

// Keeps the order of the occurrences, so a comparison with an expected list also checks that they
// come sorted by start.
QStringList starts(const QList<ICalendar::Occurrence>& occurrences)
{
    QStringList out;
    for (const auto& o : occurrences)
        out << o.start.toUTC().toString(Qt::ISODate);
    return out;
}

} // namespace

// Qt Test calls each slot ending in _data before its namesake, then runs the namesake once for
// each row.
class ICalendarTest : public QObject {
    Q_OBJECT
private slots:
    void todoFields_data();
    void todoFields();
    void malformedTextIsNoCalendar_data();
    void malformedTextIsNoCalendar();
    void eventTimes_data();
    void eventTimes();
    void recurrences_data();
    void recurrences();
    void rulesAtTheEdgeOfTheCalendar_data();
    void rulesAtTheEdgeOfTheCalendar();
    void runawayRuleStopsAtTheLimit();
    void aZoneWithRunawayRulesIsNotFollowed_data();
    void aZoneWithRunawayRulesIsNotFollowed();
    void completingKeepsEverythingElse();
    void completingARepeatingTodoMovesItOn();
    void completingTheLastOfACountedSeriesEndsIt();
    void aRepeatingTodoThatWouldLoseItsRuleIsLeftAlone();
    void completingChangesOnlyItsOwnLines_data();
    void completingChangesOnlyItsOwnLines();
    void fastRulesReachTheWindow_data();
    void fastRulesReachTheWindow();
    void strayEndLinesAreDroppedQuietly_data();
    void strayEndLinesAreDroppedQuietly();
    void newTodoEscapesItsText();
};

void ICalendarTest::todoFields_data()
{
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<int>("status");
    QTest::addColumn<QDateTime>("due");
    QTest::newRow("open, due a day: that day's local start")
        << QByteArray("BEGIN:VTODO\nUID:1\nSUMMARY:A\nDUE;VALUE=DATE:20260329\nEND:VTODO\n")
        << int(ICalendar::Todo::Status::Open) << local(2026, 3, 29);
    QTest::newRow("completed, due in UTC") << QByteArray("BEGIN:VTODO\nUID:1\nSTATUS:COMPLETED\nCOMPLETED:20260310T080000Z\n"
                                                        "DUE:20260310T170000Z\nEND:VTODO\n")
                                           << int(ICalendar::Todo::Status::Completed) << utc(2026, 3, 10, 17);
    // New York has been on summer time since 8 March while Berlin is still on winter time, so
    // 09:00 there is 13:00 UTC. Reading the time as Berlin wall time would give 08:00.
    QTest::newRow("cancelled, due in a named zone")
        << QByteArray("BEGIN:VTODO\nUID:1\nSTATUS:CANCELLED\nDUE;TZID=America/New_York:20260310T090000\nEND:VTODO\n")
        << int(ICalendar::Todo::Status::Cancelled) << utc(2026, 3, 10, 13);
    // Some writers put a path in front of the zone name. Only the ending, Asia/Tokyo, names a
    // zone; at nine hours ahead, 09:00 there is midnight UTC.
    QTest::newRow("needs action, zone with a writer's prefix")
        << QByteArray("BEGIN:VTODO\nUID:1\nSTATUS:NEEDS-ACTION\n"
                      "DUE;TZID=/freeassociation.sourceforge.net/Asia/Tokyo:20260310T090000\nEND:VTODO\n")
        << int(ICalendar::Todo::Status::Open) << utc(2026, 3, 10, 0);
    // A time with neither Z nor TZID belongs to no zone and is read on the local clock. In July
    // Berlin is two hours ahead, so 09:00 becomes 07:00 UTC.
    QTest::newRow("floating due is local wall time")
        << QByteArray("BEGIN:VTODO\nUID:1\nDUE:20260701T090000\nEND:VTODO\n") << int(ICalendar::Todo::Status::Open)
        << utc(2026, 7, 1, 7);
    // An invalid QDateTime in this column stands for a to-do that has no due time.
    QTest::newRow("no due") << QByteArray("BEGIN:VTODO\nUID:1\nSUMMARY:x\nEND:VTODO\n")
                            << int(ICalendar::Todo::Status::Open) << QDateTime();
}

void ICalendarTest::todoFields()
{
    QFETCH(QByteArray, body);
    QFETCH(int, status);
    QFETCH(QDateTime, due);
    const auto contents = ICalendar::read(calendar(body));
    QVERIFY(contents);
    QCOMPARE(contents->todos.size(), 1);
    const ICalendar::Todo todo = contents->todos.first();
    QCOMPARE(int(todo.status), status);
    // Checked before the value is used, so a missing due time fails here instead of reading an
    // empty optional.
    QCOMPARE(todo.due.has_value(), due.isValid());
    if (due.isValid())
        QCOMPARE(todo.due->toUTC(), due.toUTC());
}

void ICalendarTest::malformedTextIsNoCalendar_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::newRow("empty") << QByteArray();
    QTest::newRow("not calendar text") << QByteArray("hello world");
    QTest::newRow("a bare event") << QByteArray("BEGIN:VEVENT\r\nUID:1\r\nEND:VEVENT\r\n");
    // The zero byte is added as a single char, because a QByteArray made from a plain literal ends
    // at the first zero and the rest of the text would be lost.
    QTest::newRow("a zero byte") << calendar(QByteArray("BEGIN:VTODO\nUID:1\nSUMMARY:a") + '\0' + "b\nEND:VTODO\n");
    // The description alone is 1 MiB, so with the lines around it the text is larger than that.
    QTest::newRow("too large") << calendar("BEGIN:VTODO\nUID:1\nDESCRIPTION:" + QByteArray(1024 * 1024, 'x')
                                           + "\nEND:VTODO\n");
}

void ICalendarTest::malformedTextIsNoCalendar()
{
    QFETCH(QByteArray, text);
    QVERIFY(!ICalendar::read(text));
}

void ICalendarTest::eventTimes_data()
{
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QDateTime>("start");
    QTest::addColumn<QDateTime>("end");
    QTest::addColumn<bool>("allDay");
    // DTEND is exclusive and both days start at local midnight: from 23:00 UTC on the 28th to
    // 22:00 UTC on the 29th is 23 hours. Adding a fixed 24 hours to the start would miss the next
    // midnight.
    QTest::newRow("all-day event over the clock change: 23 hours")
        << QByteArray("BEGIN:VEVENT\nUID:1\nDTSTART;VALUE=DATE:20260329\nDTEND;VALUE=DATE:20260330\nEND:VEVENT\n")
        << local(2026, 3, 29) << local(2026, 3, 30) << true;
    QTest::newRow("all-day event without an end lasts a day")
        << QByteArray("BEGIN:VEVENT\nUID:1\nDTSTART;VALUE=DATE:20260310\nEND:VEVENT\n") << local(2026, 3, 10)
        << local(2026, 3, 11) << true;
    QTest::newRow("timed with a duration")
        << QByteArray("BEGIN:VEVENT\nUID:1\nDTSTART:20260310T090000Z\nDURATION:PT90M\nEND:VEVENT\n")
        << utc(2026, 3, 10, 9) << utc(2026, 3, 10, 10, 30) << false;
    // With neither DTEND nor DURATION a timed event has length zero, so its end equals its start.
    // It must still be found in the window.
    QTest::newRow("timed without end is a moment")
        << QByteArray("BEGIN:VEVENT\nUID:1\nDTSTART:20260310T090000Z\nEND:VEVENT\n") << utc(2026, 3, 10, 9)
        << utc(2026, 3, 10, 9) << false;
}

void ICalendarTest::eventTimes()
{
    QFETCH(QByteArray, body);
    QFETCH(QDateTime, start);
    QFETCH(QDateTime, end);
    QFETCH(bool, allDay);
    const auto contents = ICalendar::read(calendar(body));
    QVERIFY(contents);
    QCOMPARE(contents->events.size(), 1);
    // The window is far wider than the events, so an event that is lost or listed twice shows up
    // in the count.
    const auto occurrences = ICalendar::occurrences(contents->events.first(), utc(2026, 1, 1), utc(2027, 1, 1));
    QCOMPARE(occurrences.size(), 1);
    QCOMPARE(occurrences[0].start.toUTC(), start.toUTC());
    QCOMPARE(occurrences[0].end.toUTC(), end.toUTC());
    QCOMPARE(occurrences[0].allDay, allDay);
}

void ICalendarTest::recurrences_data()
{
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QStringList>("expected");
    // Left without its END:VEVENT so that a row can add EXDATE or RDATE lines before closing it.
    // The 16th is a Monday and the rule has no end, so the test's window, 16 to 31 March, is what
    // limits the series to three dates.
    const QByteArray weekly = "BEGIN:VEVENT\nUID:w\nSUMMARY:Weekly\nDTSTART;TZID=Europe/Berlin:20260316T090000\n"
                              "DTEND;TZID=Europe/Berlin:20260316T100000\nRRULE:FREQ=WEEKLY\n";
    // 9:00 in Berlin is 8:00 UTC before the clock change and 7:00 after it.
    QTest::newRow("weekly keeps its wall time across the change")
        << weekly + "END:VEVENT\n"
        << QStringList{"2026-03-16T08:00:00Z", "2026-03-23T08:00:00Z", "2026-03-30T07:00:00Z"};
    // An exception takes out the occurrence whose start it names exactly, here 09:00 in Berlin on
    // the 23rd. The other weeks are untouched.
    QTest::newRow("an excluded occurrence is left out")
        << weekly + "EXDATE;TZID=Europe/Berlin:20260323T090000\nEND:VEVENT\n"
        << QStringList{"2026-03-16T08:00:00Z", "2026-03-30T07:00:00Z"};
    // The added Wednesday must come out between the two Mondays, in time order, not after the
    // dates the rule gives.
    QTest::newRow("an added date joins the series")
        << weekly + "RDATE;TZID=Europe/Berlin:20260318T090000\nEND:VEVENT\n"
        << QStringList{"2026-03-16T08:00:00Z", "2026-03-18T08:00:00Z", "2026-03-23T08:00:00Z",
                       "2026-03-30T07:00:00Z"};
    // The second component shares the UID, and its RECURRENCE-ID names the original start, 09:00
    // on the 23rd. That slot disappears and 14:00 in Berlin on the 24th, 13:00 UTC, takes its
    // place.
    QTest::newRow("a moved occurrence replaces the one it names")
        << weekly + "END:VEVENT\nBEGIN:VEVENT\nUID:w\nSUMMARY:Moved\nRECURRENCE-ID;TZID=Europe/Berlin:20260323T090000\n"
                    "DTSTART;TZID=Europe/Berlin:20260324T140000\nDTEND;TZID=Europe/Berlin:20260324T150000\nEND:VEVENT\n"
        << QStringList{"2026-03-16T08:00:00Z", "2026-03-24T13:00:00Z", "2026-03-30T07:00:00Z"};
    // The cancelled component names its slot in the same way, but puts nothing in its place.
    QTest::newRow("a cancelled occurrence is gone")
        << weekly + "END:VEVENT\nBEGIN:VEVENT\nUID:w\nSTATUS:CANCELLED\nRECURRENCE-ID;TZID=Europe/Berlin:20260323T090000\n"
                    "DTSTART;TZID=Europe/Berlin:20260323T090000\nEND:VEVENT\n"
        << QStringList{"2026-03-16T08:00:00Z", "2026-03-30T07:00:00Z"};
    // The order of components in a file carries no meaning, so an exception must find its series
    // by UID even when the series comes later.
    QTest::newRow("a moved occurrence written before its series")
        << "BEGIN:VEVENT\nUID:w\nSUMMARY:Moved\nRECURRENCE-ID;TZID=Europe/Berlin:20260323T090000\n"
           "DTSTART;TZID=Europe/Berlin:20260324T140000\nDTEND;TZID=Europe/Berlin:20260324T150000\nEND:VEVENT\n"
               + weekly + "END:VEVENT\n"
        << QStringList{"2026-03-16T08:00:00Z", "2026-03-24T13:00:00Z", "2026-03-30T07:00:00Z"};
    // Two copies of the series in one file, the later one moved to 11:00.
    const QByteArray moved = "BEGIN:VEVENT\nUID:w\nSEQUENCE:1\nSUMMARY:Weekly\nDTSTART;TZID=Europe/Berlin:20260316T110000\n"
                             "DTEND;TZID=Europe/Berlin:20260316T120000\nRRULE:FREQ=WEEKLY\nEND:VEVENT\n";
    // 11:00 in Berlin is 10:00 UTC on the 16th and 23rd, and 09:00 UTC on the 30th, after the
    // clock change.
    const QStringList atEleven{"2026-03-16T10:00:00Z", "2026-03-23T10:00:00Z", "2026-03-30T09:00:00Z"};
    // The copy with SEQUENCE:1 beats the one that has no SEQUENCE, which counts as 0. This row and
    // the next swap the order, so a reader that just takes the first or the last copy fails one of
    // them.
    QTest::newRow("of two copies in a file the newer stands, written last")
        << weekly + "END:VEVENT\n" + moved << atEleven;
    QTest::newRow("of two copies in a file the newer stands, written first")
        << moved + weekly + "END:VEVENT\n" << atEleven;
    // The RECURRENCE-ID names 11:00, a start that only the newer copy has. Matched against the
    // older 09:00 series it would replace nothing.
    QTest::newRow("a moved occurrence belongs to the copy that stands")
        << weekly + "END:VEVENT\n" + moved
               + "BEGIN:VEVENT\nUID:w\nSUMMARY:Moved\nRECURRENCE-ID;TZID=Europe/Berlin:20260323T110000\n"
                 "DTSTART;TZID=Europe/Berlin:20260324T140000\nDTEND;TZID=Europe/Berlin:20260324T150000\nEND:VEVENT\n"
        << QStringList{"2026-03-16T10:00:00Z", "2026-03-24T13:00:00Z", "2026-03-30T09:00:00Z"};
    // Over six years of daily dates lie before the window. They must be passed without using up
    // the room for the fifteen dates inside it.
    QTest::newRow("a series begun years ago still reaches the window")
        << QByteArray("BEGIN:VEVENT\nUID:d\nDTSTART:20200101T120000Z\nDURATION:PT1H\nRRULE:FREQ=DAILY\nEND:VEVENT\n")
        << QStringList{"2026-03-16T12:00:00Z", "2026-03-17T12:00:00Z", "2026-03-18T12:00:00Z",
                       "2026-03-19T12:00:00Z", "2026-03-20T12:00:00Z", "2026-03-21T12:00:00Z",
                       "2026-03-22T12:00:00Z", "2026-03-23T12:00:00Z", "2026-03-24T12:00:00Z",
                       "2026-03-25T12:00:00Z", "2026-03-26T12:00:00Z", "2026-03-27T12:00:00Z",
                       "2026-03-28T12:00:00Z", "2026-03-29T12:00:00Z", "2026-03-30T12:00:00Z"};
    // A rule that cannot be parsed costs the event its repetition, not its place in the calendar:
    // the start remains as the one occurrence.
    QTest::newRow("an unreadable rule is a single event")
        << QByteArray("BEGIN:VEVENT\nUID:x\nDTSTART:20260317T120000Z\nRRULE:FREQ=SOMETIMES\nEND:VEVENT\n")
        << QStringList{"2026-03-17T12:00:00Z"};
}

void ICalendarTest::recurrences()
{
    QFETCH(QByteArray, body);
    QFETCH(QStringList, expected);
    const auto contents = ICalendar::read(calendar(body));
    QVERIFY(contents);
    // Moved and cancelled occurrences and second copies are folded into their series, so even rows
    // with several VEVENTs give a single event.
    QCOMPARE(contents->events.size(), 1);
    QCOMPARE(starts(ICalendar::occurrences(contents->events.first(), utc(2026, 3, 16), utc(2026, 3, 31))), expected);
}

// A rule whose parts allow no date is told apart before it is followed, so
// these show where that stops: a rule allowing dates only in some years, or
// only at the last of what its period can hold, still repeats; one allowing
// none leaves the series its start, which is its first occurrence either way.
void ICalendarTest::rulesAtTheEdgeOfTheCalendar_data()
{
    QTest::addColumn<QByteArray>("rule");
    QTest::addColumn<QStringList>("expected");
    // A Monday, at noon so that no date shifts between zones. The window in the test runs from
    // 2026 to the end of 2028, which brings in one leap year.
    const QString start = "2026-01-05T12:00:00Z";
    // March 2026 begins on a Sunday and has five of them, on the 1st, 8th, 15th, 22nd and 29th, so
    // the fifth-last is the 1st. In 2027 and 2028 March has four and gives no date.
    QTest::newRow("fifth-last Sunday of March") << QByteArray("FREQ=YEARLY;BYDAY=-5SU;BYMONTH=3")
                                                << QStringList{start, "2026-03-01T12:00:00Z"};
    QTest::newRow("seventh-last Sunday of March") << QByteArray("FREQ=YEARLY;BYDAY=-7SU;BYMONTH=3") << QStringList{start};
    // A leap year is 52 weeks and two days, and 2028 begins on a Saturday, so its 53rd Saturday is
    // day 365, 30 December. 2026 and 2027 begin on other weekdays and have 52 Saturdays.
    QTest::newRow("53rd Saturday of the year") << QByteArray("FREQ=YEARLY;BYDAY=53SA")
                                               << QStringList{start, "2028-12-30T12:00:00Z"};
    // Even 366 days hold no weekday more than 53 times, so this position can be ruled out without
    // searching.
    QTest::newRow("54th Monday of the year") << QByteArray("FREQ=YEARLY;BYDAY=54MO") << QStringList{start};
    QTest::newRow("sixth Monday of the month") << QByteArray("FREQ=MONTHLY;BYDAY=6MO") << QStringList{start};
    QTest::newRow("29 February") << QByteArray("FREQ=YEARLY;BYMONTHDAY=29;BYMONTH=2")
                                 << QStringList{start, "2028-02-29T12:00:00Z"};
    QTest::newRow("30 February") << QByteArray("FREQ=YEARLY;BYMONTHDAY=30;BYMONTH=2") << QStringList{start};
    // One month that has the day is enough to keep the rule alive: April never gives a date, May
    // gives one each year.
    QTest::newRow("31st of April or May") << QByteArray("FREQ=MONTHLY;BYMONTHDAY=31;BYMONTH=4,5")
                                          << QStringList{start, "2026-05-31T12:00:00Z", "2027-05-31T12:00:00Z",
                                                         "2028-05-31T12:00:00Z"};
    QTest::newRow("31st of April or June") << QByteArray("FREQ=MONTHLY;BYMONTHDAY=31;BYMONTH=4,6") << QStringList{start};
    // Counted from the end, day 31 of a 31-day month is the 1st. 1 January 2026 lies before the
    // series starts on the 5th, so the first match comes in 2027; February never has one.
    QTest::newRow("31st-last of January or February")
        << QByteArray("FREQ=MONTHLY;BYMONTHDAY=-31;BYMONTH=1,2")
        << QStringList{start, "2027-01-01T12:00:00Z", "2028-01-01T12:00:00Z"};
    QTest::newRow("last Monday of June") << QByteArray("FREQ=MONTHLY;BYSETPOS=-1;BYDAY=MO;BYMONTH=6")
                                         << QStringList{start, "2026-06-29T12:00:00Z", "2027-06-28T12:00:00Z",
                                                        "2028-06-26T12:00:00Z"};
    // With each weekday listed, the yearly set is every day of the year, so position 366 exists
    // only in a leap year.
    QTest::newRow("366th day of the year") << QByteArray("FREQ=YEARLY;BYSETPOS=366;BYDAY=MO,TU,WE,TH,FR,SA,SU")
                                           << QStringList{start, "2028-12-31T12:00:00Z"};
    // BYSETPOS picks from the dates of one period, and a month has at most five Mondays, so
    // position 40 is never filled.
    QTest::newRow("40th Monday of the month") << QByteArray("FREQ=MONTHLY;BYSETPOS=40;BYDAY=MO") << QStringList{start};
    // SKIP=FORWARD moves a date that does not exist to the next day that does, here 1 March. The
    // same day and month without SKIP can be ruled out, so a check for impossible dates has to
    // look at SKIP too.
    QTest::newRow("30 February told to move on") << QByteArray("RSCALE=GREGORIAN;FREQ=YEARLY;BYMONTHDAY=30;BYMONTH=2;SKIP=FORWARD")
                                                 << QStringList{start, "2026-03-01T12:00:00Z", "2027-03-01T12:00:00Z",
                                                                "2028-03-01T12:00:00Z"};
}

void ICalendarTest::rulesAtTheEdgeOfTheCalendar()
{
    QFETCH(QByteArray, rule);
    QFETCH(QStringList, expected);
    const auto contents = ICalendar::read(calendar(
        "BEGIN:VEVENT\nUID:e\nDTSTART:20260105T120000Z\nDURATION:PT1H\nRRULE:" + rule + "\nEND:VEVENT\n"));
    QVERIFY(contents);
    QCOMPARE(contents->events.size(), 1);
    QCOMPARE(starts(ICalendar::occurrences(contents->events.first(), utc(2026, 1, 1), utc(2029, 1, 1))), expected);
}

void ICalendarTest::runawayRuleStopsAtTheLimit()
{
    // Four rules that are costly in different ways: a huge count, an endless series that fills the
    // window, and two that never match, one by the second and one by the day since 1900.
    const auto contents = ICalendar::read(calendar(
        "BEGIN:VEVENT\nUID:r\nDTSTART:19700101T000000Z\nRRULE:FREQ=SECONDLY;COUNT=2000000000\nEND:VEVENT\n"
        "BEGIN:VEVENT\nUID:s\nDTSTART:20260310T000000Z\nRRULE:FREQ=MINUTELY\nEND:VEVENT\n"
        // Never matches: libical would search every second until its last year.
        "BEGIN:VEVENT\nUID:n\nDTSTART:20260101T000000Z\nRRULE:FREQ=SECONDLY;BYMONTH=2;BYMONTHDAY=30\nEND:VEVENT\n"
        "BEGIN:VEVENT\nUID:m\nDTSTART;VALUE=DATE:19000101\nRRULE:FREQ=DAILY;BYMONTH=2;BYMONTHDAY=30\nEND:VEVENT\n"));
    QVERIFY(contents);
    // A costly rule does not make the reader drop its event; the limits apply when occurrences are
    // asked for.
    QCOMPARE(contents->events.size(), 4);
    QVERIFY(ICalendar::occurrences(contents->events[2], utc(2026, 3, 3), utc(2026, 3, 17)).size() <= 1);
    // The series starts in 1900 and its rule gives no date, so even the start lies outside the
    // window.
    QVERIFY(ICalendar::occurrences(contents->events[3], utc(2026, 3, 3), utc(2026, 3, 17)).isEmpty());
    QVERIFY(ICalendar::occurrences(contents->events[0], utc(2026, 3, 3), utc(2026, 3, 17)).size()
            <= ICalendar::maximumOccurrences);
    // From the 10th to the 17th there are 7 x 1440 = 10,080 minutes, more than the limit, so the
    // list must be filled exactly up to it.
    QCOMPARE(ICalendar::occurrences(contents->events[1], utc(2026, 3, 3), utc(2026, 3, 17)).size(),
             ICalendar::maximumOccurrences);
}

void ICalendarTest::aZoneWithRunawayRulesIsNotFollowed_data()
{
    QTest::addColumn<QByteArray>("rule");
    QTest::newRow("every second") << QByteArray("FREQ=SECONDLY");
    // The frequency is only yearly, but 24 hours, 12 minutes and 6 seconds make 1,728 changes on
    // each day the rule matches. Looking at FREQ alone would let this zone through.
    QTest::newRow("every second of January, yearly")
        << QByteArray("FREQ=YEARLY;BYMONTH=1;BYHOUR=0,1,2,3,4,5,6,7,8,9,10,11,12,13,14,15,16,17,18,19,20,21,22,23;"
                      "BYMINUTE=0,5,10,15,20,25,30,35,40,45,50,55;BYSECOND=0,10,20,30,40,50");
}

// A zone the file defines changes its offset once or twice a year; one whose
// rule would have libical expand changes without end is read as no zone.
void ICalendarTest::aZoneWithRunawayRulesIsNotFollowed()
{
    QFETCH(QByteArray, rule);
    // If the zone were followed, its +0200 offset would put 09:00 at 07:00 UTC. An expected 08:00
    // therefore shows that the zone was ignored while the event was kept.
    const auto contents = ICalendar::read(
        calendar("BEGIN:VTIMEZONE\nTZID:Runaway\nBEGIN:STANDARD\nDTSTART:16010101T000000\nRRULE:" + rule
                 + "\nTZOFFSETFROM:+0100\nTZOFFSETTO:+0200\nEND:STANDARD\nEND:VTIMEZONE\n"
                   "BEGIN:VEVENT\nUID:1\nDTSTART;TZID=Runaway:20260310T090000\nEND:VEVENT\n"));
    QVERIFY(contents);
    QCOMPARE(contents->events.size(), 1);
    // Floating: 09:00 in Berlin, where the test runs.
    QCOMPARE(starts(ICalendar::occurrences(contents->events.first(), utc(2026, 3, 1), utc(2026, 3, 20))),
             QStringList{"2026-03-10T08:00:00Z"});
}

void ICalendarTest::completingKeepsEverythingElse()
{
    // Holds things the calendar code has no use of its own for, such as an X- property, an alarm
    // and an escaped comma, to show that completing carries them over as they stand.
    const QByteArray original = calendar("BEGIN:VTIMEZONE\nTZID:Europe/Berlin\nBEGIN:STANDARD\nDTSTART:19701025T030000\n"
                                         "TZOFFSETFROM:+0200\nTZOFFSETTO:+0100\nEND:STANDARD\nEND:VTIMEZONE\n"
                                         "BEGIN:VTODO\nUID:keep-me\nSUMMARY:Call the bank\\, then Ann\n"
                                         "X-TODOMAN-NOTE:private\nCATEGORIES:home,errands\nSTATUS:NEEDS-ACTION\n"
                                         "PERCENT-COMPLETE:20\nDUE;TZID=Europe/Berlin:20260310T090000\n"
                                         "BEGIN:VALARM\nACTION:DISPLAY\nTRIGGER:-PT15M\nDESCRIPTION:Soon\nEND:VALARM\n"
                                         "END:VTODO\n");
    const QDateTime now = utc(2026, 3, 10, 8, 30);
    const auto completed = ICalendar::completeTodo(original, now);
    QVERIFY(completed);
    for (const char* kept : {"UID:keep-me", "SUMMARY:Call the bank\\, then Ann", "X-TODOMAN-NOTE:private",
                             "CATEGORIES:home,errands", "BEGIN:VALARM", "TRIGGER:-PT15M", "BEGIN:VTIMEZONE",
                             "DUE;TZID=Europe/Berlin:20260310T090000"})
        QVERIFY2(completed->contains(kept), kept);
    QVERIFY(completed->contains("STATUS:COMPLETED"));
    QVERIFY(completed->contains("COMPLETED:20260310T083000Z"));
    QVERIFY(completed->contains("PERCENT-COMPLETE:100"));
    QVERIFY(completed->contains("LAST-MODIFIED:20260310T083000Z"));
    // The old value has to be replaced. A second PERCENT-COMPLETE line beside it would leave two
    // answers in the file.
    QVERIFY(!completed->contains("PERCENT-COMPLETE:20"));
    const auto reread = ICalendar::read(*completed);
    QVERIFY(reread);
    QCOMPARE(reread->todos.first().status, ICalendar::Todo::Status::Completed);
    QCOMPARE(reread->todos.first().completedAt->toUTC(), now);
    // With no VTODO in the file there is nothing to complete, and the call returns no text instead
    // of an unchanged copy.
    QVERIFY(!ICalendar::completeTodo(calendar("BEGIN:VEVENT\nUID:e\nDTSTART:20260310T090000Z\nEND:VEVENT\n"), now));
}

void ICalendarTest::completingARepeatingTodoMovesItOn()
{
    // Start and due lie a week apart, and the rule is weekly. Completing the one due on the 10th
    // should leave an open to-do due on the 17th.
    const QByteArray original = calendar("BEGIN:VTODO\nUID:r\nSUMMARY:Water plants\nDTSTART;VALUE=DATE:20260303\n"
                                         "DUE;VALUE=DATE:20260310\nRRULE:FREQ=WEEKLY\nEND:VTODO\n");
    const auto completed = ICalendar::completeTodo(original, utc(2026, 3, 10, 8));
    QVERIFY(completed);
    const auto reread = ICalendar::read(*completed);
    QVERIFY(reread);
    const ICalendar::Todo todo = reread->todos.first();
    // A repeating to-do is not marked as completed while its rule has dates left; it moves on to
    // the next one and stays open.
    QCOMPARE(todo.status, ICalendar::Todo::Status::Open);
    QCOMPARE(todo.due, std::optional<QDateTime>(local(2026, 3, 17)));
    QVERIFY(completed->contains("RRULE:FREQ=WEEKLY"));
}

void ICalendarTest::completingTheLastOfACountedSeriesEndsIt()
{
    // COUNT=2 covers the current date and one more. The first completion uses up one and moves the
    // to-do to the 11th; the second finds none left and ends it.
    const QByteArray original = calendar("BEGIN:VTODO\nUID:r\nDUE;VALUE=DATE:20260310\n"
                                         "RRULE:FREQ=DAILY;COUNT=2\nEND:VTODO\n");
    const auto first = ICalendar::completeTodo(original, utc(2026, 3, 10, 8));
    QVERIFY(first);
    QCOMPARE(ICalendar::read(*first)->todos.first().status, ICalendar::Todo::Status::Open);
    // Works on the text returned by the first call, so the lowered count has to have been written
    // into it.
    const auto second = ICalendar::completeTodo(*first, utc(2026, 3, 11, 8));
    QVERIFY(second);
    QCOMPARE(ICalendar::read(*second)->todos.first().status, ICalendar::Todo::Status::Completed);
}

// Found by fuzzing: a second, malformed rule line ahead of the one libical
// reads. Moving the to-do on edited the wrong line, so read back it no longer
// repeated and stayed open, while completing said it had worked.
void ICalendarTest::aRepeatingTodoThatWouldLoseItsRuleIsLeftAlone()
{
    // Written out in full with its own line ends, because the exact lines matter: a rule with a
    // semicolon where the colon belongs, an END with no name, and then a well-formed rule.
    const QByteArray original = "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nBEGIN:VTODO\r\nUID:a\r\nSUMMARY:Buy milk\r\n"
                                "DUE;VALUE=DATE:20260310\r\nRRULE;FREQ=WEEKLY;COUNT=3\r\nEND:\r\n"
                                "RRULE:FREQ=SECONDLY;BYMONTH=2;BYMONTHDAY=30\r\nEND:VTODO\r\nEND:VCALENDAR\r\n";
    // Makes sure that the text is accepted and has a to-do; otherwise the check below would pass
    // on a refusal for some other reason.
    QVERIFY(ICalendar::read(original) && !ICalendar::read(original)->todos.isEmpty());
    QString why;
    const auto completed = ICalendar::completeTodo(original, utc(2026, 3, 10, 9), &why);
    // Both outcomes are allowed. A returned text must read back as completed or still repeating,
    // and a refusal must give the reason that nothing could be written without loss.
    if (completed) {
        const ICalendar::Todo todo = ICalendar::read(*completed)->todos.first();
        QVERIFY(todo.status == ICalendar::Todo::Status::Completed || todo.recurring);
    } else {
        QCOMPARE(why, QStringLiteral("The reminder could not be written back without loss."));
    }
}

void ICalendarTest::completingChangesOnlyItsOwnLines_data()
{
    QTest::addColumn<QByteArray>("original");
    QTest::addColumn<QByteArray>("expected");
    // Completed at 2026-03-10 08:30 UTC.
    const QByteArray head = "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:io.barrera.todoman\r\nBEGIN:VTODO\r\n";
    const QByteArray tail = "END:VTODO\r\nEND:VCALENDAR\r\n";
    // The fold falls inside a word, as a writer that counts bytes would put it. It must come back
    // byte for byte, which it would not if the component were parsed and written anew.
    const QByteArray summary = "SUMMARY:A very long title that goes on and on so that the summary line mus\r\n"
                               " t be folded by the writer at seventy five\r\n";
    // Properties already there are changed in place and keep their parameters, so SEQUENCE goes
    // from 2 to 3 on its own line. COMPLETED and PERCENT-COMPLETE were absent and are added just
    // before END:VTODO.
    QTest::newRow("parameters, folding and order stay; stamp and sequence move on")
        << head + "CREATED;VALUE=DATE-TIME:20260301T100000Z\r\nDTSTAMP;VALUE=DATE-TIME:20260301T100000Z\r\n"
                  "DUE;VALUE=DATE-TIME:20260312T090000Z\r\nLAST-MODIFIED;VALUE=DATE-TIME:20260302T100000Z\r\n"
                  "PRIORITY:4\r\nSEQUENCE:2\r\nSTATUS:NEEDS-ACTION\r\n" + summary + "UID:abc@host\r\n" + tail
        << head + "CREATED;VALUE=DATE-TIME:20260301T100000Z\r\nDTSTAMP;VALUE=DATE-TIME:20260310T083000Z\r\n"
                  "DUE;VALUE=DATE-TIME:20260312T090000Z\r\nLAST-MODIFIED;VALUE=DATE-TIME:20260310T083000Z\r\n"
                  "PRIORITY:4\r\nSEQUENCE:3\r\nSTATUS:COMPLETED\r\n" + summary + "UID:abc@host\r\n"
                  "COMPLETED:20260310T083000Z\r\nPERCENT-COMPLETE:100\r\n" + tail;
    // New lines take the bare \n that the file uses. A DTSTAMP or SEQUENCE that was not there is
    // not added.
    QTest::newRow("bare line ends and nothing to replace: only additions")
        << QByteArray("BEGIN:VCALENDAR\nVERSION:2.0\nPRODID:x\nBEGIN:VTODO\nUID:u\nSUMMARY:Tidy\nEND:VTODO\nEND:VCALENDAR\n")
        << QByteArray("BEGIN:VCALENDAR\nVERSION:2.0\nPRODID:x\nBEGIN:VTODO\nUID:u\nSUMMARY:Tidy\nSTATUS:COMPLETED\n"
                      "COMPLETED:20260310T083000Z\nPERCENT-COMPLETE:100\nLAST-MODIFIED:20260310T083000Z\nEND:VTODO\n"
                      "END:VCALENDAR\n");
    // The alarm sits inside the to-do and has a DTSTAMP of its own, which must not be taken for
    // the to-do's.
    const QByteArray alarm = "BEGIN:VALARM\r\nACTION:DISPLAY\r\nTRIGGER:-PT15M\r\nDTSTAMP:20200101T000000Z\r\n"
                             "X-KEPT:alarm\r\nEND:VALARM\r\n";
    const QByteArray event = "BEGIN:VEVENT\r\nUID:e\r\nDTSTAMP:20200101T000000Z\r\nSEQUENCE:7\r\n"
                             "DTSTART:20260310T090000Z\r\nEND:VEVENT\r\n";
    // Two PERCENT-COMPLETE lines become one, at the place of the first. The event's stamp and its
    // SEQUENCE:7 stay as they were.
    QTest::newRow("an alarm's lines and the other components are not the to-do's")
        << "BEGIN:VCALENDAR\r\nVERSION:2.0\r\n" + event + "BEGIN:VTODO\r\nUID:t\r\n" + alarm
               + "PERCENT-COMPLETE:40\r\nPERCENT-COMPLETE:50\r\nEND:VTODO\r\nEND:VCALENDAR\r\n"
        << "BEGIN:VCALENDAR\r\nVERSION:2.0\r\n" + event + "BEGIN:VTODO\r\nUID:t\r\n" + alarm
               + "PERCENT-COMPLETE:100\r\nSTATUS:COMPLETED\r\nCOMPLETED:20260310T083000Z\r\n"
                 "LAST-MODIFIED:20260310T083000Z\r\nEND:VTODO\r\nEND:VCALENDAR\r\n";
    // Both dates move by a week and COUNT drops from 5 to 4, since one occurrence is used up. WKST
    // and the open status stay, and no COMPLETED line is written.
    QTest::newRow("a repeating to-do moves its dates and count in place")
        << head + "UID:r\r\nDTSTAMP:20260301T100000Z\r\nSEQUENCE:0\r\nDTSTART;VALUE=DATE:20260303\r\n"
                  "DUE;VALUE=DATE:20260310\r\nRRULE:FREQ=WEEKLY;COUNT=5;WKST=MO\r\nSTATUS:NEEDS-ACTION\r\n" + tail
        << head + "UID:r\r\nDTSTAMP:20260310T083000Z\r\nSEQUENCE:1\r\nDTSTART;VALUE=DATE:20260310\r\n"
                  "DUE;VALUE=DATE:20260317\r\nRRULE:FREQ=WEEKLY;COUNT=4;WKST=MO\r\nSTATUS:NEEDS-ACTION\r\n"
                  "LAST-MODIFIED:20260310T083000Z\r\n" + tail;
    // The date moves by one day on the Berlin clock and is written with the same TZID, not turned
    // into UTC.
    QTest::newRow("a zoned due time keeps its zone")
        << head + "UID:z\r\nDUE;TZID=Europe/Berlin:20260310T090000\r\nRRULE:FREQ=DAILY\r\n" + tail
        << head + "UID:z\r\nDUE;TZID=Europe/Berlin:20260311T090000\r\nRRULE:FREQ=DAILY\r\n"
                  "LAST-MODIFIED:20260310T083000Z\r\n" + tail;
}

void ICalendarTest::completingChangesOnlyItsOwnLines()
{
    QFETCH(QByteArray, original);
    QFETCH(QByteArray, expected);
    QString why;
    const auto completed = ICalendar::completeTodo(original, utc(2026, 3, 10, 8, 30), &why);
    QVERIFY2(completed, qPrintable(why));
    // The whole text is compared, so a change in line order, folding or line ends fails as well.
    QCOMPARE(*completed, expected);
}

void ICalendarTest::fastRulesReachTheWindow_data()
{
    QTest::addColumn<QByteArray>("times");
    QTest::addColumn<int>("count");
    QTest::addColumn<QDateTime>("first");
    // Start of the window used by the test, which runs for 15 days to 31 March. The counts below
    // are built from that.
    const QDateTime from = utc(2026, 3, 16);
    // About 1.77 billion seconds lie between the start and the window, too many to step through.
    // The count would last until 2033, so the window is still inside the series.
    QTest::newRow("every second, two billion times, since 1970")
        << QByteArray("DTSTART:19700101T000000Z\nRRULE:FREQ=SECONDLY;COUNT=2000000000\n")
        << ICalendar::maximumOccurrences << from;
    QTest::newRow("every second since 1900")
        << QByteArray("DTSTART:19000101T000000Z\nRRULE:FREQ=SECONDLY\n") << ICalendar::maximumOccurrences << from;
    // Some 1.1 million hours have passed by the window, below the count of 2,000,000, so all 15 x
    // 24 are due. The one at 23:00 the evening before ends at 23:30 and stays out.
    QTest::newRow("hourly since 1900, its count still running")
        << QByteArray("DTSTART:19000101T000000Z\nDURATION:PT30M\nRRULE:FREQ=HOURLY;COUNT=2000000\n") << 15 * 24 << from;
    // Starts fall at 00:30, 02:30 and so on, twelve a day. The one at 22:30 on the 15th runs until
    // 00:30 on the 16th, so it overlaps the window and adds one.
    QTest::newRow("an hour-long occurrence begun before the window counts")
        << QByteArray("DTSTART:20200101T003000Z\nDURATION:PT2H\nRRULE:FREQ=HOURLY;INTERVAL=2\n") << 15 * 12 + 1
        << utc(2026, 3, 15, 22, 30);
    // Steps of 90 minutes give sixteen fixed wall times a day, among them 00:15 and 01:45. The
    // window opens at 01:00 in Berlin but closes at 02:00 because of the clock change, so 01:45 on
    // the 31st still fits and adds one.
    QTest::newRow("wall time in a zone")
        << QByteArray("DTSTART;TZID=Europe/Berlin:20200101T001500\nRRULE:FREQ=MINUTELY;INTERVAL=90\n") << 15 * 16 + 1
        << utc(2026, 3, 16, 0, 45);
    // The first nineteen days of March hold more than a million seconds that the rule filters out.
    // They must not count towards the limit on occurrences.
    QTest::newRow("every second of the 20th, days before it passed over")
        << QByteArray("DTSTART:20260301T000000Z\nRRULE:FREQ=SECONDLY;BYMONTHDAY=20\n") << ICalendar::maximumOccurrences
        << utc(2026, 3, 20);
    QTest::newRow("a day that never comes")
        << QByteArray("DTSTART:20260301T000000Z\nRRULE:FREQ=SECONDLY;BYMONTH=2;BYMONTHDAY=30\n") << 0 << QDateTime();
    QTest::newRow("a count used up before the window")
        << QByteArray("DTSTART:19000101T000000Z\nRRULE:FREQ=MINUTELY;COUNT=10\n") << 0 << QDateTime();
    // Two an hour make 48 a day, so the 15 days before the window use 720 of the 1,000. The
    // remaining 280 are five days of 48 and another 40.
    QTest::newRow("a count with filters is counted from the start")
        << QByteArray("DTSTART:20260301T000000Z\nRRULE:FREQ=HOURLY;BYMINUTE=0,30;COUNT=1000\n") << 5 * 48 + 40 << from;
}

void ICalendarTest::fastRulesReachTheWindow()
{
    QFETCH(QByteArray, times);
    QFETCH(int, count);
    QFETCH(QDateTime, first);
    const auto contents = ICalendar::read(calendar("BEGIN:VEVENT\nUID:f\nSUMMARY:Fast\n" + times + "END:VEVENT\n"));
    QVERIFY(contents);
    QCOMPARE(contents->events.size(), 1);
    const auto found = ICalendar::occurrences(contents->events.first(), utc(2026, 3, 16), utc(2026, 3, 31));
    QCOMPARE(found.size(), count);
    // Rows that expect nothing carry an invalid date, and the list is then empty, so there is no
    // first element to look at.
    if (count > 0)
        QCOMPARE(found.first().start.toUTC(), first);
}

void ICalendarTest::strayEndLinesAreDroppedQuietly_data()
{
    QTest::addColumn<QByteArray>("text");
    // One good to-do that each row surrounds with END lines closing nothing. It must survive, and
    // the rest of the test counts on finding it.
    const QByteArray todo = "BEGIN:VTODO\r\nUID:t\r\nSUMMARY:Kept\r\nEND:VTODO\r\n";
    QTest::newRow("before the calendar") << "END:VTODO\r\nBEGIN:VCALENDAR\r\n" + todo + "END:VCALENDAR\r\n";
    // The last line is in lower case and ends with a bare \n: names ignore case, and the line end
    // may differ from the rest of the file.
    QTest::newRow("after it") << "BEGIN:VCALENDAR\r\n" + todo + "END:VCALENDAR\r\nEND:VCALENDAR\r\nend:vevent\n";
    QTest::newRow("one too many inside") << "BEGIN:VCALENDAR\r\n" + todo + "END:VEVENT\r\nEND:VCALENDAR\r\n";
    // A line break followed by a space continues the line, so this reads END;X=1:VTODO. A search
    // of the raw lines for END: would not see it.
    QTest::newRow("folded, with parameters")
        << "E\r\n ND;X=1:VTODO\r\nBEGIN:VCALENDAR\r\n" + todo + "END:VCALENDAR\r\n";
}

void ICalendarTest::strayEndLinesAreDroppedQuietly()
{
    QFETCH(QByteArray, text);
    // libical writes its warnings straight to standard error: catch them there.
    QTemporaryFile caught;
    QVERIFY(caught.open());
    // Sends out anything still buffered before the switch, so that it does not end up in the
    // temporary file.
    fflush(stderr);
    // Keeps a second descriptor for the real standard error, which is needed to put it back. No
    // check stands between the switch and the restore, because a failing one returns at once and
    // would leave the stream redirected.
    const int saved = ::dup(STDERR_FILENO);
    ::dup2(caught.handle(), STDERR_FILENO);
    const auto contents = ICalendar::read(text);
    const auto completed = ICalendar::completeTodo(text, utc(2026, 3, 10));
    // Buffered warnings have to be flushed while the descriptor still points to the file; after
    // the restore they would go to the real stream.
    fflush(stderr);
    ::dup2(saved, STDERR_FILENO);
    ::close(saved);
    QCOMPARE(caught.readAll(), QByteArray());
    QVERIFY(contents);
    QCOMPARE(contents->todos.size(), 1);
    QCOMPARE(contents->todos.first().summary, QStringLiteral("Kept"));
    QVERIFY(completed);
    // Completing edits the original text, so whatever stood ahead of the summary, stray END lines
    // included, is still there unchanged.
    QVERIFY(completed->startsWith(text.left(text.indexOf("SUMMARY"))));
}

void ICalendarTest::newTodoEscapesItsText()
{
    // Holds the characters that have a meaning in calendar text, semicolon, comma and line break,
    // and lines that would close the to-do and open an event if the break were written as it is.
    // The last characters check that UTF-8 survives.
    const QString title = QStringLiteral("Buy milk; eggs, bread\nEND:VTODO\nBEGIN:VEVENT — ✓");
    const QByteArray text = ICalendar::newTodo("uid-1", title, QDate(2026, 3, 29), utc(2026, 3, 10, 8));
    QVERIFY(text.contains("DUE;VALUE=DATE:20260329"));
    const auto contents = ICalendar::read(text);
    QVERIFY(contents);
    // No event and a single to-do show that the line breaks in the title stayed part of its text.
    QCOMPARE(contents->events.size(), 0);
    QCOMPARE(contents->todos.size(), 1);
    QCOMPARE(contents->todos.first().summary, title);
    QCOMPARE(contents->todos.first().uid, QStringLiteral("uid-1"));
    // The due day is written as a plain date and read back as local midnight, here on the day of
    // the clock change.
    QCOMPARE(contents->todos.first().due, std::optional<QDateTime>(local(2026, 3, 29)));
}

QTEST_GUILESS_MAIN(ICalendarTest)
#include "ICalendarTest.moc"
