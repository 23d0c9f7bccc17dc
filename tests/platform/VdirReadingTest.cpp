/*
 * Copies prepared calendar files into a fresh fixture, reads them back through the store and
 * compares the outcome with lists written out by hand. One table covers which occurrences a file
 * yields, the other which to-dos count as completed. Occurrences are compared as text in local
 * time, so the process has to run in Europe/Berlin; in another zone the timed lines would shift
 * and no longer match.
 */
#include "VdirFixture.h"

// Calendar files as other programs write them, read through the store the
// cards use. Beside each case: what khal (or todoman) lists for the same file
// with the local zone Europe/Berlin, which this test runs in.
namespace {

// CALENDAR_FIXTURES must be defined as a string literal, since it is joined to the slash at
// compile time.
QString fixture(const QString& name)
{
    return QStringLiteral(CALENDAR_FIXTURES "/") + name;
}

// Puts the date first, so that sorting the lines as text also sorts them by time. That is the
// order in which the expected lists must be written.
QString line(const StoredEvent& e)
{
    const QDateTime start = e.start.toLocalTime();
    const QDateTime end = e.end.toLocalTime();
    // An all-day event shows its first day and no end, so its length is not checked by this test.
    if (e.allDay)
        return start.toString("yyyy-MM-dd") + " all day " + e.title;
    return start.toString("yyyy-MM-dd HH:mm") + " to " + end.toString("yyyy-MM-dd HH:mm") + " " + e.title;
}

} // namespace

// Qt Test runs the slot ending in _data first and then calls the slot of the same name once for
// each row it added.
class VdirReadingTest : public QObject {
    Q_OBJECT
private slots:
    void occurrencesAsTheWriterMeant_data();
    void occurrencesAsTheWriterMeant();
    void aCompletionDateMeansDone_data();
    void aCompletionDateMeansDone();
};

// The range of a row reaches past the last expected occurrence, so that one too many is caught as
// well as one too few. The first row expects its last shift on 20 March but reads up to the 25th,
// so a series that ran on to the 21st would fail.
void VdirReadingTest::occurrencesAsTheWriterMeant_data()
{
    QTest::addColumn<QStringList>("files");
    QTest::addColumn<QDate>("from");
    QTest::addColumn<QDate>("to");
    QTest::addColumn<QStringList>("expected");

    // khal: 18, 19, 20 March 04:00.
    QTest::newRow("zoned start, UTC end east of UTC: the last day stays")
        << QStringList{"until-utc-east.ics"} << QDate(2019, 3, 17) << QDate(2019, 3, 25)
        << QStringList{"2019-03-18 04:00 to 2019-03-18 05:00 Early shift",
                       "2019-03-19 04:00 to 2019-03-19 05:00 Early shift",
                       "2019-03-20 04:00 to 2019-03-20 05:00 Early shift"};
    // khal: 18 and 19 March 13:00 (08:00 in New York; the 20th's would be 12:00 UTC, past the end).
    QTest::newRow("zoned start, UTC end west of UTC: no day is added")
        << QStringList{"until-utc-west.ics"} << QDate(2019, 3, 17) << QDate(2019, 3, 25)
        << QStringList{"2019-03-18 13:00 to 2019-03-18 13:30 Standup",
                       "2019-03-19 13:00 to 2019-03-19 13:30 Standup"};
    // khal: 26 March 11:00.
    QTest::newRow("a changed occurrence without its series")
        << QStringList{"orphan-instance.ics"} << QDate(2019, 3, 17) << QDate(2019, 4, 1)
        << QStringList{"2019-03-26 11:00 to 2019-03-26 12:00 Planning (one instance)"};
    // khal: 18, 25 March, 1, 8 April 09:00.
    QTest::newRow("a zone named by its writer keeps its daylight saving")
        << QStringList{"own-zone-outlook.ics"} << QDate(2019, 3, 17) << QDate(2019, 4, 15)
        << QStringList{"2019-03-18 09:00 to 2019-03-18 10:00 Weekly review",
                       "2019-03-25 09:00 to 2019-03-25 10:00 Weekly review",
                       "2019-04-01 09:00 to 2019-04-01 10:00 Weekly review",
                       "2019-04-08 09:00 to 2019-04-08 10:00 Weekly review"};
    // khal: 20 and 27 October, 3 November 21:00 to midnight.
    QTest::newRow("a zone only the file defines leaves summer time on its own day")
        << QStringList{"own-zone-custom.ics"} << QDate(2019, 10, 14) << QDate(2019, 11, 10)
        << QStringList{"2019-10-20 21:00 to 2019-10-21 00:00 Club night",
                       "2019-10-27 21:00 to 2019-10-28 00:00 Club night",
                       "2019-11-03 21:00 to 2019-11-04 00:00 Club night"};
    // khal: 2, 10, 16 April.
    QTest::newRow("all-day series, change named by a UTC time")
        << QStringList{"allday-override-utc.ics"} << QDate(2020, 3, 30) << QDate(2020, 4, 20)
        << QStringList{"2020-04-02 all day Bins out", "2020-04-10 all day Bins out (holiday week)",
                       "2020-04-16 all day Bins out"};
    // khal: 2, 16 April.
    QTest::newRow("all-day series, a day left out by a UTC time")
        << QStringList{"allday-exdate-utc.ics"} << QDate(2020, 3, 30) << QDate(2020, 4, 20)
        << QStringList{"2020-04-02 all day Gym", "2020-04-16 all day Gym"};
    // khal: 2, 9, 10, 16 April: it matches the change as an instant, so keeps the 9th.
    QTest::newRow("all-day series, change named by a zoned time")
        << QStringList{"allday-override-windows-zone.ics"} << QDate(2020, 3, 30) << QDate(2020, 4, 20)
        << QStringList{"2020-04-02 all day Office closed", "2020-04-10 all day Office closed (moved)",
                       "2020-04-16 all day Office closed"};
    // khal: 18, 25 March, 1 April 19:00, each once.
    QTest::newRow("an added date the rule already gives")
        << QStringList{"rdate-on-rule-date.ics"} << QDate(2019, 3, 17) << QDate(2019, 4, 8)
        << QStringList{"2019-03-18 19:00 to 2019-03-18 21:00 Choir", "2019-03-25 19:00 to 2019-03-25 21:00 Choir",
                       "2019-04-01 19:00 to 2019-04-01 21:00 Choir"};
    // khal: 4 March 10:00; 11, 18, 25 March 14:00 to 15:30, renamed.
    QTest::newRow("a change to this and every later occurrence")
        << QStringList{"this-and-future.ics"} << QDate(2019, 3, 1) << QDate(2019, 4, 1)
        << QStringList{"2019-03-04 10:00 to 2019-03-04 11:00 Yoga",
                       "2019-03-11 14:00 to 2019-03-11 15:30 Yoga (afternoons)",
                       "2019-03-18 14:00 to 2019-03-18 15:30 Yoga (afternoons)",
                       "2019-03-25 14:00 to 2019-03-25 15:30 Yoga (afternoons)"};
    // khal: 5 and 19 March twice, 12 March once: it shows both copies.
    QTest::newRow("two copies of one series: the newer stands")
        << QStringList{"sequence-new.ics", "sequence-old.ics"} << QDate(2019, 3, 1) << QDate(2019, 4, 1)
        << QStringList{"2019-03-05 18:00 to 2019-03-05 19:00 Reading group",
                       "2019-03-19 18:00 to 2019-03-19 19:00 Reading group"};
}

// Each row gets a fixture of its own, so no file from an earlier row is in the folder. Files named
// together in one row share a collection, which is how the two copies of one series come to meet
// in the store.
void VdirReadingTest::occurrencesAsTheWriterMeant()
{
    QFETCH(QStringList, files);
    QFETCH(QDate, from);
    QFETCH(QDate, to);
    QFETCH(QStringList, expected);
    VdirFixture f;
    QCOMPARE(f.occurrences(CALENDAR_FIXTURES, files, from, to, line), expected);
}

void VdirReadingTest::aCompletionDateMeansDone_data()
{
    // The file is the one input; title and completion time are what the store must report for it.
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QDateTime>("completedAt");
    // todoman: done, completed at 18 March 10:00 UTC.
    QTest::newRow("without a status") << "todo-completed-no-status.ics" << "Post the parcel"
                                      << QDateTime(QDate(2019, 3, 18), QTime(10, 0), Qt::UTC);
    // todoman: done; RFC 5545's own example of a completed to-do is written so.
    QTest::newRow("beside a status still needing action")
        << "todo-completed-needs-action.ics" << "File the tax return"
        << QDateTime(QDate(2026, 3, 18), QTime(10, 0), Qt::UTC);
}

// Requires the to-do to be missing from the open list as well as present among the completed ones,
// since a store that listed it in both would satisfy the second check alone.
void VdirReadingTest::aCompletionDateMeansDone()
{
    QFETCH(QString, file);
    QFETCH(QString, title);
    QFETCH(QDateTime, completedAt);
    VdirFixture f;
    const QString list = f.collection("tasks");
    // A fixed name with the .ics ending, whatever the source file is called.
    QVERIFY(QFile::copy(fixture(file), list + "/todo.ics"));
    // A day on either side of the completion, so the range holds it whatever the year; the rows
    // lie in 2019 and 2026.
    const auto fetch = f.fetchReminders(completedAt.addDays(-1), completedAt.addDays(1));
    // Either list may be absent, so both are checked before they are dereferenced below.
    QVERIFY(fetch.open && fetch.completed);
    QVERIFY(fetch.open->isEmpty());
    QCOMPARE(fetch.completed->size(), 1);
    QCOMPARE(fetch.completed->first().title, title);
    QVERIFY(fetch.completed->first().completed);
    // QDateTime compares instants, so the store may give the time in another zone than UTC and
    // still match.
    QCOMPARE(fetch.completed->first().completedAt, completedAt);
}

QTEST_GUILESS_MAIN(VdirReadingTest)
#include "VdirReadingTest.moc"
