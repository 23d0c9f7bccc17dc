/*
 * Tests the diagnostics report in two ways: report() as plain text built from given facts, and
 * exportReport() from the file chooser to the written file. DiagnosticsFixture replaces clock,
 * settings, system facts, chooser and file presenter with versions the test controls, while log
 * and report files are real ones in a temporary folder. Writing finishes later, so tests start an
 * export, wait for exportFinished and only then read the file. Log folder handling is tested at
 * the end, with and without an obstacle in the way.
 */
#include "AppDiagnostics.h"
#include "AppPaths.h"
#include "Clock.h"
#include "FileChooser.h"
#include "FilePresenter.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

namespace {

// The level is left at its default.
LogEntry entry(const QString& time, const QString& category, const QString& message)
{
    LogEntry e;
    e.date = QDateTime::fromString(time, Qt::ISODate);
    e.category = category;
    e.message = message;
    return e;
}

SystemFacts debianFacts()
{
    return {QStringLiteral("Debian GNU/Linux 12 (bookworm)"), QStringLiteral("6.1.0-18-amd64"),
            QStringLiteral("x86_64"), 8};
}

// Returns an empty string if the file cannot be read, so a missing file shows up as a failed
// comparison.
QString readText(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(file.readAll());
}

// The export over the platform in memory.
struct DiagnosticsFixture {
    // The order of these members matters: each is built from the ones above it, with diagnostics
    // last since it uses nearly all of them. They are destroyed in reverse, so it also goes first.
    QTemporaryDir dir;
    FixedAppPaths paths{dir.path()};
    ManualClock clock{QDateTime(QDate(2026, 3, 14), QTime(9, 0), Qt::UTC)};
    AppLog log{paths, clock, QStringLiteral("app.zorvane.test"), [](const QByteArray&) {}};
    MemorySystemSettings settings;
    MemorySystemFactsSource facts{debianFacts()};
    MemoryFileChooser chooser;
    MemoryFilePresenter files;
    // The last value is the app version, which comes out in the report as "App: 2.3 (41)".
    AppDiagnostics diagnostics{{log, clock, settings, facts, chooser, files, QStringLiteral("2.3 (41)")}};

    QString path(const QString& name) const { return dir.filePath(name); }
    // Puts the level in front of each message, as in "error: ...", so one comparison covers both.
    QStringList loggedMessages() const
    {
        QStringList out;
        for (const LogEntry& e : log.recentEntries())
            out << AppLog::levelName(e.level) + ": " + e.message;
        return out;
    }
};

} // namespace

class AppDiagnosticsTest : public QObject {
    Q_OBJECT
private slots:
    void reportMatchesTheGoldenFile();
    void reportWithoutEntries();
    void powerAndThermalLines_data();
    void powerAndThermalLines();
    void exportWritesThisRunsRecentEntries();
    void cancelWritesAndLogsNothing();
    void failedWriteAlerts();
    void opensTheLogFolder();
    void logFolderThatCannotBeMadeRaisesAnAlert();
};

void AppDiagnosticsTest::reportMatchesTheGoldenFile()
{
    DiagnosticsFacts facts;
    // The time has a fraction of 700 ms, and one entry below has 250 ms, so the golden file also
    // settles how fractions are written.
    facts.generated = QDateTime(QDate(2026, 3, 14), QTime(9, 26, 53, 700), Qt::UTC);
    facts.appVersion = QStringLiteral("2.3 (41)");
    facts.system = debianFacts();
    facts.powerSaver = true;
    facts.thermalState = ThermalState::Serious;
    facts.entries = {entry("2026-03-14T09:20:11.250Z", "lifecycle", AppLogMessage::applicationLaunched),
                     entry("2026-03-14T09:21:40Z", "feedback", AppLogMessage::feedbackRejected(503)),
                     entry("2026-03-14T09:26:52Z", "lifecycle", AppLogMessage::settingsNotSaved)};
    QCOMPARE(AppDiagnostics::report(facts), readText(QStringLiteral(ZORVANE_FIXTURES "/diagnostics-report.txt")));
}

void AppDiagnosticsTest::reportWithoutEntries()
{
    DiagnosticsFacts facts;
    facts.generated = QDateTime(QDate(2026, 3, 14), QTime(9, 26, 53), Qt::UTC);
    // The kernel is empty here, so the Linux line is the bare name, without the ", kernel ..."
    // part seen in exportWritesThisRunsRecentEntries().
    facts.system = {QStringLiteral("Arch Linux"), QString(), QStringLiteral("aarch64"), 4};
    const QStringList lines = AppDiagnostics::report(facts).split('\n');
    // The twelve lines end with the logs heading at index 9, an empty line at 10 and the footer at
    // 11. Each entry goes in after the heading and adds one line.
    QCOMPARE(lines.size(), 12);
    QCOMPARE(lines[3], QStringLiteral("Linux: Arch Linux"));
    QCOMPARE(lines[4], QStringLiteral("Architecture: aarch64"));
    QCOMPARE(lines[9], AppDiagnostics::logsHeading);
    QCOMPARE(lines[10], QString());
    QCOMPARE(lines[11], AppDiagnostics::privacyFooter);
}

void AppDiagnosticsTest::powerAndThermalLines_data()
{
    QTest::addColumn<bool>("powerSaver");
    QTest::addColumn<ThermalState>("thermal");
    QTest::addColumn<QString>("powerLine");
    QTest::addColumn<QString>("thermalLine");
    QTest::newRow("cool, full power") << false << ThermalState::Nominal << "Power Saver: false"
                                      << "Thermal State: Nominal";
    QTest::newRow("fans running") << false << ThermalState::Fair << "Power Saver: false" << "Thermal State: Fair";
    QTest::newRow("saving, critical") << true << ThermalState::Critical << "Power Saver: true"
                                      << "Thermal State: Critical";
}

void AppDiagnosticsTest::powerAndThermalLines()
{
    QFETCH(bool, powerSaver);
    QFETCH(ThermalState, thermal);
    QFETCH(QString, powerLine);
    QFETCH(QString, thermalLine);
    DiagnosticsFixture f;
    // These values go through the settings object and a real export, so the test also covers how
    // the facts are gathered, not just how they are printed.
    f.settings.setLowPowerMode(powerSaver);
    f.settings.setThermalState(thermal);
    f.chooser.nextChoice = f.path("report.txt");
    QSignalSpy finished(&f.diagnostics, &AppDiagnostics::exportFinished);
    f.diagnostics.exportReport();
    QTRY_COMPARE(finished.count(), 1);
    const QStringList lines = readText(f.path("report.txt")).split('\n');
    // value() gives an empty string for an index past the end, so a report that is too short fails
    // here instead of crashing.
    QCOMPARE(lines.value(6), powerLine);
    QCOMPARE(lines.value(7), thermalLine);
}

void AppDiagnosticsTest::exportWritesThisRunsRecentEntries()
{
    DiagnosticsFixture f;
    f.log.lifecycle.notice(QStringLiteral("Too old"));
    // 25 hours after 09:00 on 14 March is 10:00 on 15 March, the time expected below in the file
    // name and in the report. It also makes the first entry too old to be included.
    f.clock.advance(25 * 3600 * 1000LL);
    f.log.lifecycle.notice(AppLogMessage::applicationLaunched);
    f.log.feedback.error(AppLogMessage::feedbackRejected(500));
    // Another subsystem and another run in the same folder.
    AppLog other(f.paths, f.clock, QStringLiteral("org.other"), [](const QByteArray&) {});
    other.lifecycle.notice(QStringLiteral("Not ours"));
    // Same subsystem and same folder as the fixture's log, so only the separate AppLog object
    // makes this another run.
    AppLog earlierRun(f.paths, f.clock, QStringLiteral("app.zorvane.test"), [](const QByteArray&) {});
    earlierRun.lifecycle.notice(QStringLiteral("Another run"));

    f.chooser.nextChoice = f.path("report.txt");
    QSignalSpy finished(&f.diagnostics, &AppDiagnostics::exportFinished);
    f.diagnostics.exportReport();
    // The chooser is asked during the call itself, so these can be checked before the export has
    // finished.
    QCOMPARE(f.chooser.lastProposedName, QStringLiteral("Zorvane-Diagnostics-20260315-100000.txt"));
    QCOMPARE(f.chooser.lastMessage, AppDiagnostics::exportPrompt);
    QCOMPARE(f.chooser.lastFilter, AppDiagnostics::nameFilter);
    QTRY_COMPARE(finished.count(), 1);
    QCOMPARE(finished[0][0].toBool(), true);

    const QStringList lines = readText(f.path("report.txt")).split('\n');
    QCOMPARE(lines[1], QStringLiteral("Generated: 2026-03-15T10:00:00Z"));
    QCOMPARE(lines[2], QStringLiteral("App: 2.3 (41)"));
    QCOMPARE(lines[3], QStringLiteral("Linux: Debian GNU/Linux 12 (bookworm), kernel 6.1.0-18-amd64"));
    QCOMPARE(lines.mid(10, 2), (QStringList{"2026-03-15T10:00:00Z [lifecycle] Application launched",
                                             "2026-03-15T10:00:00Z [feedback] Feedback rejected with HTTP 500"}));
    // Twelve lines without entries plus two for the entries above. Any of the three entries that
    // do not belong would raise the count.
    QCOMPARE(lines.size(), 14);
    // The export's own entry comes after the file.
    QCOMPARE(f.loggedMessages().last(), "default: " + AppLogMessage::userExportedDiagnostics);
    QCOMPARE(f.files.revealed, QStringList{f.path("report.txt")});
}

void AppDiagnosticsTest::cancelWritesAndLogsNothing()
{
    DiagnosticsFixture f;
    QSignalSpy finished(&f.diagnostics, &AppDiagnostics::exportFinished);
    // No choice was set for the chooser, which plays the user cancelling the dialog.
    f.diagnostics.exportReport();
    QCOMPARE(f.chooser.saveRequests, 1);
    // Runs the events already queued, so a finish signal posted by mistake would be counted below.
    QTest::qWait(0);
    QCOMPARE(finished.count(), 0);
    QVERIFY(f.loggedMessages().isEmpty());
    QVERIFY(f.files.revealed.isEmpty());
}

void AppDiagnosticsTest::failedWriteAlerts()
{
    DiagnosticsFixture f;
    // The parent folder does not exist, so the report cannot be created there. The last check
    // shows that the export did not leave a file at that path.
    f.chooser.nextChoice = f.path("missing/report.txt");
    QSignalSpy alerts(&f.diagnostics, &AppDiagnostics::alertRequested);
    QSignalSpy finished(&f.diagnostics, &AppDiagnostics::exportFinished);
    f.diagnostics.exportReport();
    QTRY_COMPARE(finished.count(), 1);
    QCOMPARE(finished[0][0].toBool(), false);
    QCOMPARE(alerts.count(), 1);
    QCOMPARE(alerts[0][0].toString(), AppDiagnostics::failureAlert);
    // The second argument carries the detail of the failure. Its wording depends on the system, so
    // it only has to be there.
    QVERIFY(!alerts[0][1].toString().isEmpty());
    QCOMPARE(f.loggedMessages(), QStringList{"error: " + AppLogMessage::diagnosticsExportFailed});
    QVERIFY(f.files.revealed.isEmpty());
    QVERIFY(!QFile::exists(f.path("missing/report.txt")));
}

void AppDiagnosticsTest::opensTheLogFolder()
{
    // Before the first log line the folder does not exist yet.
    DiagnosticsFixture f;
    QDir(f.log.directory()).removeRecursively();
    QSignalSpy alerts(&f.diagnostics, &AppDiagnostics::alertRequested);
    f.diagnostics.openLogFolder();
    // The folder is handed over some time after the call, so the test polls. By then it has to
    // exist again.
    QTRY_COMPARE(f.files.opened, QStringList{f.log.directory()});
    QVERIFY(QFileInfo(f.log.directory()).isDir());
    QCOMPARE(alerts.count(), 0);
}

void AppDiagnosticsTest::logFolderThatCannotBeMadeRaisesAnAlert()
{
    DiagnosticsFixture f;
    QDir(f.log.directory()).removeRecursively();
    // Makes only the parent folder. Without it the blocking file below could not be created.
    QVERIFY(QDir().mkpath(QFileInfo(f.log.directory()).path()));
    // A plain file where the folder should be.
    QFile blocker(f.log.directory());
    QVERIFY(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    QSignalSpy alerts(&f.diagnostics, &AppDiagnostics::alertRequested);
    f.diagnostics.openLogFolder();
    QTRY_COMPARE(alerts.count(), 1);
    QCOMPARE(alerts[0][0].toString(), AppDiagnostics::logFolderAlert);
    // The detail starts with the path, so the user can see which folder is meant.
    QVERIFY(alerts[0][1].toString().startsWith(f.log.directory()));
    QVERIFY(f.files.opened.isEmpty());
}

QTEST_MAIN(AppDiagnosticsTest)
#include "AppDiagnosticsTest.moc"
