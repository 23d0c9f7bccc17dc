/*
 * Reads one prepared calendar file per row through the store and compares its occurrences with a
 * fixed list. To let the same table hold in both zones, timed events are written in UTC, all-day
 * events as local dates with their length, and the one time that depends on the reader is worked
 * out by local. The files are read in a fresh fixture for each row and the resulting lines are
 * sorted as text.
 */
#include "VdirFixture.h"

// Calendar files written the way particular programs write them, read through
// the store the cards use. The test runs twice, in Europe/Berlin and in
// America/New_York: most faults in placing a zone hide while the reader sits
// in the writer's zone. Timed occurrences are compared as UTC instants, days
// as the reader's days.
namespace {

QString line(const StoredEvent& e)
{
    if (e.allDay) {
        const QDate first = e.start.toLocalTime().date();
        // Counts calendar dates and not hours, so a day of 23 or 25 hours at a clock change is
        // still one day. The end is the day after the last: an event from 12 March to 14 March
        // gives 2.
        const qint64 days = first.daysTo(e.end.toLocalTime().date());
        return first.toString(Qt::ISODate) + QStringLiteral(" all day, %1 d ").arg(days) + e.title;
    }
    return e.start.toUTC().toString(Qt::ISODate) + " to " + e.end.toUTC().toString(Qt::ISODate) + " " + e.title;
}

// A wall time on the reader's clock, as UTC.
QString local(int month, int day, int hour)
{
    // Without a zone argument QDateTime uses the process's own. For 12 March at 9 this gives 08:00
    // UTC in Berlin but 13:00 UTC in New York, where summer time has already begun.
    return QDateTime(QDate(2026, month, day), QTime(hour, 0)).toUTC().toString(Qt::ISODate);
}

} // namespace

class VdirWritersTest : public QObject {
    Q_OBJECT
private slots:
    void occurrencesInEveryZone_data();
    void occurrencesInEveryZone();
};

void VdirWritersTest::occurrencesInEveryZone_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QDate>("from");
    QTest::addColumn<QDate>("to");
    QTest::addColumn<QStringList>("expected");

    // In this week the United States is already on summer time, since 8 March, and Europe is not
    // until the 29th. Rules applied from the wrong date would put the call an hour off.
    QTest::newRow("a zone whose rules name the hour they change at")
        << "zone-rules-at-their-hour.ics" << QDate(2026, 3, 9) << QDate(2026, 3, 12)
        << QStringList{"2026-03-10T13:00:00Z to 2026-03-10T14:00:00Z Budget call"};
    // Canada/Mountain comes with a VTIMEZONE that defines nothing.
    QTest::newRow("older zone names the system's zone database holds, and one it does not")
        << "legacy-zone-names.ics" << QDate(2026, 3, 9) << QDate(2026, 3, 14)
        << QStringList{"2026-03-10T13:00:00Z to 2026-03-10T14:00:00Z Eastern standup",
                       "2026-03-11T00:00:00Z to 2026-03-11T01:00:00Z Tokyo review",
                       local(3, 12, 9) + " to " + local(3, 12, 10) + " Nowhere in particular",
                       "2026-03-13T15:00:00Z to 2026-03-13T16:00:00Z Calgary check-in"};
    // The three last one hour, three hours and half an hour: a period brings its own length and
    // does not take over that of the event.
    QTest::newRow("periods added to an event last as written")
        << "rdate-periods.ics" << QDate(2026, 3, 9) << QDate(2026, 3, 14)
        << QStringList{"2026-03-10T09:00:00Z to 2026-03-10T10:00:00Z Office hours",
                       "2026-03-12T14:00:00Z to 2026-03-12T17:00:00Z Office hours",
                       "2026-03-13T08:00:00Z to 2026-03-13T08:30:00Z Office hours"};
    // Each expected day has a single line, so an occurrence changed more than once must still show
    // once, and a moved one must not remain at its old time as well.
    QTest::newRow("an occurrence changed twice, an item or an invitation alone copied")
        << "occurrence-changed-twice.ics" << QDate(2026, 3, 1) << QDate(2026, 3, 20)
        << QStringList{"2026-03-02T09:00:00Z to 2026-03-02T10:00:00Z Check-in",
                       "2026-03-04T17:00:00Z to 2026-03-04T18:00:00Z Dentist",
                       "2026-03-09T15:00:00Z to 2026-03-09T16:00:00Z Check-in (afternoon)",
                       "2026-03-11T10:00:00Z to 2026-03-11T11:00:00Z Review",
                       "2026-03-12T16:00:00Z to 2026-03-12T17:00:00Z Planning (moved)",
                       "2026-03-16T13:00:00Z to 2026-03-16T14:00:00Z Check-in (moved)"};
    // The instants are fixed and not built with local, so the floating half has to follow the zone
    // of the other half and not that of the reader.
    QTest::newRow("a floating start or end beside a zoned one")
        << "floating-beside-zoned.ics" << QDate(2026, 3, 9) << QDate(2026, 3, 13)
        << QStringList{"2026-03-10T08:00:00Z to 2026-03-10T09:00:00Z Floating start",
                       "2026-03-11T13:00:00Z to 2026-03-11T14:00:00Z Floating end"};
    // An end equal to the start still makes one day, and a length given in hours or seconds comes
    // out in whole days.
    QTest::newRow("all-day events measured in seconds or ending where they start")
        << "all-day-lengths.ics" << QDate(2026, 3, 9) << QDate(2026, 3, 20)
        << QStringList{"2026-03-10 all day, 1 d Day in seconds", "2026-03-12 all day, 2 d Two days in hours",
                       "2026-03-15 all day, 1 d Ends where it starts"};
    // 14:00 UTC on 2 March and 13:00 UTC on 23 March are the same wall time on either side of a
    // clock change. 9 March has no line at all.
    QTest::newRow("floating exceptions and changes in a zoned series")
        << "floating-exceptions-in-zoned-series.ics" << QDate(2026, 3, 1) << QDate(2026, 3, 31)
        << QStringList{"2026-03-02T14:00:00Z to 2026-03-02T15:00:00Z Sync",
                       "2026-03-16T15:00:00Z to 2026-03-16T16:00:00Z Sync (moved)",
                       "2026-03-23T13:00:00Z to 2026-03-23T14:00:00Z Sync"};
    // The union of both rules: Mondays on 2, 9 and 16 March, and the 15th of March and of April.
    QTest::newRow("two rules repeat together")
        << "two-rules.ics" << QDate(2026, 3, 1) << QDate(2026, 5, 1)
        << QStringList{"2026-03-02T09:00:00Z to 2026-03-02T10:00:00Z Two rules",
                       "2026-03-09T09:00:00Z to 2026-03-09T10:00:00Z Two rules",
                       "2026-03-15T09:00:00Z to 2026-03-15T10:00:00Z Two rules",
                       "2026-03-16T09:00:00Z to 2026-03-16T10:00:00Z Two rules",
                       "2026-04-15T09:00:00Z to 2026-04-15T10:00:00Z Two rules"};
    // 03:30 UTC is still 23:30 on 9 March in New York. The range starts on the 9th in local time,
    // so the call falls inside it in both zones.
    QTest::newRow("a zone named with a space before it")
        << "tzid-with-a-space.ics" << QDate(2026, 3, 9) << QDate(2026, 3, 12)
        << QStringList{"2026-03-10T03:30:00Z to 2026-03-10T04:30:00Z Vendor sync"};
    // DTSTART is the first occurrence, on its rule or not; a rule that ended
    // before the series began leaves it none.
    QTest::newRow("a start off its rule, a rule allowing no date, a rule ended before its start")
        << "start-off-its-rule.ics" << QDate(2026, 3, 1) << QDate(2026, 5, 1)
        << QStringList{"2026-03-03T08:00:00Z to 2026-03-03T09:00:00Z Last Tuesday",
                       "2026-03-05T08:00:00Z to 2026-03-05T09:00:00Z Thirtieth of February",
                       "2026-03-31T07:00:00Z to 2026-03-31T08:00:00Z Last Tuesday",
                       "2026-04-28T07:00:00Z to 2026-04-28T08:00:00Z Last Tuesday"};
}

// The dates become local midnights inside occurrences, so the span read differs by some hours
// between the two zones while the expected list stays the same. A new row needs a range with room
// for that at both ends.
void VdirWritersTest::occurrencesInEveryZone()
{
    QFETCH(QString, file);
    QFETCH(QDate, from);
    QFETCH(QDate, to);
    QFETCH(QStringList, expected);
    VdirFixture f;
    QCOMPARE(f.occurrences(CALENDAR_FIXTURES, {file}, from, to, line), expected);
}

QTEST_GUILESS_MAIN(VdirWritersTest)
#include "VdirWritersTest.moc"
