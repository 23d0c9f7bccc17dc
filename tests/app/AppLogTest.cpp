/*
 * Checks the application log from a written message to the day file, the echo and the entries read
 * back. A typical case sets a ManualClock, builds an AppLog on a fresh temporary folder, writes
 * through log.lifecycle or log.feedback, and compares the outcome with literal text. Because the
 * clock is moved by hand, midnight, the seven-day limit and the one-day window are hit exactly
 * rather than by waiting. The last cases leave that pattern: several threads writing at once, and
 * places where no day file can be written.
 */
#include "AppLog.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>
#include <thread>
#include <vector>

namespace {
// Splitting "a\nb\n" gives "a", "b" and an empty piece after the final line break, which is
// dropped so that the size equals the number of lines. A last line without a line break is still
// counted. A file that cannot be opened gives the same empty list as an empty file.
QList<QByteArray> lines(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    QList<QByteArray> result = f.readAll().split('\n');
    if (!result.isEmpty() && result.last().isEmpty())
        result.removeLast();
    return result;
}

// Appends, so it can add raw text behind entries the log has already written, and creates the file
// if needed. With the default content it writes zero bytes, which still counts as success. The
// folder must exist beforehand.
bool touch(const QString& path, const QByteArray& content = {})
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly | QIODevice::Append) && f.write(content) == content.size();
}
} // namespace

// Qt Test runs the private slots as cases, except init() and the slots ending in _data, which
// supply rows to the case of the same name.
class AppLogTest : public QObject {
    Q_OBJECT
private slots:
    void init();
    void writesOneJsonLinePerMessage();
    void echoesToStandardError_data();
    void echoesToStandardError();
    void subsystem_data();
    void subsystem();
    void feedbackRejectionNamesTheStatus();
    void oneFilePerDay();
    void removesFilesOlderThanSevenDays();
    void readsBackOwnEntriesOfTheLastDay();
    void linesStayWholeAcrossThreads();
    void unwritableFolderIsReportedNotFatal();
    void fifoInPlaceOfTheDayFileNeitherBlocksNorTakesLines();

private:
    // Owns the folder on disk: replacing or destroying this object deletes the folder with all its
    // log files.
    std::unique_ptr<QTemporaryDir> m_root;
    std::unique_ptr<FixedAppPaths> m_paths;
    // Echoed lines in the order they arrived. There is no lock around it, so a log written to from
    // several threads must not use capture().
    QList<QByteArray> m_echoed;
    AppLog::Echo capture()
    {
        return [this](const QByteArray& line) { m_echoed << line; };
    }
};

// Qt Test calls this before each case and each data row, so no row sees files or echoes of
// another. Assigning m_root removes the previous folder.
void AppLogTest::init()
{
    m_root = std::make_unique<QTemporaryDir>();
    m_paths = std::make_unique<FixedAppPaths>(m_root->path());
    m_echoed.clear();
}

void AppLogTest::writesOneJsonLinePerMessage()
{
    // The 120 milliseconds are there to show that the time in the file keeps its fraction.
    ManualClock clock(QDateTime(QDate(2026, 3, 14), QTime(9, 26, 53, 120), Qt::UTC));
    AppLog log(*m_paths, clock, AppLog::fallbackSubsystem, capture());
    log.lifecycle.fault(AppLogMessage::previousSessionCrashed);
    log.feedback.error(QStringLiteral("line one\nline two"));

    const QString file = m_paths->logDir() + "/2026-03-14.jsonl";
    QCOMPARE(log.dayFilePath(QDate(2026, 3, 14)), file);
    const auto written = lines(file);
    QCOMPARE(written.size(), 2);

    const QJsonObject first = QJsonDocument::fromJson(written[0]).object();
    QCOMPARE(first.value("time").toString(), QStringLiteral("2026-03-14T09:26:53.120Z"));
    QCOMPARE(first.value("subsystem").toString(), QStringLiteral("app.zorvane.mac"));
    QCOMPARE(first.value("category").toString(), QStringLiteral("lifecycle"));
    QCOMPARE(first.value("level").toString(), QStringLiteral("fault"));
    QCOMPARE(first.value("message").toString(), QStringLiteral("Previous session ended unexpectedly; effects disabled"));
    QCOMPARE(first.value("pid").toInteger(), QCoreApplication::applicationPid());
    QCOMPARE(first.value("session").toString(), log.session());

    // A message with a line break still takes one line.
    const auto second = LogEntry::fromJson(QJsonDocument::fromJson(written[1]).object());
    // Reading the line back through LogEntry checks the other direction too: the break is escaped
    // in the JSON text and is a real line break again in the message.
    QVERIFY(second);
    QCOMPARE(second->message, QStringLiteral("line one\nline two"));
    QCOMPARE(second->level, LogLevel::Error);
    QCOMPARE(second->category, QStringLiteral("feedback"));

    // Only the user may read the log.
    struct stat st;
    QCOMPARE(::stat(QFile::encodeName(file).constData(), &st), 0);
    // The mask drops the file type bits of st_mode and leaves the permission bits to compare.
    QCOMPARE(st.st_mode & 0777, 0600u);
    QCOMPARE(::stat(QFile::encodeName(m_paths->logDir()).constData(), &st), 0);
    QCOMPARE(st.st_mode & 0777, 0700u);
}

void AppLogTest::echoesToStandardError_data()
{
    QTest::addColumn<int>("level");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QByteArray>("expected");
    QTest::newRow("default level") << int(LogLevel::Default) << AppLogMessage::applicationLaunched
                                   << QByteArray("2026-01-01T12:00:00Z app.zorvane.mac[lifecycle] default: Application launched\n");
    QTest::newRow("fault") << int(LogLevel::Fault) << AppLogMessage::previousSessionCrashed
                           << QByteArray("2026-01-01T12:00:00Z app.zorvane.mac[lifecycle] fault: Previous session ended unexpectedly; effects disabled\n");
    // The escape byte and the line break each turn into one space, while the harmless rest "[2J"
    // stays readable. One message therefore remains one line on the terminal.
    QTest::newRow("control characters cannot reach the terminal") << int(LogLevel::Error) << QStringLiteral("a\x1b[2Jb\nc")
                                                                 << QByteArray("2026-01-01T12:00:00Z app.zorvane.mac[lifecycle] error: a [2Jb c\n");
}

void AppLogTest::echoesToStandardError()
{
    QFETCH(int, level);
    QFETCH(QString, message);
    QFETCH(QByteArray, expected);
    // The rows expect 2026-01-01T12:00:00Z, so they depend on the time at which a default
    // ManualClock starts.
    ManualClock clock;
    AppLog log(*m_paths, clock, AppLog::fallbackSubsystem, capture());
    log.lifecycle.log(LogLevel(level), message);
    // Comparing the whole list also proves that one message is echoed exactly once.
    QCOMPARE(m_echoed, QList<QByteArray>{expected});
}

void AppLogTest::subsystem_data()
{
    QTest::addColumn<QVariant>("identifier");
    QTest::addColumn<QString>("expected");
    QTest::newRow("no identifier") << QVariant() << "app.zorvane.mac";
    // Unlike QVariant(), a QVariant holding an empty QString is valid, so this row really sets the
    // key and tests an empty value instead of a missing one.
    QTest::newRow("empty identifier") << QVariant(QString()) << "app.zorvane.mac";
    // A QVariant of 42 could be converted to the string "42"; the fallback shows that the type is
    // checked and no conversion is accepted.
    QTest::newRow("not a string") << QVariant(42) << "app.zorvane.mac";
    QTest::newRow("identifier") << QVariant(QStringLiteral("org.example.zorvane")) << "org.example.zorvane";
}

void AppLogTest::subsystem()
{
    QFETCH(QVariant, identifier);
    QFETCH(QString, expected);
    MemoryBundleInfo info;
    if (identifier.isValid())
        info.set(BundleInfo::identifierKey, identifier);
    QCOMPARE(AppLog::subsystemFor(info), expected);
    QCOMPARE(AppLog::subsystemFor(BuildBundleInfo()), QStringLiteral("app.zorvane.mac"));
}

void AppLogTest::feedbackRejectionNamesTheStatus()
{
    QCOMPARE(AppLogMessage::feedbackRejected(503), QStringLiteral("Feedback rejected with HTTP 503"));
    QCOMPARE(AppLogMessage::feedbackRejected(-1), QStringLiteral("Feedback rejected with HTTP -1"));
}

void AppLogTest::oneFilePerDay()
{
    // One second before midnight UTC on the last day of a month. Advancing by 1000 milliseconds
    // gives 2026-02-01 00:00:00, so the second message belongs to a new day and a new month.
    ManualClock clock(QDateTime(QDate(2026, 1, 31), QTime(23, 59, 59), Qt::UTC));
    AppLog log(*m_paths, clock, AppLog::fallbackSubsystem, capture());
    log.lifecycle.notice(AppLogMessage::applicationLaunched);
    clock.advance(1000);
    log.lifecycle.notice(AppLogMessage::applicationTerminating);

    QCOMPARE(lines(log.dayFilePath(QDate(2026, 1, 31))).size(), 1);
    const auto next = lines(log.dayFilePath(QDate(2026, 2, 1)));
    QCOMPARE(next.size(), 1);
    QVERIFY(next[0].contains("Application terminating normally"));
}

void AppLogTest::removesFilesOlderThanSevenDays()
{
    const QDate today(2026, 5, 20);
    const QString dir = m_paths->logDir();
    QVERIFY(QDir().mkpath(dir));
    // Creates eleven day files, 2026-05-20 back to 2026-05-10, before the log exists.
    for (int back = 0; back <= 10; ++back)
        QVERIFY(touch(dir + "/" + today.addDays(-back).toString(Qt::ISODate) + ".jsonl", "{}\n"));
    // Not ours by name: never touched.
    QVERIFY(touch(dir + "/notes.txt"));
    // Has the shape of a day file, but month 13 and day 45 make no date. The next name holds a
    // date 19 days back and is kept because of its suffix alone.
    QVERIFY(touch(dir + "/2026-13-45.jsonl"));
    QVERIFY(touch(dir + "/2026-05-01.jsonl.bak"));

    ManualClock clock(QDateTime(today, QTime(12, 0), Qt::UTC));
    // Nothing is written before the checks below, so the clean-up they see happened without any
    // message being logged.
    AppLog log(*m_paths, clock, AppLog::fallbackSubsystem, capture());
    auto present = [&](int back) { return QFile::exists(log.dayFilePath(today.addDays(-back))); };
    // A day's file goes once that whole day lies more than seven days back.
    for (int back = 0; back <= 7; ++back)
        QVERIFY2(present(back), qPrintable(QString::number(back)));
    for (int back = 8; back <= 10; ++back)
        QVERIFY2(!present(back), qPrintable(QString::number(back)));
    QVERIFY(QFile::exists(dir + "/notes.txt"));
    QVERIFY(QFile::exists(dir + "/2026-13-45.jsonl"));
    QVERIFY(QFile::exists(dir + "/2026-05-01.jsonl.bak"));

    // A long-running copy cleans up again with the first write of a new day.
    clock.advance(24LL * 3600 * 1000);
    // Moving the clock deletes nothing by itself. After the write the limit is 05-14 12:00, so
    // 05-13 goes and 05-14 stays.
    QVERIFY(present(7));
    log.lifecycle.notice(AppLogMessage::applicationLaunched);
    QVERIFY(!present(7));
    QVERIFY(present(6));
}

void AppLogTest::readsBackOwnEntriesOfTheLastDay()
{
    // One minute before the window that recentEntries() will cover at the end, so the first
    // message just misses it.
    ManualClock clock(QDateTime(QDate(2026, 3, 31), QTime(8, 59), Qt::UTC));
    AppLog log(*m_paths, clock, QStringLiteral("app.zorvane.mac"), capture());
    // An earlier run and another program's lines share the same files.
    AppLog earlierRun(*m_paths, clock, QStringLiteral("app.zorvane.mac"), capture());
    // The three logs live in one process and share its process id, so that id cannot separate
    // them. The subsystem rules out this log, and the session is what distinguishes the earlier
    // run.
    AppLog otherSubsystem(*m_paths, clock, QStringLiteral("org.example.other"), capture());

    log.lifecycle.notice(QStringLiteral("too old"));           // 03-31 08:59
    clock.advance(2 * 60 * 1000);
    log.lifecycle.notice(AppLogMessage::applicationLaunched);  // 03-31 09:01, yesterday's file
    earlierRun.lifecycle.notice(QStringLiteral("earlier run"));
    otherSubsystem.lifecycle.notice(QStringLiteral("other subsystem"));
    clock.advance(23LL * 3600 * 1000);
    log.feedback.notice(AppLogMessage::feedbackDelivered);     // 04-01 08:01
    // Lines that are not entries, the last one torn off by a crash mid-write.
    QVERIFY(touch(log.dayFilePath(QDate(2026, 4, 1)), "{\"time\": 12}\nnot json at all\n{\"torn\": "));
    // The text appended above ends without a line break. The next entry has to start on a line of
    // its own, or it would be glued to the torn text and missing from the result.
    clock.advance(29 * 60 * 1000);
    log.lifecycle.error(AppLogMessage::diagnosticsExportFailed);  // 04-01 08:30

    clock.advance(30 * 60 * 1000);  // now 04-01 09:00: the window opens at 03-31 09:00
    const QList<LogEntry> entries = log.recentEntries();
    QStringList messages;
    for (const LogEntry& e : entries)
        messages << e.category + ": " + e.message;
    // Entries come oldest first and span two day files; unreadable lines are skipped without
    // hiding the valid entry behind them.
    QCOMPARE(messages, (QStringList{"lifecycle: Application launched", "feedback: Feedback delivered",
                                    "lifecycle: Diagnostics export failed"}));
    QCOMPARE(entries[0].date, QDateTime(QDate(2026, 3, 31), QTime(9, 1), Qt::UTC));
    QCOMPARE(entries[2].level, LogLevel::Error);
    QCOMPARE(entries[2].processId, QCoreApplication::applicationPid());
}

void AppLogTest::linesStayWholeAcrossThreads()
{
    SystemClock clock;
    // Passes an empty Echo because capture() would append to m_echoed from four threads at once.
    AppLog log(*m_paths, clock, AppLog::fallbackSubsystem, AppLog::Echo());
    constexpr int threads = 4;
    constexpr int perThread = 200;
    std::vector<std::thread> workers;
    for (int t = 0; t < threads; ++t) {
        workers.emplace_back([&log, t] {
            for (int i = 0; i < perThread; ++i)
                log.lifecycle.notice(QStringLiteral("thread %1 message %2").arg(t).arg(i));
        });
    }
    // All writers must have finished before the files are read, and a std::thread destroyed while
    // still joinable would end the program.
    for (auto& w : workers)
        w.join();

    int parsed = 0;
    // Goes through the whole folder because the real clock may pass midnight during the run and
    // spread the lines over two files. The total must be 4 * 200 = 800 either way.
    for (const QString& name : QDir(m_paths->logDir()).entryList(QDir::Files)) {
        for (const QByteArray& line : lines(m_paths->logDir() + "/" + name)) {
            QVERIFY2(LogEntry::fromJson(QJsonDocument::fromJson(line).object()), line.constData());
            ++parsed;
        }
    }
    QCOMPARE(parsed, threads * perThread);
}

void AppLogTest::unwritableFolderIsReportedNotFatal()
{
    // The state folder is a file, so the log folder cannot exist.
    QVERIFY(QDir().mkpath(QFileInfo(m_paths->stateDir()).path()));
    QVERIFY(touch(m_paths->stateDir()));
    ManualClock clock;
    AppLog log(*m_paths, clock, AppLog::fallbackSubsystem, capture());
    log.lifecycle.notice(AppLogMessage::applicationLaunched);
    QVERIFY(!log.lastWriteError().isEmpty());
    QCOMPARE(m_echoed.size(), 1);  // standard error still hears it
    QVERIFY(log.recentEntries().isEmpty());
}

void AppLogTest::fifoInPlaceOfTheDayFileNeitherBlocksNorTakesLines()
{
    ManualClock clock(QDateTime(QDate(2026, 4, 1), QTime(9, 0), Qt::UTC));
    AppLog log(*m_paths, clock, AppLog::fallbackSubsystem, capture());
    QVERIFY(QDir().mkpath(m_paths->logDir()));
    const QString day = log.dayFilePath(QDate(2026, 4, 1));
    // The log is built first, so the pipe appears where a running log expects its day file.
    // Opening a pipe for writing normally waits for a reader, and none exists here: a plain open
    // would hang the test.
    QCOMPARE(::mkfifo(QFile::encodeName(day).constData(), 0600), 0);
    log.lifecycle.notice(AppLogMessage::applicationLaunched);
    QVERIFY2(log.lastWriteError().endsWith(QStringLiteral("not a regular file")), qPrintable(log.lastWriteError()));
    QCOMPARE(m_echoed.size(), 1);  // standard error still hears it
    // Reading back does not wait for a writer that never comes.
    QString error;
    QVERIFY(log.recentEntries(3600, &error).isEmpty());
    QCOMPARE(error, QStringLiteral("not a regular file"));
}

QTEST_GUILESS_MAIN(AppLogTest)
#include "AppLogTest.moc"
