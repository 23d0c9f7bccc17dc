/*
 * Checks how reminders are grouped, ordered and counted by day, and how calendar events are split
 * into a current one and upcoming ones. Each test is a pair: the _data slot fills a table of
 * inputs and expected results, and the slot of the same name runs once for each row. The current
 * time and, for reminders, the zone are passed in, so the results do not depend on the clock of
 * the machine. Lists are reduced to short strings or titles before they are compared, which checks
 * content and order together.
 */
#include "CalendarTimeline.h"
#include "EventsFixture.h"
#include "ReminderTimeline.h"

#include <QtTest>

using Kind = ReminderDockSectionKind;
using CompletionDates = QHash<QString, QDateTime>;

namespace {

// Leaving out due makes an undated reminder. The last field is the same for all items, so it
// cannot influence a result.
ReminderDockItem item(const QString& id, const QString& title, std::optional<QDateTime> due = {})
{
    return ReminderDockItem{id, title, due, QStringLiteral("Inbox")};
}

// "kind: id id, kind: id" for a timeline.
QString layout(const QList<ReminderDockSection>& sections)
{
    // A section without items would show up as a kind with nothing after the colon, so comparing
    // this string also catches empty sections.
    QStringList parts;
    for (const ReminderDockSection& s : sections) {
        QStringList ids;
        for (const ReminderDockItem& i : s.items)
            ids << i.id;
        parts << rawValue(s.kind) + QStringLiteral(": ") + ids.join(u' ');
    }
    return parts.join(QStringLiteral(", "));
}

// The title fills the first two fields, so events in one row need different titles to be told
// apart.
CalendarEventItem meeting(const QString& title, const QDateTime& start, const QDateTime& end, bool allDay = false)
{
    return CalendarEventItem{title, title, start, end, allDay, QStringLiteral("Work"), {}};
}

QStringList titles(const QList<CalendarEventItem>& events)
{
    QStringList out;
    for (const CalendarEventItem& e : events)
        out << e.title;
    return out;
}

} // namespace

// Qt Test finds the slots by name through the meta-object, so a _data slot must keep the exact
// name of its test plus the suffix.
class AgendaTimelineTest : public QObject {
    Q_OBJECT
private slots:
    void sectionKinds_data();
    void sectionKinds();
    void orderWithinSection_data();
    void orderWithinSection();
    void progress_data();
    void progress();
    void agenda_data();
    void agenda();
};

// Day boundaries in Berlin, on ordinary days and on both days the clocks move.
void AgendaTimelineTest::sectionKinds_data()
{
    // The values streamed into a row must follow the order and types of these columns, and QFETCH
    // looks them up by these names.
    QTest::addColumn<QDateTime>("now");
    QTest::addColumn<std::optional<QDateTime>>("due");
    QTest::addColumn<QString>("expected");
    const QDateTime noon = at(2026, 3, 10, 12);
    QTest::newRow("no due date") << noon << std::optional<QDateTime>() << "noDate";
    // The day includes its first instant: midnight of the 10th is today, while one second earlier
    // is overdue.
    QTest::newRow("due at today's midnight") << noon << std::optional(at(2026, 3, 10)) << "today";
    QTest::newRow("due a second before today") << noon << std::optional(at(2026, 3, 9, 23, 59, 59)) << "overdue";
    QTest::newRow("due at tomorrow's midnight") << noon << std::optional(at(2026, 3, 11)) << "upcoming";
    // This row and the next share one due time and move only the clock, from 23:59 to 00:00:01. A
    // due time that has passed stays in today until the day itself ends.
    QTest::newRow("today 18:00 seen before midnight") << at(2026, 3, 10, 23, 59) << std::optional(at(2026, 3, 10, 18))
                                                      << "today";
    QTest::newRow("today 18:00 seen after midnight") << at(2026, 3, 11, 0, 0, 1) << std::optional(at(2026, 3, 10, 18))
                                                     << "overdue";
    // 29 March has 23 hours: 23:30 local is still that day.
    QTest::newRow("late on the short day") << at(2026, 3, 29, 8) << std::optional(at(2026, 3, 29, 23, 30)) << "today";
    // 25 October has 25 hours: midnight of the 26th is 25 hours after the 25th began.
    QTest::newRow("late on the long day") << at(2026, 10, 25, 1) << std::optional(at(2026, 10, 25, 23, 59)) << "today";
    // A day end taken as 24 hours after midnight would fall at 23:00 on the 25th and make 23:59
    // upcoming. The day has to run to the next local midnight, which is the first instant of
    // upcoming.
    QTest::newRow("next day after the long day") << at(2026, 10, 25, 1) << std::optional(at(2026, 10, 26)) << "upcoming";
    // In UTC the same instant is still the 25th: the zone decides, not UTC.
    QTest::newRow("zone, not UTC, decides") << at(2026, 10, 26, 0, 30) << std::optional(at(2026, 10, 25, 23, 0))
                                            << "overdue";
}

void AgendaTimelineTest::sectionKinds()
{
    QFETCH(QDateTime, now);
    QFETCH(std::optional<QDateTime>, due);
    QFETCH(QString, expected);
    // The time is handed over in UTC on purpose: the instant is the same, but the day can then
    // come only from the zone argument.
    const auto sections = ReminderDockTimeline::sections({item("a", "A", due)}, now.toUTC(), berlin());
    // One item must give exactly one section. A failed QCOMPARE leaves the function, so first() is
    // not reached on an empty list.
    QCOMPARE(sections.size(), 1);
    QCOMPARE(rawValue(sections.first().kind), expected);
}

void AgendaTimelineTest::orderWithinSection_data()
{
    QTest::addColumn<QList<ReminderDockItem>>("items");
    QTest::addColumn<QString>("expected");
    // Nine o'clock is already past at the noon used by orderWithinSection(), yet these items
    // belong to today, because the day decides and not the hour.
    const QDateTime nine = at(2026, 3, 10, 9);
    QTest::newRow("groups in fixed order, never empty")
        << QList<ReminderDockItem>{item("u", "Undated"), item("n", "Next", at(2026, 3, 12)),
                                   item("t", "Today", at(2026, 3, 10, 15)), item("o", "Old", at(2026, 3, 1))}
        << "overdue: o, today: t, upcoming: n, noDate: u";
    // By title, Aardvark would come first; the due dates, 11 March before 17 March, must win.
    QTest::newRow("earlier due first whatever the title")
        << QList<ReminderDockItem>{item("week", "Aardvark", at(2026, 3, 17)), item("tomorrow", "Zebra", at(2026, 3, 11))}
        << "upcoming: tomorrow week";
    // The identifiers run against the titles, so sorting by them would give 1 2 3. A comparison
    // that minds case would put Cherry first, as capitals sort before small letters.
    QTest::newRow("same due: title ignoring case")
        << QList<ReminderDockItem>{item("2", "banana", nine), item("1", "Cherry", nine), item("3", "apple", nine)}
        << "today: 3 2 1";
    QTest::newRow("titles equal but for case: identifier decides")
        << QList<ReminderDockItem>{item("b", "Call mum", nine), item("a", "call Mum", nine)} << "today: a b";
    // Without due dates the title is the first key; a comparison that minds case would put Milk
    // before bread.
    QTest::newRow("undated by title") << QList<ReminderDockItem>{item("x", "Milk"), item("y", "bread")}
                                      << "noDate: y x";
}

void AgendaTimelineTest::orderWithinSection()
{
    QFETCH(QList<ReminderDockItem>, items);
    QFETCH(QString, expected);
    QCOMPARE(layout(ReminderDockTimeline::sections(items, at(2026, 3, 10, 12), berlin())), expected);
}

void AgendaTimelineTest::progress_data()
{
    QTest::addColumn<QList<ReminderDockItem>>("open");
    QTest::addColumn<CompletionDates>("completed");
    QTest::addColumn<int>("expectedCompleted");
    QTest::addColumn<int>("expectedRemaining");
    using Dates = CompletionDates;
    QTest::newRow("nothing") << QList<ReminderDockItem>{} << Dates{} << 0 << 0;
    // Two remain: the one due on 2 March and the one due today at 20:00. Tomorrow's midnight
    // already belongs to the next day.
    QTest::newRow("overdue and today count, upcoming and undated do not")
        << QList<ReminderDockItem>{item("old", "Old", at(2026, 3, 2)), item("t", "Today", at(2026, 3, 10, 20)),
                                   item("up", "Later", at(2026, 3, 11)), item("u", "Undated")}
        << Dates{} << 0 << 2;
    QTest::newRow("one identifier twice counts once")
        << QList<ReminderDockItem>{item("a", "A", at(2026, 3, 10, 8)), item("a", "A", at(2026, 3, 10, 8))} << Dates{}
        << 0 << 1;
    QTest::newRow("completion at today's midnight counts, at tomorrow's does not")
        << QList<ReminderDockItem>{} << Dates{{"x", at(2026, 3, 10)}, {"y", at(2026, 3, 11)}} << 1 << 0;
    // The item is undated, so it is not among the remaining ones either, and both counts are 0.
    QTest::newRow("completion of a still open reminder does not count")
        << QList<ReminderDockItem>{item("a", "A")} << Dates{{"a", at(2026, 3, 10, 8)}} << 0 << 0;
    QTest::newRow("undated completed today counts")
        << QList<ReminderDockItem>{} << Dates{{"undated", at(2026, 3, 10, 7)}} << 1 << 0;
    QTest::newRow("yesterday's completion drops at midnight")
        << QList<ReminderDockItem>{} << Dates{{"y", at(2026, 3, 9, 23, 59)}} << 0 << 0;
}

void AgendaTimelineTest::progress()
{
    QFETCH(QList<ReminderDockItem>, open);
    QFETCH(CompletionDates, completed);
    QFETCH(int, expectedCompleted);
    QFETCH(int, expectedRemaining);
    // Noon on 10 March is the fixed time for all rows, so today runs from midnight of the 10th up
    // to, but not including, midnight of the 11th.
    const auto p = ReminderDailyProgress::calculate(open, completed, at(2026, 3, 10, 12).toUTC(), berlin());
    QCOMPARE(p.completed, expectedCompleted);
    QCOMPARE(p.remaining, expectedRemaining);
}

void AgendaTimelineTest::agenda_data()
{
    QTest::addColumn<QList<CalendarEventItem>>("events");
    QTest::addColumn<int>("limit");
    // The title of the current event; an empty string stands for none.
    QTest::addColumn<QString>("current");
    QTest::addColumn<QStringList>("upcoming");
    // Must stay equal to the time that agenda() passes to make(), as several rows are built
    // relative to it.
    const QDateTime now = at(2026, 3, 10, 10);
    QTest::newRow("nothing") << QList<CalendarEventItem>{} << 4 << QString() << QStringList{};
    // An event covers its start but not its end. Starts runs from 10:00 to 10:10 and is current;
    // Ended ran from 9:50 to 10:00 and is over.
    QTest::newRow("starting now is current, ending now is gone")
        << QList<CalendarEventItem>{meeting("Starts", now, now.addSecs(600)), meeting("Ended", now.addSecs(-600), now)}
        << 4 << "Starts" << QStringList{};
    // An event from 10:00 to 10:00 is over as it begins, and it does not start later than now, so
    // neither place takes it. The one at 10:01 is still ahead.
    QTest::newRow("zero length now is nowhere, later is upcoming")
        << QList<CalendarEventItem>{meeting("Blip", now, now), meeting("Later blip", now.addSecs(60), now.addSecs(60))}
        << 4 << QString() << QStringList{"Later blip"};
    QTest::newRow("timed meeting beats today's all-day event")
        << QList<CalendarEventItem>{meeting("Holiday", at(2026, 3, 10), at(2026, 3, 11), true),
                                    meeting("Meeting", at(2026, 3, 10, 9, 30), at(2026, 3, 10, 11))}
        << 4 << "Meeting" << QStringList{};
    QTest::newRow("only an all-day event in progress")
        << QList<CalendarEventItem>{meeting("Holiday", at(2026, 3, 10), at(2026, 3, 11), true)} << 4 << "Holiday"
        << QStringList{};
    // Long is in progress too, until 11:00, but Short ends at 10:30 and wins. Long is not listed
    // as upcoming, since it has already begun.
    QTest::newRow("the one ending first is current")
        << QList<CalendarEventItem>{meeting("Long", at(2026, 3, 10, 8), at(2026, 3, 10, 11)),
                                    meeting("Short", at(2026, 3, 10, 9, 45), at(2026, 3, 10, 10, 30))}
        << 4 << "Short" << QStringList{};
    // The all-day event ends at midnight of the 12th, long after Timed ends at 1:00, so ordering
    // by end would turn these round.
    QTest::newRow("all-day before timed at the same start")
        << QList<CalendarEventItem>{meeting("Timed", at(2026, 3, 11), at(2026, 3, 11, 1)),
                                    meeting("All day", at(2026, 3, 11), at(2026, 3, 12), true)}
        << 4 << QString() << QStringList{"All day", "Timed"};
    // Compared character by character, Item 10 would come first, because 1 sorts before 2.
    QTest::newRow("titles compare numbers by value, case ignored")
        << QList<CalendarEventItem>{meeting("Item 10", at(2026, 3, 11, 9), at(2026, 3, 11, 10)),
                                    meeting("item 2", at(2026, 3, 11, 9), at(2026, 3, 11, 10))}
        << 4 << QString() << QStringList{"item 2", "Item 10"};
    QList<CalendarEventItem> six;
    // Built from E6 at 16:00 down to E1 at 11:00, so the input is in reverse order. Cutting to
    // four before sorting would keep E6 to E3 instead of E1 to E4.
    for (int i = 6; i >= 1; --i)
        six << meeting(QStringLiteral("E%1").arg(i), now.addSecs(3600 * i), now.addSecs(3600 * i + 60));
    QTest::newRow("six with limit four") << six << 4 << QString() << QStringList{"E1", "E2", "E3", "E4"};
    QTest::newRow("limit zero") << six << 0 << QString() << QStringList{};
    // A negative limit acts like 0 and gives an empty list.
    QTest::newRow("negative limit") << six << -3 << QString() << QStringList{};
    // Monday's 9:00 across the change to summer time is 8:00 UTC, not 9:00.
    QTest::newRow("instants, not wall times, order across the clock change")
        << QList<CalendarEventItem>{meeting("After change", at(2026, 3, 30, 9), at(2026, 3, 30, 10)),
                                    meeting("Before change", at(2026, 3, 28, 9), at(2026, 3, 28, 10))}
        << 4 << QString() << QStringList{"Before change", "After change"};
}

void AgendaTimelineTest::agenda()
{
    QFETCH(QList<CalendarEventItem>, events);
    QFETCH(int, limit);
    QFETCH(QString, current);
    QFETCH(QStringList, upcoming);
    const CalendarAgenda agenda = CalendarTimeline::make(events, at(2026, 3, 10, 10), limit);
    // No current event is compared as an empty string, to match the table.
    QCOMPARE(agenda.current ? agenda.current->title : QString(), current);
    QCOMPARE(titles(agenda.upcoming), upcoming);
}

// Creates a QCoreApplication, so the test runs without a display.
QTEST_GUILESS_MAIN(AgendaTimelineTest)
#include "AgendaTimelineTest.moc"
