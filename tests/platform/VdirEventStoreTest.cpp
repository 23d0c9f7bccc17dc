/*
 * Checks a calendar store kept as folders of .ics files, from reading and caching through
 * expanding repeating events to writing items back and noticing changes by other programs. Most
 * tests build a VdirFixture, write files into its folders, fetch through its store and compare
 * what comes back; three call EventWindow directly on calendars read from memory. The fixture's
 * clock stands still until a test advances it, so delays are checked to the millisecond, while
 * file notifications and readings arrive in real time and are waited for. A fetch comes before
 * completing an item, because the store compares the file with what it last read.
 */
#include "EventWindow.h"
#include "HostileCalendars.h"
#include "ICalendar.h"
#include "VdirFixture.h"

#include <QSet>
#include <QSignalSpy>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Whole hours in UTC, so the expected times do not depend on the machine's time zone.
QDateTime utc(int y, int mo, int d, int h = 0)
{
    return QDateTime(QDate(y, mo, d), QTime(h, 0), Qt::UTC);
}

// Joins title and list name in the order fetched, so one comparison covers content, list and
// sorting.
QStringList titles(const QList<StoredReminder>& reminders)
{
    QStringList out;
    for (const StoredReminder& r : reminders)
        out << r.title + "@" + r.listName;
    return out;
}

// A failing QCOMPARE returns from this helper only: the calling test goes on, already marked as
// failed.
void setMode(const QString& path, mode_t mode)
{
    QCOMPARE(::chmod(QFile::encodeName(path).constData(), mode), 0);
}

// Writes into the file as editors that keep its inode do.
void writeInPlace(const QString& path, int flags, const QByteArray& bytes)
{
    // The inode is compared before and after to prove that the file was written into and not
    // replaced, which is what the callers rely on.
    struct stat before {};
    QCOMPARE(::stat(QFile::encodeName(path).constData(), &before), 0);
    // The flags add O_TRUNC or O_APPEND. Without O_CREAT, the file has to exist already.
    const int fd = ::open(QFile::encodeName(path).constData(), O_WRONLY | flags);
    QVERIFY(fd >= 0);
    QCOMPARE(::write(fd, bytes.constData(), size_t(bytes.size())), ssize_t(bytes.size()));
    ::close(fd);
    struct stat after {};
    QCOMPARE(::stat(QFile::encodeName(path).constData(), &after), 0);
    QCOMPARE(after.st_ino, before.st_ino);
}

} // namespace

// Each fixture brings its own folders, settings and store, so the tests do not depend on one
// another's files. aSmallCapKeepsTheEarliest, aWindowHoldsWhatOverlapsItWhenever and
// rulesPastTheirTimeAreLeftOut need none, as they pass parsed calendars straight to
// EventWindow::occurrences.
class VdirEventStoreTest : public QObject {
    Q_OBJECT
private slots:
    void accessFollowsTheFolders();
    void readsListsNamesAndColours();
    void skipsFilesThatCannotBeItems();
    void unchangedFilesAreNotReadAgain();
    void aFetchHandsOverTheFirstToDosAndCountsAll();
    void expandsEventsInTheWindow();
    void runawayRuleCannotHang();
    void aFileOfMinutelySeriesShowsTheEarliestWithinTheCap();
    void aSmallCapKeepsTheEarliest_data();
    void aSmallCapKeepsTheEarliest();
    void aWindowHoldsWhatOverlapsItWhenever_data();
    void aWindowHoldsWhatOverlapsItWhenever();
    void thousandsOfExceptionsAreEachLeftOut();
    void rulesPastTheirTimeAreLeftOut();
    void slowRulesDoNotHoldTheFetch();
    void completingWritesTheFile();
    void completingARepeatingReminderKeepsTheSeries();
    void readOnlyFileIsNotChanged();
    void fileChangedMeanwhileIsNotOverwritten_data();
    void fileChangedMeanwhileIsNotOverwritten();
    void addingCreatesANewFile();
    void addingNeedsAFolder();
    void chosenFolderIsRemembered();
    void changesAreDebounced();
    void aCostlyReadingRestsBeforeTheNextChange();
    void aChangeWaitsForTheReadingsUnderWay();
    void inPlaceEditsAreNoticed_data();
    void inPlaceEditsAreNoticed();
    void eachFolderIsWatchedOnce();
};

void VdirEventStoreTest::accessFollowsTheFolders()
{
    VdirFixture f;
    // A configured folder that does not exist counts as not chosen yet, not as access denied.
    f.defaults.setArray(VdirEventStore::foldersKey, QJsonArray{f.root.filePath("missing")});
    QCOMPARE(f.fetchReminders().access, EventStore::Access::NotDetermined);

    f.defaults.setArray(VdirEventStore::foldersKey, QJsonArray{f.root.path()});
    const QString list = f.collection("tasks");
    QCOMPARE(f.fetchReminders().access, EventStore::Access::Full);

    // The list is closed before the root, since it could not be reached through a closed root;
    // opening goes the other way round. Modes do not stop the root user, so this test needs an
    // ordinary one.
    setMode(list, 0);
    setMode(f.root.path(), 0);
    const auto denied = f.fetchReminders();
    // Opened again before anything is compared, because a failing QCOMPARE leaves the test at once
    // and the folder would stay closed.
    setMode(f.root.path(), 0700);
    setMode(list, 0700);
    QCOMPARE(denied.access, EventStore::Access::Denied);
    QVERIFY(!denied.open);
}

void VdirEventStoreTest::readsListsNamesAndColours()
{
    VdirFixture f;
    const QString home = f.collection("home", "Home stuff", "#ff8800");
    const QString work = f.collection("work");
    // The five to-dos cover each outcome: a and e are open, b was completed on the clock's day and
    // is listed as completed, c was completed the day before and d is cancelled, so these two
    // appear nowhere.
    f.write(home + "/a.ics", f.todo("a", "Open one", "DUE:20260310T170000Z\r\n"));
    f.write(home + "/b.ics", f.todo("b", "Done today", "STATUS:COMPLETED\r\nCOMPLETED:20260310T070000Z\r\n"));
    f.write(home + "/c.ics", f.todo("c", "Done yesterday", "STATUS:COMPLETED\r\nCOMPLETED:20260309T070000Z\r\n"));
    f.write(work + "/d.ics", f.todo("d", "Cancelled", "STATUS:CANCELLED\r\n"));
    f.write(work + "/e.ics", f.todo("e", "Work item"));
    const auto fetch = f.fetchReminders();
    QVERIFY(fetch.open && fetch.completed);
    // The first list is shown by its display name, the second by its folder's name because it has
    // none.
    QCOMPARE(titles(*fetch.open), (QStringList{"Open one@Home stuff", "Work item@work"}));
    QCOMPARE(titles(*fetch.completed), QStringList{"Done today@Home stuff"});
    QCOMPARE(fetch.open->first().id, home + "/a.ics");
    QCOMPARE(fetch.open->first().due, std::optional<QDateTime>(utc(2026, 3, 10, 17)));

    f.write(home + "/ev.ics", f.event("ev", "Lunch", "DTSTART:20260310T110000Z\r\nDTEND:20260310T120000Z\r\n"));
    f.write(work + "/ev.ics", f.event("ev2", "Call", "DTSTART:20260310T130000Z\r\nDTEND:20260310T140000Z\r\n"));
    // The last pair of digits is the opacity: 0x44 here. QColor's own reading of eight digits
    // would take the first pair for it.
    f.write(work + "/color", "#11223344");
    const auto events = f.fetchEvents(utc(2026, 3, 3), utc(2026, 3, 17));
    QVERIFY(events.events);
    QCOMPARE(events.events->size(), 2);
    QCOMPARE(events.events->at(0).color, std::optional<QColor>(QColor(0xff, 0x88, 0x00)));
    QCOMPARE(events.events->at(1).color, std::optional<QColor>(QColor(0x11, 0x22, 0x33, 0x44)));
    // QColor knows this name, but a collection's colour has to be written in hex digits, so none
    // is reported. The changed file has to be picked up by the next fetch.
    f.write(work + "/color", "blue");
    QCOMPARE(f.fetchEvents(utc(2026, 3, 3), utc(2026, 3, 17)).events->at(1).color, std::optional<QColor>());
}

void VdirEventStoreTest::skipsFilesThatCannotBeItems()
{
    VdirFixture f;
    const QString list = f.collection("tasks");
    f.write(list + "/good.ics", f.todo("g", "Good"));
    f.write(list + "/garbage.ics", "this is not a calendar");
    // Apart from its description of 1,126,400 bytes, this to-do resembles the good one, so its
    // size alone has to keep it out.
    f.write(list + "/huge.ics", f.todo("h", "Huge", "DESCRIPTION:" + QByteArray(1100 * 1024, 'x') + "\r\n"));
    // A name that starts with a dot and ends in .tmp is what a program writing an item may leave
    // for a moment; reading it could show an item twice.
    f.write(list + "/.hidden.ics.tmp", f.todo("t", "Temporary"));
    f.write(list + "/notes.txt", f.todo("n", "Not an item"));
    // A folder may carry an item's name, so the ending alone does not make something an item.
    QDir().mkdir(list + "/folder.ics");
    // Pipes where a list's name, its colour and an item would be: reading
    // one would wait for a writer for ever.
    const QString piped = f.collection("piped");
    for (const char* name : {"/displayname", "/color", "/pipe.ics"})
        QCOMPARE(::mkfifo(QFile::encodeName(piped + name).constData(), 0600), 0);
    f.write(piped + "/beside.ics", f.todo("p", "Beside pipes"));
    const auto fetch = f.fetchReminders();
    QVERIFY(fetch.open);
    QStringList seen = titles(*fetch.open);
    // One unusable file must not cost the others in its folder. The piped list falls back to its
    // folder's name, since its displayname cannot be read.
    QVERIFY(seen.contains("Good@tasks"));
    QVERIFY2(seen.contains("Beside pipes@piped"), qPrintable(seen.join(", ")));
    QVERIFY(!seen.contains("Huge@tasks"));
    QVERIFY(!seen.contains("Temporary@tasks"));
    QVERIFY(!seen.contains("Not an item@tasks"));
}

void VdirEventStoreTest::unchangedFilesAreNotReadAgain()
{
    VdirFixture f;
    const QString list = f.collection("tasks");
    for (int i = 0; i < 20; ++i)
        f.write(list + QStringLiteral("/%1.ics").arg(i), f.todo(QString::number(i), QStringLiteral("Task %1").arg(i)));
    f.fetchReminders();
    // parsedFiles() counts over the store's life, so each later figure is this 20 plus the files
    // parsed since.
    QCOMPARE(f.store->parsedFiles(), 20);
    f.fetchReminders();
    // Reminders and events come from the same parsed files, so asking for events after reminders
    // parses nothing.
    f.fetchEvents(utc(2026, 3, 3), utc(2026, 3, 17));
    QCOMPARE(f.store->parsedFiles(), 20);
    f.write(list + "/3.ics", f.todo("3", "Task three, renamed"));
    const auto fetch = f.fetchReminders();
    // Of the twenty files, only the rewritten one is parsed again.
    QCOMPARE(f.store->parsedFiles(), 21);
    QVERIFY(titles(*fetch.open).contains("Task three, renamed@tasks"));
    // A reset forgets what was parsed, so the next fetch reads all twenty files: 21 + 20 = 41.
    f.store->reset();
    f.fetchReminders();
    QCOMPARE(f.store->parsedFiles(), 41);
}

void VdirEventStoreTest::aFetchHandsOverTheFirstToDosAndCountsAll()
{
    VdirFixture f;
    const QString list = f.collection("tasks");
    // Far more open to-dos than a fetch hands over, ten of them with a due
    // day, which come first, the earliest first, then the undated by title.
    QByteArray todos;
    // 500 more than a fetch hands over, so the cut must fall inside the list and leave the total
    // unaffected.
    const int count = EventStore::maximumReminders + 500;
    for (int n = 0; n < count; ++n) {
        // True for n = 7, 157 and so on up to 1357, ten to-dos in all. The day is 29 - n / 150, so
        // n = 7 is due on the 29th and n = 1357 on the 20th: the later in the file, the earlier
        // due. A store that kept the file's order would fail.
        const QByteArray due = n % 150 == 7 ? "DUE;VALUE=DATE:202603" + QByteArray::number(29 - n / 150) + "\r\n"
                                            : QByteArray();
        // Adding 100000 gives each title six digits, so sorting by text and by number agree.
        todos += "BEGIN:VTODO\r\nUID:t" + QByteArray::number(n) + "\r\nSUMMARY:Task " + QByteArray::number(100000 + n)
                 + "\r\n" + due + "END:VTODO\r\n";
    }
    f.write(list + "/many.ics", "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//Test//EN\r\n" + todos
                                    + "END:VCALENDAR\r\n");
    const EventStore::ReminderFetch fetch = f.fetchReminders();
    QVERIFY(fetch.open);
    // The count covers every open to-do, also those cut from the list.
    QCOMPARE(fetch.openCount, qsizetype(count));
    QVERIFY(fetch.truncated());
    QCOMPARE(fetch.open->size(), qsizetype(EventStore::maximumReminders));
    // Twelve entries show both parts of the order: the ten dated ones, then the first two undated.
    // mid(5) removes the word Task and its space.
    QStringList first;
    for (const StoredReminder& r : fetch.open->mid(0, 12))
        first << r.title.mid(5);
    QCOMPARE(first, (QStringList{"101357", "101207", "101057", "100907", "100757", "100607", "100457", "100307",
                                 "100157", "100007", "100000", "100001"}));
    // The 990 undated kept are the first by title, seven dated ones among them.
    QCOMPARE(fetch.open->last().title, QStringLiteral("Task 100996"));
}

void VdirEventStoreTest::expandsEventsInTheWindow()
{
    VdirFixture f;
    const QString cal = f.collection("calendar", "Family");
    // The series falls on 2, 9 and 16 March. The 2nd lies before the window and the 9th is
    // excluded by EXDATE, which leaves the 16th. The rule has no end, so the window has to stop
    // it.
    f.write(cal + "/weekly.ics",
            f.event("w", "Swimming", "DTSTART:20260302T160000Z\r\nDTEND:20260302T170000Z\r\nRRULE:FREQ=WEEKLY\r\n"
                                     "EXDATE:20260309T160000Z\r\n"));
    f.write(cal + "/holiday.ics", f.event("h", "Holiday", "DTSTART;VALUE=DATE:20260310\r\n"));
    const auto fetch = f.fetchEvents(utc(2026, 3, 3), utc(2026, 3, 17));
    QVERIFY(fetch.events);
    QStringList seen;
    // Written in UTC so the text is the same in every time zone.
    for (const StoredEvent& e : *fetch.events)
        seen << e.title + (e.allDay ? " all day " : " ") + e.start.toUTC().toString(Qt::ISODate);
    QVERIFY(seen.contains("Swimming 2026-03-16T16:00:00Z"));
    QVERIFY(!seen.contains("Swimming 2026-03-09T16:00:00Z"));
    QVERIFY(!seen.contains("Swimming 2026-03-02T16:00:00Z"));
    QCOMPARE(seen.size(), 2);
    // Sorted by start, the holiday on the 10th comes before the swimming on the 16th. Its id is
    // the path of its file, and the calendar's name comes from the collection.
    QCOMPARE(fetch.events->first().id, cal + "/holiday.ics");
    QCOMPARE(fetch.events->first().calendarName, QStringLiteral("Family"));
}

void VdirEventStoreTest::runawayRuleCannotHang()
{
    VdirFixture f;
    const QString cal = f.collection("calendar");
    // A start each second makes 14 * 86,400 = 1,209,600 occurrences in the window alone.
    f.write(cal + "/runaway.ics", f.event("r", "Every second", "DTSTART:20260301T000000Z\r\nRRULE:FREQ=SECONDLY\r\n"));
    const auto fetch = f.fetchEvents(utc(2026, 3, 3), utc(2026, 3, 17));
    QVERIFY(fetch.events);
    // Only an upper bound is checked, because the time allowed for rules may end the expansion
    // before the cap does.
    QVERIFY(fetch.events->size() <= ICalendar::maximumOccurrences);
}

void VdirEventStoreTest::aFileOfMinutelySeriesShowsTheEarliestWithinTheCap()
{
    VdirFixture f;
    // What is kept is looked at here, not how long a slow build takes to find it.
    f.store->setRuleTime(-1);
    const QString cal = f.collection("calendar");
    const QDateTime first = utc(2026, 3, 1);
    int count = 0;
    f.write(cal + "/flood.ics", HostileCalendars::minutelySeries(first, &count));
    QVERIFY(count > 8000);
    const QDateTime now = f.clock.now();
    // ignoreMessage also fails the test if the warning does not come, so the cut has to be
    // reported.
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("^The calendars hold more than a fetch reads"));
    const auto fetch = f.fetchEvents(now.addDays(-7), now.addDays(7));
    QVERIFY(fetch.events);
    // The fetch must use its whole allowance, not stop somewhere below it.
    QCOMPARE(fetch.events->size(), EventWindow::maximumOccurrences);

    // What a card needs comes first: nothing already over, and every
    // occurrence running or to come up to the latest one shown.
    QSet<QString> shown;
    // The latest start shown marks where the cut fell; everything before it is checked for gaps
    // below.
    QDateTime latest;
    for (const StoredEvent& e : *fetch.events) {
        QVERIFY2(e.end > now, qPrintable(e.title + " " + e.end.toString(Qt::ISODate)));
        shown.insert(e.title + " " + e.start.toUTC().toString(Qt::ISODate));
        latest = latest.isValid() ? std::max(latest, e.start) : e.start;
    }
    // The set holds each title and start once, so equal sizes mean that no occurrence was handed
    // over twice.
    QCOMPARE(shown.size(), fetch.events->size());
    for (int n = 0; n < count; ++n) {
        // Series n starts n seconds after the first, repeats each minute and lasts 30 seconds.
        // With 90 seconds from its start to now, the formula gives (90 - 30) / 60 + 1 = 2: repeat
        // 1 ends exactly now and is over, repeat 2 is the first to end later.
        const QDateTime start = first.addSecs(n);
        // The first of its minutes that ends after now.
        const qint64 running = (start.secsTo(now) - 30) / 60 + 1;
        // Stops before the latest start instead of at it, since the cut may fall between several
        // occurrences starting at that same moment.
        for (QDateTime at = start.addSecs(60 * running); at < latest; at = at.addSecs(60)) {
            const QString expected = QStringLiteral("S%1 %2").arg(n).arg(at.toString(Qt::ISODate));
            QVERIFY2(shown.contains(expected), qPrintable(expected));
        }
    }

    // The same cut is not said again at every fetch.
    QTest::failOnWarning(QRegularExpression("more than a fetch reads"));
    // Asked again with nothing changed, the store has to give the same events, so what a cut keeps
    // must not depend on chance or on what is already cached.
    QCOMPARE(f.fetchEvents(now.addDays(-7), now.addDays(7)).events, fetch.events);
}

void VdirEventStoreTest::aSmallCapKeepsTheEarliest_data()
{
    QTest::addColumn<QByteArray>("calendar");
    QTest::addColumn<QDateTime>("from");
    QTest::addColumn<QDateTime>("to");
    QTest::addColumn<QDateTime>("now");
    QTest::addColumn<int>("cap");
    // Both events share one UID, and the second carries a RECURRENCE-ID, so it changes the first
    // series instead of adding another. Their titles tell changed occurrences from unchanged ones.
    auto series = [](const QByteArray& main, const QByteArray& change) {
        return "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//Test//EN\r\nBEGIN:VEVENT\r\nUID:s\r\nSUMMARY:Series\r\n" + main
               + "END:VEVENT\r\nBEGIN:VEVENT\r\nUID:s\r\nSUMMARY:Changed\r\n" + change
               + "END:VEVENT\r\nEND:VCALENDAR\r\n";
    };
    // From 6 April on, five weeks earlier and at noon: the later occurrences
    // fall among the earlier ones.
    QTest::newRow("a change carried on moves later occurrences among earlier ones")
        << series("DTSTART:20260302T090000Z\r\nDTEND:20260302T100000Z\r\nRRULE:FREQ=WEEKLY\r\n",
                  "RECURRENCE-ID;RANGE=THISANDFUTURE:20260406T090000Z\r\n"
                  "DTSTART:20260302T120000Z\r\nDTEND:20260302T130000Z\r\n")
        << utc(2026, 3, 1) << utc(2026, 5, 15) << utc(2026, 3, 1) << 4;
    // The change moves 6 April to 3 March and 13 April to 10 March. The earliest four are
    // therefore 2 March unchanged, 3 March changed, 9 March unchanged and 10 March changed.
    // Expanding in the rule's order and stopping after four would give 2, 9, 16 and 23 March
    // instead.
    QTest::newRow("an all-day series changed the same way")
        << series("DTSTART;VALUE=DATE:20260302\r\nDTEND;VALUE=DATE:20260303\r\nRRULE:FREQ=WEEKLY\r\n",
                  "RECURRENCE-ID;RANGE=THISANDFUTURE;VALUE=DATE:20260406\r\n"
                  "DTSTART;VALUE=DATE:20260303\r\nDTEND;VALUE=DATE:20260304\r\n")
        << utc(2026, 3, 1) << utc(2026, 5, 15) << utc(2026, 3, 1) << 4;
    // Occurrences from years ago moved two months back and lasting decades,
    // each still running in the window.
    QTest::newRow("changed occurrences lasting decades")
        << series("DTSTART:20190303T100000\r\nDTEND;TZID=Europe/Berlin:20260402T100000\r\n"
                  "RRULE:FREQ=WEEKLY\r\n",
                  "RECURRENCE-ID;RANGE=THISANDFUTURE;TZID=Europe/Berlin:20190311T100000\r\n"
                  "DTSTART;TZID=Europe/Berlin:20190111T140000\r\nDTEND;TZID=Europe/Berlin:20590311T153000\r\n")
        << utc(2026, 3, 1) << utc(2026, 3, 15) << utc(2026, 3, 8) << 16;
}

// A fetch that cuts keeps what one with room for all would show first.
void VdirEventStoreTest::aSmallCapKeepsTheEarliest()
{
    QFETCH(QByteArray, calendar);
    QFETCH(QDateTime, from);
    QFETCH(QDateTime, to);
    QFETCH(QDateTime, now);
    QFETCH(int, cap);
    const auto contents = ICalendar::read(calendar);
    QVERIFY(contents);
    // Only points into contents, which therefore has to live as long as the list is used.
    const QList<const ICalendar::Contents*> files{&*contents};
    // Each line begins with the start in ISO form, so sorting the text sorts by time and then by
    // title. The order in which occurrences come back is thus not part of this test.
    auto shown = [&](int keeping) {
        QStringList out;
        for (const EventWindow::Found& f : EventWindow::occurrences(files, from, to, now, keeping).occurrences)
            out << f.occurrence.start.toUTC().toString(Qt::ISODate) + " " + f.occurrence.summary;
        out.sort();
        return out;
    };
    const QStringList all = shown(EventWindow::maximumOccurrences);
    // Without more occurrences than the cap nothing would be cut and the comparison below would
    // prove nothing.
    QVERIFY(all.size() > cap);
    QCOMPARE(shown(cap), all.mid(0, cap));
}

void VdirEventStoreTest::aWindowHoldsWhatOverlapsItWhenever_data()
{
    // The window is 10 to 13 March in each row; only now moves, to before, inside and after it.
    QTest::addColumn<QDateTime>("now");
    QTest::newRow("a window ahead") << utc(2026, 3, 1);
    QTest::newRow("a window under way") << utc(2026, 3, 11, 12);
    QTest::newRow("a window past") << utc(2026, 12, 17);
}

// Whether the window lies ahead, around now or behind, it holds whatever
// overlaps it, also what starts before it or runs on past its end.
void VdirEventStoreTest::aWindowHoldsWhatOverlapsItWhenever()
{
    QFETCH(QDateTime, now);
    // Four events overlap the window in different ways: over its start, inside it, over its end
    // and across all of it. The fifth begins at 01:00 on the 13th, an hour after the window
    // closes, and must stay out.
    const auto contents = ICalendar::read(
        "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//Test//EN\r\n"
        "BEGIN:VEVENT\r\nUID:a\r\nSUMMARY:Into it\r\nDTSTART:20260309T220000Z\r\nDTEND:20260310T020000Z\r\nEND:VEVENT\r\n"
        "BEGIN:VEVENT\r\nUID:b\r\nSUMMARY:Inside\r\nDTSTART:20260311T090000Z\r\nDTEND:20260311T100000Z\r\nEND:VEVENT\r\n"
        "BEGIN:VEVENT\r\nUID:c\r\nSUMMARY:Past its end\r\nDTSTART:20260312T230000Z\r\nDTEND:20260313T010000Z\r\nEND:VEVENT\r\n"
        "BEGIN:VEVENT\r\nUID:d\r\nSUMMARY:Across it\r\nDTSTART;VALUE=DATE:20260309\r\nDTEND;VALUE=DATE:20260315\r\nEND:VEVENT\r\n"
        "BEGIN:VEVENT\r\nUID:e\r\nSUMMARY:After it\r\nDTSTART:20260313T010000Z\r\nDTEND:20260313T020000Z\r\nEND:VEVENT\r\n"
        "END:VCALENDAR\r\n");
    QVERIFY(contents);
    const QList<const ICalendar::Contents*> files{&*contents};
    QStringList shown;
    for (const EventWindow::Found& f :
         EventWindow::occurrences(files, utc(2026, 3, 10), utc(2026, 3, 13), now, EventWindow::maximumOccurrences)
             .occurrences)
        shown << f.occurrence.summary;
    // Sorted by title, because only membership is checked. In the row with now at noon on the
    // 11th, Inside ended two hours earlier and still has to be there.
    shown.sort();
    QCOMPARE(shown, (QStringList{"Across it", "Inside", "Into it", "Past its end"}));
}

// Once a fetch's time for rules has passed, no rule is set up: the series
// without one are still read, and the fetch says it is incomplete.
void VdirEventStoreTest::rulesPastTheirTimeAreLeftOut()
{
    // Each calendar holds the given number of series, titled R0, R1 and so on, plus one event
    // without a rule, titled Plain.
    const QDateTime start = utc(2026, 3, 2, 9);
    const auto first = ICalendar::read(HostileCalendars::manyRules("FREQ=DAILY", 3, start));
    const auto second = ICalendar::read(HostileCalendars::manyRules("FREQ=WEEKLY", 2, start));
    QVERIFY(first && second);
    const QList<const ICalendar::Contents*> files{&*first, &*second};
    // The key is the file's index followed by the title, so equal titles in the two calendars are
    // counted apart: 1R0 is the series R0 of the second one.
    auto titles = [](const EventWindow::Result& found) {
        QMap<QString, int> out;
        for (const EventWindow::Found& f : found.occurrences)
            ++out[QString::number(f.file) + f.occurrence.summary];
        return out;
    };
    const QDateTime from = utc(2026, 3, 1);
    const QDateTime to = utc(2026, 3, 15);

    // A timer of 0 has expired before the call begins, so no rule gets its turn, whatever the
    // machine's speed.
    const EventWindow::Result late = EventWindow::occurrences(files, from, to, from, EventWindow::maximumOccurrences,
                                                              {}, QDeadlineTimer(0));
    QCOMPARE(titles(late), (QMap<QString, int>{{"0Plain", 1}, {"1Plain", 1}}));
    QVERIFY(late.truncated);

    const EventWindow::Result whole = EventWindow::occurrences(files, from, to, from);
    QVERIFY(!whole.truncated);
    // Daily from 2 March at 09:00, the last start before 15 March is on the 14th, which makes 13.
    // Weekly, only the 2nd and the 9th fit, since the 16th is past the window.
    QCOMPARE(titles(whole), (QMap<QString, int>{{"0R0", 13}, {"0R1", 13}, {"0R2", 13}, {"0Plain", 1},
                                                {"1R0", 2}, {"1R1", 2}, {"1Plain", 1}}));
}

// Rules libical takes a tenth of a second each to set up, and that allow no
// date: a fetch ends in its time with what it reached, says so once, and
// shows the file's other events. What a fetch learnt of a rule is not learnt
// again, so later fetches reach further until every series is shown (each
// by its start: its rule allows nothing more).
void VdirEventStoreTest::slowRulesDoNotHoldTheFetch()
{
    VdirFixture f;
    const QString cal = f.collection("calendar");
    const QDateTime now = f.clock.now();
    constexpr int series = 30;
    // Week 53's Monday is never in January.
    f.write(cal + "/slow.ics",
            HostileCalendars::manyRules("FREQ=YEARLY;BYWEEKNO=53;BYMONTH=1;BYDAY=MO", series, now.addDays(1)));
    // Accepts the warning from the first fetch; failOnWarning further down makes a repeat of it
    // fail the test.
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("^The calendars hold more than a fetch reads"));
    // Collects the titles of one fetch. Each series shows at most its start, so the number of
    // titles tells how many rules have been dealt with.
    auto shown = [&] {
        const auto fetch = f.fetchEvents(now.addDays(-7), now.addDays(7));
        QStringList titles;
        for (const StoredEvent& e : fetch.events.value_or(QList<StoredEvent>{}))
            titles << e.title;
        return titles;
    };
    QStringList titles = shown();
    QVERIFY2(titles.contains("Plain"), qPrintable(titles.join(' ')));
    // The complete result has 31 titles, 30 series and the plain event. Fewer prove that the first
    // fetch ended on time instead of working through all the rules.
    QVERIFY2(titles.size() < series + 1, qPrintable(titles.join(' ')));

    QTest::failOnWarning(QRegularExpression("more than a fetch reads"));
    // Each fetch sets up at least one rule it has not met.
    for (int fetches = 1; titles.size() < series + 1 && fetches <= series; ++fetches)
        titles = shown();
    // Reached in at most 30 further fetches, which holds only if the store keeps what it learnt of
    // a rule from one fetch to the next.
    QCOMPARE(titles.size(), series + 1);
}

void VdirEventStoreTest::thousandsOfExceptionsAreEachLeftOut()
{
    VdirFixture f;
    // What is kept is looked at here, not how long a slow build takes to find it.
    f.store->setRuleTime(-1);
    const QString cal = f.collection("calendar");
    const QDateTime now = f.clock.now();
    // Every other minute for over two weeks on either side of now, and the
    // whole of today on the series' own wall clock.
    QList<QDateTime> excluded;
    QSet<qint64> excludedAt;
    // The offsets run from -24,000 to +23,998 minutes in steps of two, about 16.7 days either way,
    // so the exclusions reach past the fetched fortnight on both sides. Now itself is excluded, at
    // i = 12,000.
    for (int i = 0; i < 24000; ++i) {
        excluded << now.addSecs(60 * (2 * i - 24000));
        // Kept a second time as seconds since the epoch, so that a lookup is quick and does not
        // depend on the time zone an event comes back in.
        excludedAt.insert(excluded.last().toSecsSinceEpoch());
    }
    const QTimeZone berlin("Europe/Berlin");
    // The day has to be taken on Berlin's clock, whose midnight is not that of UTC.
    const QDate excludedDay = now.toTimeZone(berlin).date();
    f.write(cal + "/ticks.ics", HostileCalendars::manyExceptions(utc(2026, 3, 1), excluded, excludedDay));
    // Tells whether a start must be absent, by either kind of exclusion: the single moment or the
    // whole Berlin day.
    auto left = [&](const QDateTime& t) {
        return excludedAt.contains(t.toSecsSinceEpoch()) || t.toTimeZone(berlin).date() == excludedDay;
    };

    const QDateTime from = now.addDays(-7);
    const QDateTime to = now.addDays(7);
    const auto fetch = f.fetchEvents(from, to);
    QVERIFY(fetch.events);
    // What has ended and what is running or to come are checked apart, since a cut may leave a gap
    // between the two.
    QList<QDateTime> over;
    QList<QDateTime> ahead;
    for (const StoredEvent& e : *fetch.events) {
        QVERIFY2(!left(e.start), qPrintable(e.start.toString(Qt::ISODate)));
        // Events last 30 seconds, so one that began up to that long before the window can still
        // reach into it.
        QVERIFY(e.start >= from.addSecs(-30) && e.start < to);
        (e.end > now ? ahead : over) << e.start;
    }
    // Each part starts at its first minute not left out, and from there to
    // its last every minute not left out is there.
    auto firstFrom = [&](QDateTime t) {
        while (left(t))
            t = t.addSecs(60);
        return t;
    };
    // value(0) gives an invalid time for an empty list, so the comparison fails instead of reading
    // past the end. firstFrom steps in whole minutes from the given time, so this works only while
    // the clock stands on a minute of the series.
    QCOMPARE(ahead.value(0), firstFrom(now));
    QCOMPARE(over.value(0), firstFrom(from));
    for (const QList<QDateTime>& part : {over, ahead}) {
        qsizetype i = 0;
        // Walks the minutes from the first start to the last, with i moving on only for those that
        // should be present. A gap or an unexpected start puts part[i] out of step with t.
        for (QDateTime t = part.value(0); !part.isEmpty() && t <= part.last(); t = t.addSecs(60)) {
            if (left(t))
                continue;
            QVERIFY2(i < part.size() && part[i] == t, qPrintable(t.toString(Qt::ISODate)));
            ++i;
        }
        // Every entry has to be used up, so a surplus or repeated start is found too.
        QCOMPARE(i, part.size());
    }
}

void VdirEventStoreTest::completingWritesTheFile()
{
    VdirFixture f;
    const QString list = f.collection("tasks");
    const QString path = list + "/a.ics";
    // The X- property is one the store has no use for. It must survive, because the file may
    // belong to another program as well.
    f.write(path, f.todo("a", "Pay rent", "X-OTHER-APP:kept\r\nDUE;VALUE=DATE:20260310\r\n"));
    // An unusual mode, so that a file rewritten with default permissions would be noticed below.
    setMode(path, 0640);
    f.fetchReminders();
    const QDateTime when = utc(2026, 3, 10, 9);
    // save() gives back the failure, if there was one, so an empty result means that the item was
    // written.
    QVERIFY(!f.save([&](QObject* c, auto done) { f.store->completeReminder(path, when, c, done); }));
    const QByteArray text = f.read(path);
    QVERIFY(text.contains("STATUS:COMPLETED"));
    QVERIFY(text.contains("X-OTHER-APP:kept"));
    QVERIFY(text.contains("COMPLETED:20260310T090000Z"));
    struct stat st {};
    QCOMPARE(::stat(QFile::encodeName(path).constData(), &st), 0);
    // Only the permission bits are compared, as st_mode holds the file's type too.
    QCOMPARE(st.st_mode & 0777, mode_t(0640));
    // No temporary file left behind, and the reminder now counts as done today.
    QCOMPARE(QDir(list).entryList(QDir::Files | QDir::Hidden).size(), 1);
    // The store has to see its own write: the next fetch must move the reminder from open to
    // completed.
    const auto fetch = f.fetchReminders();
    QVERIFY(fetch.open->isEmpty());
    QCOMPARE(fetch.completed->size(), 1);
}

void VdirEventStoreTest::completingARepeatingReminderKeepsTheSeries()
{
    VdirFixture f;
    const QString path = f.collection("tasks") + "/r.ics";
    f.write(path, f.todo("r", "Take out bins", "DUE;VALUE=DATE:20260310\r\nRRULE:FREQ=WEEKLY\r\n"));
    f.fetchReminders();
    QVERIFY(!f.save([&](QObject* c, auto done) { f.store->completeReminder(path, utc(2026, 3, 10, 9), c, done); }));
    const auto fetch = f.fetchReminders();
    // Completing one date of a weekly to-do must not end it. It stays open, due a week later: 10
    // March becomes 17 March.
    QCOMPARE(fetch.open->size(), 1);
    QCOMPARE(fetch.open->first().due->date(), QDate(2026, 3, 17));
}

void VdirEventStoreTest::readOnlyFileIsNotChanged()
{
    VdirFixture f;
    const QString list = f.collection("tasks");
    const QString path = list + "/a.ics";
    const QByteArray original = f.todo("a", "Read only");
    f.write(path, original);
    // The folder stays writable, so replacing the file by a rename would still succeed. The store
    // itself has to respect the file's mode.
    setMode(path, 0444);
    f.fetchReminders();
    const auto failure = f.save([&](QObject* c, auto done) { f.store->completeReminder(path, utc(2026, 3, 10), c, done); });
    QVERIFY(failure);
    QCOMPARE(failure->kind, EventStore::Failure::Kind::Store);
    QCOMPARE(f.read(path), original);

    setMode(path, 0644);
    // Now the other way round: the file may be written, but nothing can be created beside it.
    // Saving must then fail without having damaged the original.
    setMode(list, 0555);
    f.fetchReminders();
    const auto folderFailure =
        f.save([&](QObject* c, auto done) { f.store->completeReminder(path, utc(2026, 3, 10), c, done); });
    // Restored before the checks, since a failing one would leave the test with the folder still
    // locked.
    setMode(list, 0755);
    QVERIFY(folderFailure);
    QCOMPARE(f.read(path), original);
}

void VdirEventStoreTest::fileChangedMeanwhileIsNotOverwritten_data()
{
    QTest::addColumn<QString>("change");
    QTest::newRow("replaced by a rename") << "rename";
    QTest::newRow("edited in place") << "in place";
    QTest::newRow("removed") << "remove";
}

void VdirEventStoreTest::fileChangedMeanwhileIsNotOverwritten()
{
    QFETCH(QString, change);
    VdirFixture f;
    const QString path = f.collection("tasks") + "/a.ics";
    f.write(path, f.todo("a", "First"));
    f.fetchReminders();
    // Another program changes the item after we read it.
    const QByteArray theirs = f.todo("a", "First, then more");
    // A rename puts a different file under the same path, while the edit in place keeps the inode
    // and changes only what the file holds. Both have to be recognised as changes.
    if (change == "rename") {
        f.write(path + ".new", theirs);
        QCOMPARE(::rename(QFile::encodeName(path + ".new").constData(), QFile::encodeName(path).constData()), 0);
    } else if (change == "in place") {
        writeInPlace(path, O_TRUNC, theirs);
    } else {
        QVERIFY(QFile::remove(path));
    }
    const auto failure = f.save([&](QObject* c, auto done) { f.store->completeReminder(path, utc(2026, 3, 10), c, done); });
    QVERIFY(failure);
    // Kind::Other with its own message, where a file without write permission gives Kind::Store.
    QCOMPARE(failure->kind, EventStore::Failure::Kind::Other);
    QCOMPARE(failure->description, VdirEventStore::changedElsewhereMessage);
    // Completing a removed item must not bring its file back.
    if (change == "remove") {
        QVERIFY(!QFile::exists(path));
        return;
    }
    QCOMPARE(f.read(path), theirs);
    // Once read again, it can be completed.
    f.fetchReminders();
    // The refusal is not lasting: after a fetch the store knows the other program's version and
    // completes that one.
    QVERIFY(!f.save([&](QObject* c, auto done) { f.store->completeReminder(path, utc(2026, 3, 10), c, done); }));
    QVERIFY(f.read(path).contains("STATUS:COMPLETED"));
}

void VdirEventStoreTest::addingCreatesANewFile()
{
    VdirFixture f;
    const QString first = f.collection("a-list");
    const QString chosen = f.collection("b-list");
    // The second folder is chosen on purpose, since the first would also be used without any
    // setting.
    f.defaults.setString(VdirEventStore::defaultFolderKey, chosen);
    f.fetchReminders();
    // Semicolon, comma and line break have to be escaped in iCalendar text. The title must come
    // back unchanged, so writing and reading have to agree.
    const QString title = QStringLiteral("Ring Ann; then\nbook, \"the\" table");
    QVERIFY(!f.save([&](QObject* c, auto done) { f.store->addReminder(title, QDate(2026, 3, 11), c, done); }));
    QCOMPARE(QDir(first).entryList(QDir::Files).size(), 0);
    // Hidden files are listed too, so a temporary file left behind would raise the count above
    // one.
    const QStringList files = QDir(chosen).entryList(QDir::Files | QDir::Hidden);
    QCOMPARE(files.size(), 1);
    const auto fetch = f.fetchReminders();
    QCOMPARE(fetch.open->size(), 1);
    QCOMPARE(fetch.open->first().title, title);
    QCOMPARE(fetch.open->first().due->date(), QDate(2026, 3, 11));
    // Without the four characters of .ics, the file's name is the UID of the item inside.
    QVERIFY(f.read(chosen + "/" + files.first()).contains("UID:" + files.first().chopped(4).toUtf8()));

    // Without the setting, the first collection found takes new items.
    f.defaults.remove(VdirEventStore::defaultFolderKey);
    QVERIFY(!f.save([&](QObject* c, auto done) { f.store->addReminder("Second", std::nullopt, c, done); }));
    QCOMPARE(QDir(first).entryList(QDir::Files).size(), 1);
}

void VdirEventStoreTest::addingNeedsAFolder()
{
    VdirFixture f;
    f.defaults.setArray(VdirEventStore::foldersKey, QJsonArray{f.root.filePath("missing")});
    f.fetchReminders();
    const auto failure = f.save([&](QObject* c, auto done) { f.store->addReminder("Milk", std::nullopt, c, done); });
    QVERIFY(failure);
    // A kind of its own sets having nowhere to put the item apart from a failed write.
    QCOMPARE(failure->kind, EventStore::Failure::Kind::NoDefaultList);
}

void VdirEventStoreTest::chosenFolderIsRemembered()
{
    VdirFixture f;
    // With no folders set, the store has to ask the chooser for one.
    f.defaults.remove(VdirEventStore::foldersKey);
    // Empty until the callback runs, so a callback that never comes is not mistaken for a refusal.
    // Here it has to run before requestAccess returns, since no event loop turns in between.
    std::optional<bool> granted;
    QObject context;
    f.store->requestAccess(&context, [&](bool g, std::optional<QString>) { granted = g; });
    QCOMPARE(granted, std::optional<bool>(false));
    QCOMPARE(f.chooser.folderRequests, 1);
    // A choice that was not made must leave no setting behind, or the next request would have
    // nothing to ask.
    QVERIFY(!f.defaults.contains(VdirEventStore::foldersKey));
    const QString chosen = f.collection("mine");
    f.chooser.nextChoice = chosen;
    f.store->requestAccess(&context, [&](bool g, std::optional<QString>) { granted = g; });
    QCOMPARE(granted, std::optional<bool>(true));
    // The chosen folder is used at once, without creating the store anew.
    QCOMPARE(f.store->roots(), QStringList{chosen});
    QCOMPARE(f.fetchReminders().access, EventStore::Access::Full);
}

void VdirEventStoreTest::changesAreDebounced()
{
    VdirFixture f;
    const QString list = f.collection("tasks");
    f.fetchReminders();
    // Lets the rest owed to the first reading pass, so that only the debounce is left to measure.
    // aCostlyReadingRestsBeforeTheNextChange leaves this out on purpose.
    f.rest();
    QSignalSpy changed(f.store.get(), &EventStore::changed);
    f.write(list + "/new.ics", f.todo("n", "New"));
    // The file notification comes in real time and starts a timer on the fixture's clock.
    // Advancing before that timer exists would have no effect on it.
    QTRY_VERIFY_WITH_TIMEOUT(f.clock.activeTimerCount() > 0, 60000);
    // One millisecond short of the debounce nothing may be told; the next millisecond has to bring
    // exactly one signal.
    f.clock.advance(VdirEventStore::changeDebounceMs - 1);
    QCOMPARE(changed.size(), 0);
    f.clock.advance(1);
    QCOMPARE(changed.size(), 1);
}

void VdirEventStoreTest::aCostlyReadingRestsBeforeTheNextChange()
{
    VdirFixture f;
    const QString path = f.collection("events") + "/big.ics";
    const QDateTime now = f.clock.now();
    f.write(path, HostileCalendars::minutelySeries(now));
    f.fetchEvents(now, now.addDays(14));
    // Rewritten without pause: told again only once twenty times the time
    // the last readings took has passed.
    const qint64 rest = VdirEventStore::restPerReading * qint64(f.store->readingMs());
    // If the reading were too quick, the debounce would be the longer of the two waits and the
    // steps below would not measure the rest.
    QVERIFY2(rest > VdirEventStore::changeDebounceMs, "reading a full file took no time");
    QSignalSpy changed(f.store.get(), &EventStore::changed);
    f.write(path, HostileCalendars::minutelySeries(now.addSecs(60)));
    QTRY_VERIFY_WITH_TIMEOUT(f.clock.activeTimerCount() > 0, 60000);
    // The clock has not moved since the reading, so the whole rest is still to pass. With a
    // reading of 100 ms and the factor of 20 that would be 2000 ms.
    f.clock.advance(rest - 1);
    QCOMPARE(changed.size(), 0);
    f.clock.advance(1);
    QCOMPARE(changed.size(), 1);
    // A reading quick again rests no longer than the debounce.
    f.write(path, f.event("e", "Small", "DTSTART:20260310T090000Z\r\nDURATION:PT1H\r\n"));
    f.fetchEvents(now, now.addDays(14));
    f.rest();
    // The small file's own change may have been told already, so the last step counts from here.
    const qsizetype told = changed.size();
    f.write(path, f.event("e", "Small again", "DTSTART:20260310T090000Z\r\nDURATION:PT1H\r\n"));
    QTRY_VERIFY_WITH_TIMEOUT(f.clock.activeTimerCount() > 0, 60000);
    f.clock.advance(VdirEventStore::changeDebounceMs);
    // The small reading replaces the costly one in the reckoning, so the debounce alone is enough
    // again.
    QCOMPARE(changed.size(), told + 1);
}

void VdirEventStoreTest::aChangeWaitsForTheReadingsUnderWay()
{
    VdirFixture f;
    const QString path = f.collection("events") + "/big.ics";
    const QDateTime now = f.clock.now();
    f.write(path, HostileCalendars::minutelySeries(now));
    f.fetchEvents(now, now.addDays(14));
    // The cost of the first reading is settled here; what delays the signal below is the three new
    // readings.
    f.rest();
    QSignalSpy changed(f.store.get(), &EventStore::changed);
    f.write(path, HostileCalendars::minutelySeries(now.addSecs(60)));
    QTRY_VERIFY_WITH_TIMEOUT(f.clock.activeTimerCount() > 0, 60000);
    // Readings asked for before the debounce ends, their answers not yet
    // taken in: however far they got, their time is not known.
    int answered = 0;
    // Ties the callbacks to this test, and is declared after the counter they write to, so it is
    // destroyed first.
    QObject context;
    for (int n = 0; n < 3; ++n)
        f.store->fetchEvents(now, now.addDays(14), &context, [&](EventStore::EventFetch) { ++answered; });
    // The debounce ends with the three answers still outstanding. The signal has to be held back,
    // or listeners would ask for yet another reading on top of those.
    f.clock.advance(VdirEventStore::changeDebounceMs);
    QCOMPARE(changed.size(), 0);
    QTRY_COMPARE_WITH_TIMEOUT(answered, 3, 60000);
    // The answers alone do not release the change: the time they took is known only now, and its
    // rest has to pass first. After that one signal covers everything.
    QCOMPARE(changed.size(), 0);
    f.rest();
    QCOMPARE(changed.size(), 1);
}

void VdirEventStoreTest::inPlaceEditsAreNoticed_data()
{
    // Each row gives the file's first content, the extra open flags, the bytes written and the
    // titles expected before and after.
    QTest::addColumn<QByteArray>("before");
    QTest::addColumn<int>("flags");
    QTest::addColumn<QByteArray>("written");
    QTest::addColumn<QStringList>("titlesBefore");
    QTest::addColumn<QStringList>("titlesAfter");
    QTest::newRow("written over, as nano and vim save")
        << VdirFixture::todo("a", "Old title") << int(O_TRUNC) << VdirFixture::todo("a", "New title")
        << QStringList{"Old title@tasks"} << QStringList{"New title@tasks"};
    QTest::newRow("an empty file filled by appending")
        << QByteArray() << int(O_APPEND) << VdirFixture::todo("a", "Arrived") << QStringList{}
        << QStringList{"Arrived@tasks"};
}

void VdirEventStoreTest::inPlaceEditsAreNoticed()
{
    QFETCH(QByteArray, before);
    QFETCH(int, flags);
    QFETCH(QByteArray, written);
    QFETCH(QStringList, titlesBefore);
    QFETCH(QStringList, titlesAfter);
    VdirFixture f;
    const QString path = f.collection("tasks") + "/a.ics";
    f.write(path, before);
    // An empty file gives no to-dos, whether the fetch returns an empty list or none at all;
    // value_or treats both alike.
    QCOMPARE(titles(f.fetchReminders().open.value_or(QList<StoredReminder>())), titlesBefore);
    f.rest();
    QSignalSpy changed(f.store.get(), &EventStore::changed);
    // Nothing is created, renamed or removed in the folder by this, so the store has to notice the
    // change in the file itself.
    writeInPlace(path, flags, written);
    QTRY_VERIFY_WITH_TIMEOUT(f.clock.activeTimerCount() > 0, 60000);
    f.clock.advance(VdirEventStore::changeDebounceMs);
    // Truncating and writing may be reported separately; the debounce has to merge them into one
    // signal.
    QCOMPARE(changed.size(), 1);
    QCOMPARE(titles(f.fetchReminders().open.value_or(QList<StoredReminder>())), titlesAfter);
}

void VdirEventStoreTest::eachFolderIsWatchedOnce()
{
    VdirFixture f;
    const QString work = f.collection("work");
    const QString home = f.collection("home");
    f.fetchReminders();
    // Sorted because the order of watching does not matter. The comparison is with the whole list,
    // so a folder watched twice would show as an extra entry.
    QStringList watched = f.store->watchedFolders();
    watched.sort();
    // The root is watched as well as its collections, which is how a new collection can be
    // noticed.
    QCOMPARE(watched, (QStringList{f.root.path(), home, work}));
    // A folder that goes is no longer watched; one that comes is.
    QVERIFY(QDir(work).removeRecursively());
    const QString later = f.collection("later");
    // The set of watched folders is brought up to date by a fetch, so it is compared only after
    // one.
    f.fetchReminders();
    watched = f.store->watchedFolders();
    watched.sort();
    QCOMPARE(watched, (QStringList{f.root.path(), home, later}));
}

QTEST_GUILESS_MAIN(VdirEventStoreTest)
#include "VdirEventStoreTest.moc"
