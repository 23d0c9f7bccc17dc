#include "VdirFixture.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QStandardPaths>

// Folders written by the usual command-line tools are read by the store, and
// what the store writes is read back by them.
namespace {

QDateTime utc(int y, int mo, int d, int h = 0)
{
    return QDateTime(QDate(y, mo, d), QTime(h, 0), Qt::UTC);
}

struct Tools : VdirFixture {
    QTemporaryDir home;
    // The VdirFixture base is constructed before these initialisers run, so the root folder exists
    // when collection makes the two below it. They must also precede the constructor body, which
    // writes the path of family into khal's configuration.
    QString tasks = collection("tasks");
    QString family = collection("family", "Family");

    Tools()
    {
        QDir().mkpath(home.filePath("config/todoman"));
        QDir().mkpath(home.filePath("config/khal"));
        write(home.filePath("config/todoman/config.py"),
              QStringLiteral("path = \"%1/*\"\ndate_format = \"%Y-%m-%d\"\ntime_format = \"%H:%M\"\n"
                             "default_list = \"tasks\"\ndefault_due = 0\n")
                  .arg(root.path())
                  .toUtf8());
        // khal is told of the family folder alone. QString::arg replaces the %1 and leaves codes
        // such as %H and %Y alone, because a letter follows their percent sign.
        write(home.filePath("config/khal/config"),
              QStringLiteral("[calendars]\n[[family]]\npath = %1\n[locale]\ntimeformat = %H:%M\n"
                             "dateformat = %Y-%m-%d\nlongdateformat = %Y-%m-%d\ndatetimeformat = %Y-%m-%d %H:%M\n"
                             "longdatetimeformat = %Y-%m-%d %H:%M\ndefault_timezone = Europe/Berlin\n"
                             "local_timezone = Europe/Berlin\n")
                  .arg(family)
                  .toUtf8());
    }

    // The tool's standard output; nothing when it did not succeed.
    std::optional<QByteArray> run(const QString& program, const QStringList& arguments)
    {
        const QString path = QStandardPaths::findExecutable(program);
        if (path.isEmpty())
            return std::nullopt;
        QProcess process;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // Home and the XDG folders all point into the scratch home, so the programs neither read
        // nor change the settings, data and caches of whoever runs the tests.
        env.insert("HOME", home.path());
        env.insert("XDG_CONFIG_HOME", home.filePath("config"));
        env.insert("XDG_DATA_HOME", home.filePath("data"));
        env.insert("XDG_CACHE_HOME", home.filePath("cache"));
        // The same zone as in khal's configuration, so that 09:00 on a command line means 09:00 in
        // Berlin whatever the machine's zone.
        env.insert("TZ", "Europe/Berlin");
        // Keeps messages untranslated and text in UTF-8, which a title holding a character outside
        // ASCII needs.
        env.insert("LC_ALL", "C.UTF-8");
        process.setProcessEnvironment(env);
        process.start(path, arguments);
        // False also when the program could not be started. A process still running after two
        // minutes is killed when the QProcess goes out of scope.
        const bool finished = process.waitForFinished(120000);
        const QByteArray errors = process.readAllStandardError();
        if (!finished || process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
            qWarning().noquote() << program << arguments << "failed:" << errors;
            return std::nullopt;
        }
        return process.readAllStandardOutput();
    }

    QJsonArray todomanList(const QStringList& extra = {})
    {
        return QJsonDocument::fromJson(run("todoman", QStringList{"--porcelain", "list"} + extra).value_or("[]")).array();
    }
};

// Cuts a content line at its first parameter or value: "DTSTAMP;VALUE=DATE-TIME:20260310T090000Z"
// gives "DTSTAMP". A line with neither mark, such as the continuation of a folded one, may come
// back whole.
QByteArray nameOf(const QByteArray& line)
{
    qsizetype end = 0;
    while (end < line.size() && line[end] != ';' && line[end] != ':')
        ++end;
    return line.left(end);
}

// The lines that differ between two texts, by property name: "changed" where
// a line took another's place, "added" or "removed" otherwise.
QStringList differences(const QByteArray& before, const QByteArray& after)
{
    // Splitting at the line feed leaves the carriage return on each line, so a changed line ending
    // counts as a difference too.
    const QList<QByteArray> b = before.split('\n');
    const QList<QByteArray> a = after.split('\n');
    QStringList out;
    qsizetype i = 0;
    qsizetype j = 0;
    // Walks both texts side by side. Take STATUS:NEEDS-ACTION, END:VTODO before and
    // STATUS:COMPLETED, COMPLETED:x, END:VTODO after: the first pair shares a name, giving "STATUS
    // changed"; COMPLETED:x occurs nowhere in the rest of the old text, giving "COMPLETED added";
    // the END lines then match and both indices reach the end.
    while (i < b.size() || j < a.size()) {
        if (i < b.size() && j < a.size() && b[i] == a[j]) {
            ++i;
            ++j;
        } else if (i < b.size() && j < a.size() && nameOf(b[i]) == nameOf(a[j])) {
            out << QString::fromUtf8(nameOf(b[i++]) + " changed");
            ++j;
        } else if (j < a.size() && (i >= b.size() || !b.mid(i).contains(a[j]))) {
            out << QString::fromUtf8(nameOf(a[j++]) + " added");
        } else {
            // The index i is in range here: either the new text has run out and the old one has
            // not, or the new line still lies ahead in the old text.
            out << QString::fromUtf8(nameOf(b[i++]) + " removed");
        }
    }
    return out;
}

// A macro because QSKIP returns from the function it stands in, which must be the test itself. The
// name has to be a string literal, as it is joined to the message at compile time.
#define REQUIRE_TOOL(name)                                                                                            \
    if (QStandardPaths::findExecutable(name).isEmpty())                                                               \
        QSKIP(name " is not installed (scripts/setup-deps installs it)");

} // namespace

class VdirInteropTest : public QObject {
    Q_OBJECT
private slots:
    void todomanTasksAreRead();
    void ourRemindersAreReadByTodoman();
    void khalEventsAreRead();
    void khalStillReadsAFolderWeAddedTo();
    void completingChangesOnlyTheTodosLines();
};

void VdirInteropTest::todomanTasksAreRead()
{
    REQUIRE_TOOL("todoman");
    Tools t;
    QVERIFY(t.run("todoman", {"new", "-l", "tasks", "--due", "2026-03-12", "Buy milk"}).has_value());
    QVERIFY(t.run("todoman", {"new", "-l", "family", "Call grandma"}).has_value());
    auto fetch = t.fetchReminders();
    QVERIFY(fetch.open);
    QCOMPARE(fetch.open->size(), 2);
    QStringList seen;
    // The list name is the displayname where the folder has one, hence "Family" but "tasks".
    // Sorting afterwards keeps the check independent of the order in which the store lists the
    // folders.
    for (const StoredReminder& r : *fetch.open)
        seen << r.title + "@" + r.listName + (r.due ? " " + r.due->toString(Qt::ISODate) : QString());
    seen.sort();
    QCOMPARE(seen, (QStringList{"Buy milk@tasks " + QDate(2026, 3, 12).startOfDay().toString(Qt::ISODate),
                                "Call grandma@Family"}));

    // Completed there: gone from our open list, among the completed ones.
    QVERIFY(t.run("todoman", {"done", "1"}).has_value());
    fetch = t.fetchReminders(utc(2000, 1, 1), utc(2100, 1, 1));
    QCOMPARE(fetch.open->size(), 1);
    QCOMPARE(fetch.completed->size(), 1);
}

void VdirInteropTest::ourRemindersAreReadByTodoman()
{
    REQUIRE_TOOL("todoman");
    Tools t;
    t.defaults.setString(VdirEventStore::defaultFolderKey, t.tasks);
    t.fetchReminders();
    // Commas and semicolons have to be escaped in an iCalendar text value, and the check mark
    // takes several bytes in UTF-8; the title must survive all of this.
    const QString title = QStringLiteral("Pay rent, \"urgent\"; then call Ann ✓");
    QVERIFY(!t.save([&](QObject* c, auto done) { t.store->addReminder(title, QDate(2026, 3, 12), c, done); }));
    QJsonArray listed = t.todomanList();
    QCOMPARE(listed.size(), 1);
    QCOMPARE(listed[0].toObject()["summary"].toString(), title);
    QCOMPARE(listed[0].toObject()["list"].toString(), QStringLiteral("tasks"));
    QCOMPARE(QDateTime::fromSecsSinceEpoch(listed[0].toObject()["due"].toInteger()).date(), QDate(2026, 3, 12));

    const auto fetch = t.fetchReminders();
    QCOMPARE(fetch.open->size(), 1);
    QVERIFY(!t.save([&](QObject* c, auto done) {
        t.store->completeReminder(fetch.open->first().id, utc(2026, 3, 10, 9), c, done);
    }));
    QCOMPARE(t.todomanList().size(), 0);
    listed = t.todomanList({"--status", "ANY"});
    QCOMPARE(listed.size(), 1);
    QVERIFY(listed[0].toObject()["completed"].toBool());
    QCOMPARE(listed[0].toObject()["percent"].toInt(), 100);
    // The time handed to completeReminder, 9:00 UTC, and not the clock's 8:00, must be what the
    // file records.
    QCOMPARE(listed[0].toObject()["completed_at"].toInteger(), utc(2026, 3, 10, 9).toSecsSinceEpoch());
}

void VdirInteropTest::khalEventsAreRead()
{
    REQUIRE_TOOL("khal");
    Tools t;
    QVERIFY(t.run("khal", {"new", "-a", "family", "2026-03-16", "09:00", "10:00", "Standup", "-r", "weekly"}));
    // Without times khal makes an all-day event, which the store should report as starting at
    // midnight in the reader's zone.
    QVERIFY(t.run("khal", {"new", "-a", "family", "2026-03-17", "Holiday"}).has_value());
    // The range ends before 31 March and so holds three Mondays, the 16th, 23rd and 30th, the last
    // of them after Berlin has changed its clocks.
    const auto fetch = t.fetchEvents(utc(2026, 3, 16), utc(2026, 3, 31));
    QVERIFY(fetch.events);
    QStringList seen;
    for (const StoredEvent& e : *fetch.events)
        seen << e.title + (e.allDay ? " all day " : " ") + e.start.toUTC().toString(Qt::ISODate) + " " + e.calendarName;
    seen.sort();
    // 9:00 in Berlin: 8:00 UTC, then 7:00 UTC once summer time begins.
    QCOMPARE(seen, (QStringList{"Holiday all day " + QDate(2026, 3, 17).startOfDay().toUTC().toString(Qt::ISODate)
                                    + " Family",
                                "Standup 2026-03-16T08:00:00Z Family", "Standup 2026-03-23T08:00:00Z Family",
                                "Standup 2026-03-30T07:00:00Z Family"}));
}

void VdirInteropTest::khalStillReadsAFolderWeAddedTo()
{
    REQUIRE_TOOL("khal");
    Tools t;
    QVERIFY(t.run("khal", {"new", "-a", "family", "2026-03-16", "09:00", "10:00", "Standup"}).has_value());
    // Makes the folder khal reads the default one, so the reminder is written among khal's own
    // events.
    t.defaults.setString(VdirEventStore::defaultFolderKey, t.family);
    t.fetchReminders();
    QVERIFY(!t.save([&](QObject* c, auto done) { t.store->addReminder("Buy flowers", std::nullopt, c, done); }));
    const QByteArray listed = t.run("khal", {"list", "2026-03-16", "2026-03-17"}).value_or("");
    QVERIFY2(listed.contains("Standup"), listed.constData());
}

// Completes one task in a file of its own and a copy of it inside a khal calendar, then compares
// each file line by line with its earlier state. The event and the time zone beside the copy must
// come through unchanged.
void VdirInteropTest::completingChangesOnlyTheTodosLines()
{
    REQUIRE_TOOL("todoman");
    REQUIRE_TOOL("khal");
    Tools t;
    // A task as todoman writes it (folded title, typed stamps, a sequence),
    // and the same task inside a calendar file khal wrote.
    const QString title = "Renew the passport before the trip, and book the appointment online first thing";
    // With "SUMMARY:" in front, the 79 characters of the title pass the 75 octets at which
    // iCalendar lines are folded.
    QVERIFY(t.run("todoman", {"new", "-l", "tasks", "--due", "2026-03-12", title}).has_value());
    QVERIFY(t.run("todoman", {"edit", "1", "--priority", "high"}).has_value());
    QVERIFY(t.run("khal", {"new", "-a", "family", "2026-03-16", "09:00", "10:00", "Standup", "-r", "weekly"}));
    const QStringList taskFiles = QDir(t.tasks).entryList({"*.ics"}, QDir::Files);
    const QStringList eventFiles = QDir(t.family).entryList({"*.ics"}, QDir::Files);
    QCOMPARE(taskFiles.size(), 1);
    QCOMPARE(eventFiles.size(), 1);
    const QString task = t.tasks + "/" + taskFiles.first();
    const QString mixed = t.family + "/" + eventFiles.first();
    const QByteArray written = t.read(task);
    QVERIFY2(written.contains("SEQUENCE:") && written.contains("\r\n ") && written.contains("DTSTAMP;VALUE=DATE-TIME:"),
             written.constData());
    // Both properties must be missing now to be reported as added later. The line feed before
    // COMPLETED keeps a value such as STATUS:COMPLETED from matching.
    QVERIFY(!written.contains("PERCENT-COMPLETE") && !written.contains("\nCOMPLETED"));
    QByteArray todo = written.mid(written.indexOf("BEGIN:VTODO"));
    // The 11 is the length of "END:VTODO" plus CRLF, so the cut keeps the whole last line. The
    // changed UID makes the copy a task of its own beside the original.
    todo = todo.left(todo.indexOf("END:VTODO\r\n") + 11).replace("UID:", "UID:copy-");
    QByteArray calendar = t.read(mixed);
    QVERIFY(calendar.contains("BEGIN:VTIMEZONE"));
    // The last END:VCALENDAR closes the file, so inserting there puts the task inside the
    // calendar, after the event.
    t.write(mixed, calendar.insert(calendar.lastIndexOf("END:VCALENDAR"), todo));

    const QByteArray before[] = {t.read(task), t.read(mixed)};
    const auto fetch = t.fetchReminders();
    QCOMPARE(fetch.open->size(), 2);
    for (const StoredReminder& r : *fetch.open)
        QVERIFY(!t.save([&](QObject* c, auto done) { t.store->completeReminder(r.id, utc(2026, 3, 10, 9), c, done); }));
    // In the order of the lines in the file, as differences meets them. One list serves both
    // files, so any change to the event or the VTIMEZONE in the mixed one would show as an extra
    // entry.
    const QStringList expected{"DTSTAMP changed", "LAST-MODIFIED changed", "SEQUENCE changed", "STATUS changed",
                               "COMPLETED added", "PERCENT-COMPLETE added"};
    const QByteArray after[] = {t.read(task), t.read(mixed)};
    for (int i = 0; i < 2; ++i) {
        QCOMPARE(differences(before[i], after[i]), expected);
        QVERIFY(after[i].contains("DTSTAMP;VALUE=DATE-TIME:20260310T090000Z\r\n"));
        QVERIFY(after[i].contains("LAST-MODIFIED;VALUE=DATE-TIME:20260310T090000Z\r\n"));
        QVERIFY(after[i].contains("COMPLETED:20260310T090000Z\r\nPERCENT-COMPLETE:100\r\nEND:VTODO"));
    }
    // The 9 skips "SEQUENCE:" and the split drops the line ending: from "SEQUENCE:1" the 1 is
    // taken, and "SEQUENCE:2" is expected afterwards.
    const QByteArray sequence = before[0].mid(before[0].indexOf("SEQUENCE:") + 9).split('\r').first();
    QVERIFY(after[0].contains("SEQUENCE:" + QByteArray::number(sequence.toInt() + 1) + "\r\n"));

    // Both tools still read what they wrote.
    const QJsonArray listed = t.todomanList({"--status", "ANY"});
    // The original and its copy, which share a title and differ in their UID.
    QCOMPARE(listed.size(), 2);
    for (const QJsonValue& item : listed) {
        QCOMPARE(item.toObject()["summary"].toString(), title);
        QVERIFY(item.toObject()["completed"].toBool());
    }
    // The weekly event falls on 16 and 23 March within this range; the next, on the 30th, lies
    // beyond it.
    const QByteArray events = t.run("khal", {"list", "2026-03-16", "2026-03-24"}).value_or("");
    QCOMPARE(events.count("Standup"), 2);
}

QTEST_GUILESS_MAIN(VdirInteropTest)
#include "VdirInteropTest.moc"
