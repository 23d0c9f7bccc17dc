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
        const qint64 days = first.daysTo(e.end.toLocalTime().date());
        return first.toString(Qt::ISODate) + QStringLiteral(" all day, %1 d ").arg(days) + e.title;
    }
    return e.start.toUTC().toString(Qt::ISODate) + " to " + e.end.toUTC().toString(Qt::ISODate) + " " + e.title;
}

// A wall time on the reader's clock, as UTC.
QString local(int month, int day, int hour)
{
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
    QTest::newRow("a zone named with a space before it")
        << "tzid-with-a-space.ics" << QDate(2026, 3, 9) << QDate(2026, 3, 12)
        << QStringList{"2026-03-10T03:30:00Z to 2026-03-10T04:30:00Z Vendor sync"};
}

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
