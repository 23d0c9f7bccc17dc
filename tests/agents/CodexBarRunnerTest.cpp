/*
 * Runs CodexBarRunner against real shell scripts through LinuxProcessRunner, with one test on
 * MemoryProcessRunner, and checks both what a run reports and what it leaves behind. init() gives
 * each test a new tool folder, a new TMPDIR and a unique environment marker. In a typical test
 * writeTool() and config() turn a script into a tool, runNow() runs it, and the test then examines
 * the result, the processes in /proc and the files left in TMPDIR. Descendants inherit the marker,
 * so processesWith() finds even those that moved to another session, and cleanup() kills whatever
 * is still alive by it.
 */
#include "CodexBarRunner.h"
#include "ProcessRunner.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <QUuid>

#include <csignal>
#include <sys/stat.h>
#include <unistd.h>

Q_DECLARE_METATYPE(CodexBarRunnerError)

namespace {

// Whether a process is gone: no entry, or a zombie waiting for whoever
// adopted it.
bool processGone(qint64 pid)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    // A process that ends between being listed and being opened counts as gone.
    if (!stat.open(QIODevice::ReadOnly))
        return true;
    const QByteArray line = stat.readAll();
    // The line reads "pid (name) state ...", and the name may itself contain parentheses, so only
    // the last one closes it. For "12 (a) b) Z 1" the state is the character two places after that
    // last parenthesis.
    const qsizetype close = line.lastIndexOf(')');
    return close < 0 || line.mid(close + 2, 1) == "Z";
}

// Live processes whose environment holds entry, the test process aside.
QList<qint64> processesWith(const QByteArray& entry)
{
    QList<qint64> found;
    // /proc also holds folders that are no processes, such as "sys". Only names that parse as a
    // number are pids.
    for (const QString& name : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        bool number = false;
        const qint64 pid = name.toLongLong(&number);
        if (!number || pid == ::getpid() || processGone(pid))
            continue;
        // The kernel shows the environment as entries separated by NUL bytes. Splitting it makes
        // the comparison one of whole "NAME=value" entries, so a longer value with the same
        // beginning does not match. A process whose environment may not be read is passed over.
        QFile environment(QStringLiteral("/proc/%1/environ").arg(pid));
        if (environment.open(QIODevice::ReadOnly) && environment.readAll().split('\0').contains(entry))
            found << pid;
    }
    return found;
}

// The entries are descriptor numbers, so a list taken before a run can be compared with one taken
// after it. The System filter is what makes QDir list pipes, sockets and devices.
QStringList openDescriptors()
{
    return QDir(QStringLiteral("/proc/self/fd")).entryList(QDir::System | QDir::NoDotAndDotDot);
}

} // namespace

// Qt Test calls init() before and cleanup() after each test function, and for a data-driven one
// around each row, so every row starts with its own folders and marker.
class CodexBarRunnerTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void candidatesSkipEmptyAndRelativePathEntries();
    void executableIsTheFirstRegularExecutable();
    void missingToolCreatesNothing();
    void runs_data();
    void runs();
    void reportPastTheCapStopsTheTool_data();
    void reportPastTheCapStopsTheTool();
    void argumentsReachTheToolUnchanged();
    void reportComesThroughAPipe();
    void launchFailureIsFailed();
    void toolIgnoringTerminateIsKilled();
    void childLeftBehindAtTheDeadlineIsKilled();
    void childLeftBehindAfterACleanExitIsKilled();
    void noProcessOutlivesTheRun_data();
    void noProcessOutlivesTheRun();
    void noProcessOutlivesItsLauncher();
    void cancellationEndsTheRunAsTimedOut();
    void runParsesOffTheGuiThreadAndHandsBack();
    void memoryRunnerTimesOutWithTheGroupSignalled();

private:
    // A tool script in the test's folder; returns its path.
    QString writeTool(const QByteArray& body, const QString& name = QStringLiteral("codexbar"));
    CodexBarRunner::Config config(const QString& tool) const;
    QStringList reportFiles() const;

    // Holds the tool scripts and the files in which they write down their pids, apart from m_temp
    // so that these do not show up in reportFiles().
    std::unique_ptr<QTemporaryDir> m_dir;
    // Serves as TMPDIR during a test.
    std::unique_ptr<QTemporaryDir> m_temp;
    // An environment entry every process a run starts inherits, to find
    // them by.
    QByteArray m_marker;
    // TMPDIR as it was before the first test, null if it was not set.
    QByteArray m_temporaryFolder;
};

void CodexBarRunnerTest::initTestCase()
{
    m_temporaryFolder = qgetenv("TMPDIR");
}

void CodexBarRunnerTest::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    m_temp = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid() && m_temp->isValid());
    // Whatever a run or its tool might leave in the temporary folder lands
    // where the test looks.
    qputenv("TMPDIR", QFile::encodeName(m_temp->path()));
    // A new value for each test keeps processesWith() from picking up processes of another test or
    // of a second copy of this program running at the same time.
    m_marker = QUuid::createUuid().toByteArray(QUuid::WithoutBraces);
    qputenv("CODEXBAR_RUN_MARKER", m_marker);
    // The variable is set to the bare value, while the member becomes the full
    // "CODEXBAR_RUN_MARKER=value" entry, the form in which /proc shows it and processesWith()
    // compares it.
    m_marker.prepend("CODEXBAR_RUN_MARKER=");
}

void CodexBarRunnerTest::cleanup()
{
    // What a failed run left behind must not outlive the test either.
    for (const qint64 pid : processesWith(m_marker))
        ::kill(pid_t(pid), SIGKILL);
    qunsetenv("CODEXBAR_RUN_MARKER");
    // A null value means that TMPDIR was unset at the start, so it is removed again rather than
    // set to an empty string.
    if (m_temporaryFolder.isNull())
        qunsetenv("TMPDIR");
    else
        qputenv("TMPDIR", m_temporaryFolder);
}

// Returns an empty path if the script cannot be created. A tool written twice under the same name
// replaces the first.
QString CodexBarRunnerTest::writeTool(const QByteArray& body, const QString& name)
{
    const QString path = m_dir->filePath(name);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return {};
    file.write("#!/bin/sh\n" + body + "\n");
    // Linux refuses to execute a file that is still open for writing, so the script has to be
    // closed before a run starts it. Closing also flushes the buffered text.
    file.close();
    // A newly created file has no execute bit, and without one the runner would not accept it as a
    // tool.
    QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    return path;
}

// The deadline of 20 s is far beyond what the quick scripts need, so a TimedOut result does not
// come from a slow machine. Tests about the deadline shorten it themselves.
CodexBarRunner::Config CodexBarRunnerTest::config(const QString& tool) const
{
    CodexBarRunner::Config c;
    c.fixedCandidates = {tool};
    c.deadlineMs = 20000;
    c.graceMs = 2000;
    return c;
}

// Hidden files are included, so a temporary file whose name starts with a dot is noticed too.
QStringList CodexBarRunnerTest::reportFiles() const
{
    return QDir(m_temp->path()).entryList(QDir::Files | QDir::Hidden);
}

void CodexBarRunnerTest::candidatesSkipEmptyAndRelativePathEntries()
{
    CodexBarRunner::Config c;
    c.fixedCandidates = {QStringLiteral("/usr/local/bin/codexbar"), QStringLiteral("/home/u/.local/bin/codexbar")};
    // Split at the colons this gives "", "", "bin", "/opt/tools/", "./x", "/usr/bin",
    // "relative/dir", "/" and "". Only the three absolute entries become candidates, in their
    // order and after the fixed ones, and a trailing slash is not doubled: "/opt/tools/" gives
    // "/opt/tools/codexbar" and "/" gives "/codexbar".
    c.pathVariable = "::bin:/opt/tools/:./x:/usr/bin:relative/dir:/:";
    QCOMPARE(CodexBarRunner::candidates(c),
             QStringList({"/usr/local/bin/codexbar", "/home/u/.local/bin/codexbar", "/opt/tools/codexbar",
                          "/usr/bin/codexbar", "/codexbar"}));

    const CodexBarRunner::Config environment = CodexBarRunner::Config::fromEnvironment();
    QCOMPARE(environment.fixedCandidates,
             QStringList({"/usr/local/bin/codexbar", QDir::homePath() + "/.local/bin/codexbar"}));
    QCOMPARE(environment.deadlineMs, 35000);
    QCOMPARE(environment.graceMs, 2000);
    // The cap on which the boundary rows in runs_data() depend: 1,000,000 bytes pass and one more
    // does not.
    QCOMPARE(environment.maxReportBytes, qint64(1000000));
}

void CodexBarRunnerTest::executableIsTheFirstRegularExecutable()
{
    const QString notExecutable = m_dir->filePath(QStringLiteral("plain"));
    QFile plain(notExecutable);
    QVERIFY(plain.open(QIODevice::WriteOnly));
    plain.close();
    QVERIFY(QDir(m_dir->path()).mkdir(QStringLiteral("folder")));
    const QString folder = m_dir->filePath(QStringLiteral("folder"));
    // On a folder the execute bit means permission to enter it, so a check of that bit alone would
    // take the folder for a tool.
    QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    QVERIFY(QDir(m_dir->path()).mkdir(QStringLiteral("bin")));
    const QString inPath = m_dir->filePath(QStringLiteral("bin/codexbar"));
    // QFile::copy() carries the permissions over, so the copy is executable as well. It does not
    // create folders, which is why "bin" is made first.
    QVERIFY(QFile::copy(writeTool("exit 0", QStringLiteral("x")), inPath));

    CodexBarRunner::Config c;
    c.fixedCandidates = {m_dir->filePath(QStringLiteral("missing")), notExecutable, folder};
    // The working folder's copy must never be taken, even first in PATH.
    QVERIFY(QDir::setCurrent(m_dir->path()));
    QVERIFY(QFile::copy(inPath, m_dir->filePath(QStringLiteral("codexbar"))));
    // In a PATH both the empty entry and "." stand for the working folder, which now holds an
    // executable codexbar. Skipping them leaves the one in "bin".
    c.pathVariable = (QStringLiteral(":.:") + m_dir->filePath(QStringLiteral("bin"))).toLocal8Bit();
    QCOMPARE(CodexBarRunner::executable(c), std::optional<QString>(inPath));

    // With the PATH empty only the three unusable fixed candidates remain: one missing, one
    // without an execute bit and one folder.
    c.pathVariable.clear();
    QCOMPARE(CodexBarRunner::executable(c), std::nullopt);
}

void CodexBarRunnerTest::missingToolCreatesNothing()
{
    CodexBarRunner::Config c = config(m_dir->filePath(QStringLiteral("absent")));
    LinuxProcessRunner processes(QStringLiteral(ZORVANE_KEEPER));
    const CodexBarRunResult result = CodexBarRunner::runNow(c, processes, {QStringLiteral("usage")});
    // Unavailable means that no candidate was usable. A tool that is found but does not start
    // gives Failed instead, see launchFailureIsFailed().
    QCOMPARE(result.error, CodexBarRunnerError::Unavailable);
    QVERIFY(reportFiles().isEmpty());
}

void CodexBarRunnerTest::runs_data()
{
    QTest::addColumn<QByteArray>("script");
    QTest::addColumn<int>("error");  // -1: none
    QTest::addColumn<qint64>("outputSize");

    QTest::newRow("report and exit 0") << QByteArray("printf '[]'") << -1 << qint64(2);
    QTest::newRow("empty output") << QByteArray("exit 0") << -1 << qint64(0);
    // A failing exit status wins over a report that looks complete: the two bytes printed are
    // dropped and the output is empty.
    QTest::newRow("valid report, exit 1") << QByteArray("printf '[]'; exit 1") << int(CodexBarRunnerError::Failed) << qint64(0);
    QTest::newRow("exit 44") << QByteArray("exit 44") << int(CodexBarRunnerError::Failed) << qint64(0);
    // $$ is the pid of the shell itself, so the tool dies by SIGKILL and has no exit status of its
    // own.
    QTest::newRow("killed by a signal") << QByteArray("kill -9 $$") << int(CodexBarRunnerError::Failed) << qint64(0);
    // The cap is inclusive. This row lands exactly on it and keeps its whole output, while the
    // next is one byte longer and returns none. tr turns the NUL bytes into letters.
    QTest::newRow("exactly 1,000,000 bytes") << QByteArray("head -c 1000000 /dev/zero | tr '\\0' a") << -1 << qint64(1000000);
    QTest::newRow("1,000,001 bytes") << QByteArray("head -c 1000001 /dev/zero | tr '\\0' a") << int(CodexBarRunnerError::Oversized) << qint64(0);
    // Were standard error mixed in, the size would be 8, six bytes for "noise" with its newline
    // and two for "ok".
    QTest::newRow("standard error discarded") << QByteArray("echo noise >&2; printf ok") << -1 << qint64(2);
}

void CodexBarRunnerTest::runs()
{
    QFETCH(QByteArray, script);
    QFETCH(int, error);
    QFETCH(qint64, outputSize);
    LinuxProcessRunner processes(QStringLiteral(ZORVANE_KEEPER));
    const CodexBarRunResult result = CodexBarRunner::runNow(config(writeTool(script)), processes, {});
    // Whether there is an error is compared first. A mismatch returns from the test here, so the
    // value is read only where there is one.
    QCOMPARE(result.error.has_value(), error != -1);
    if (result.error)
        QCOMPARE(int(*result.error), error);
    QCOMPARE(result.output.size(), outputSize);
    QVERIFY2(reportFiles().isEmpty(), qPrintable(reportFiles().join(' ')));
}

void CodexBarRunnerTest::reportPastTheCapStopsTheTool_data()
{
    QTest::addColumn<QByteArray>("script");
    // yes does not stop by itself, so waiting for the end of the output before measuring it would
    // last until the deadline.
    QTest::newRow("printing without end") << QByteArray("yes");
    // Past the cap, then quiet: only a check made while the report arrives
    // sees it before the deadline.
    QTest::newRow("2 MB, then waiting") << QByteArray("head -c 2000000 /dev/zero; exec sleep 300");
}

void CodexBarRunnerTest::reportPastTheCapStopsTheTool()
{
    QFETCH(QByteArray, script);
    const QString pidFile = m_dir->filePath(QStringLiteral("pid"));
    // The tool notes its pid before it prints anything, so the file is written even when the run
    // stops it early. The pid stays valid after exec, which replaces the program but keeps the
    // process.
    CodexBarRunner::Config c = config(writeTool("echo $$ > '" + QFile::encodeName(pidFile) + "'; " + script));
    c.deadlineMs = 35000;
    LinuxProcessRunner processes(QStringLiteral(ZORVANE_KEEPER));
    const CodexBarRunResult result = CodexBarRunner::runNow(c, processes, {});
    // A run that noticed the size only at its deadline would last 35 s. Oversized, not TimedOut,
    // shows that the cap ended it.
    QCOMPARE(result.error, CodexBarRunnerError::Oversized);
    QVERIFY(result.output.isEmpty());
    QFile pid(pidFile);
    QVERIFY(pid.open(QIODevice::ReadOnly));
    // There is no polling here: the tool has to be gone by the time runNow() returns.
    QVERIFY(processGone(pid.readAll().trimmed().toLongLong()));
    QVERIFY2(reportFiles().isEmpty(), qPrintable(reportFiles().join(' ')));
}

void CodexBarRunnerTest::argumentsReachTheToolUnchanged()
{
    LinuxProcessRunner processes(QStringLiteral(ZORVANE_KEEPER));
    // Each of these would change if a shell read the list again: the space would split, $(...)
    // would run, * would expand to file names and the empty argument would vanish.
    const QStringList arguments = {"usage", "--provider", "codex", "with space", "$(touch pwned)", "*", ""};
    const CodexBarRunResult result =
        CodexBarRunner::runNow(config(writeTool("for a in \"$@\"; do printf '%s\\n' \"$a\"; done")), processes, arguments);
    QVERIFY(!result.error);
    // The script ends each argument with a newline, so the expected text is the joined list plus
    // one more. The empty last argument shows as a second newline after "*".
    QCOMPARE(QString::fromUtf8(result.output), arguments.join('\n') + '\n');
    QVERIFY(!QFile::exists(QDir::current().filePath(QStringLiteral("pwned"))));
}

void CodexBarRunnerTest::reportComesThroughAPipe()
{
    LinuxProcessRunner processes(QStringLiteral(ZORVANE_KEEPER));
    // The tool names its own standard output.
    const CodexBarRunResult result =
        CodexBarRunner::runNow(config(writeTool("readlink /proc/$$/fd/1")), processes, {});
    QVERIFY(!result.error);
    QVERIFY2(result.output.startsWith("pipe:["), result.output.constData());
    QVERIFY(reportFiles().isEmpty());
}

void CodexBarRunnerTest::launchFailureIsFailed()
{
    // Executable, but no program the system can start.
    const QString tool = m_dir->filePath(QStringLiteral("codexbar"));
    QFile file(tool);
    QVERIFY(file.open(QIODevice::WriteOnly));
    // The literal is split because a hex escape takes every hex digit that follows, and the E of
    // ELF is one. The bytes begin like an ELF program but hold no valid header, so the system
    // refuses to execute them.
    file.write("\x7f" "ELF garbage");
    file.close();
    QFile::setPermissions(tool, QFile::ReadOwner | QFile::ExeOwner);
    LinuxProcessRunner processes(QStringLiteral(ZORVANE_KEEPER));
    QCOMPARE(CodexBarRunner::runNow(config(tool), processes, {}).error, CodexBarRunnerError::Failed);
    QVERIFY(reportFiles().isEmpty());
}

void CodexBarRunnerTest::toolIgnoringTerminateIsKilled()
{
    const QString pidFile = m_dir->filePath(QStringLiteral("pid"));
    // The loop of short sleeps keeps the shell alive, and an ignored signal stays ignored in the
    // children it starts. Only SIGKILL can end this tool.
    CodexBarRunner::Config c =
        config(writeTool(("trap '' TERM; echo $$ > '" + pidFile + "'; while :; do sleep 0.05; done").toLocal8Bit()));
    // With these values the run lasts at least 300 + 400 = 700 ms. A grace cut short would return
    // earlier and fail the check on the elapsed time.
    c.deadlineMs = 300;
    c.graceMs = 400;
    LinuxProcessRunner processes(QStringLiteral(ZORVANE_KEEPER));
    QElapsedTimer elapsed;
    elapsed.start();
    const CodexBarRunResult result = CodexBarRunner::runNow(c, processes, {});
    QCOMPARE(result.error, CodexBarRunnerError::TimedOut);
    // The deadline, then the whole grace: the tool ignored SIGTERM.
    QVERIFY(elapsed.elapsed() >= c.deadlineMs + c.graceMs);
    QFile pid(pidFile);
    QVERIFY(pid.open(QIODevice::ReadOnly));
    QVERIFY(processGone(pid.readAll().trimmed().toLongLong()));
    QVERIFY(reportFiles().isEmpty());
}

void CodexBarRunnerTest::childLeftBehindAtTheDeadlineIsKilled()
{
    const QString pidFile = m_dir->filePath(QStringLiteral("pid"));
    // The helper ignores SIGTERM as the tool does not: only the final
    // SIGKILL reaches it.
    CodexBarRunner::Config c = config(writeTool(
        ("(trap '' TERM; exec sleep 300) & echo $! > '" + pidFile + "'; sleep 300").toLocal8Bit()));
    // exec keeps an ignored signal ignored, so the helper is still deaf to SIGTERM once it has
    // become sleep. The tool itself dies of it, which must not end the clean-up early.
    c.deadlineMs = 300;
    c.graceMs = 300;
    LinuxProcessRunner processes(QStringLiteral(ZORVANE_KEEPER));
    QCOMPARE(CodexBarRunner::runNow(c, processes, {}).error, CodexBarRunnerError::TimedOut);
    QFile pid(pidFile);
    QVERIFY(pid.open(QIODevice::ReadOnly));
    const qint64 child = pid.readAll().trimmed().toLongLong();
    // An empty pid file would parse as 0, and as /proc has no entry 0, processGone() would report
    // success for a helper that was not checked at all.
    QVERIFY(child > 0);
    QTRY_VERIFY_WITH_TIMEOUT(processGone(child), 10000);
}

void CodexBarRunnerTest::childLeftBehindAfterACleanExitIsKilled()
{
    const QString pidFile = m_dir->filePath(QStringLiteral("pid"));
    LinuxProcessRunner processes(QStringLiteral(ZORVANE_KEEPER));
    // The background sleep inherits the report pipe and holds it open after the tool has exited.
    // The run must still return the report as a success and end the helper.
    const CodexBarRunResult result = CodexBarRunner::runNow(
        config(writeTool(("sleep 300 & echo $! > '" + pidFile + "'; printf '[]'").toLocal8Bit())), processes, {});
    QVERIFY(!result.error);
    QCOMPARE(result.output, QByteArray("[]"));
    QFile pid(pidFile);
    QVERIFY(pid.open(QIODevice::ReadOnly));
    const qint64 child = pid.readAll().trimmed().toLongLong();
    QVERIFY(child > 0);
    QTRY_VERIFY_WITH_TIMEOUT(processGone(child), 10000);
    QVERIFY(reportFiles().isEmpty());
}

void CodexBarRunnerTest::noProcessOutlivesTheRun_data()
{
    QTest::addColumn<QByteArray>("script");
    QTest::addColumn<int>("deadlineMs");
    QTest::addColumn<int>("error");  // -1: none
    QTest::addColumn<QByteArray>("output");

    // setsid moves the program into a new session and with it a new process group, so a signal
    // sent to the tool's group does not reach it.
    QTest::newRow("printing without end in a new session") << QByteArray("setsid yes") << 30000
                                                           << int(CodexBarRunnerError::Oversized) << QByteArray();
    // The tool exits only once the escaped process has its new session.
    QTest::newRow("forked twice into a new session, then a clean exit")
        << QByteArray("escaped=\"$(dirname \"$0\")/escaped\"; "
                      "(setsid sh -c 'echo $$ > \"$0\"; exec sleep 300' \"$escaped\" &); "
                      "until [ -s \"$escaped\" ]; do sleep 0.01; done; printf '[]'")
        << 30000 << -1 << QByteArray("[]");
    // Combines both ways of surviving: outside the tool's group, and deaf to SIGTERM.
    QTest::newRow("ignoring SIGTERM in a new session at the deadline")
        << QByteArray("setsid sh -c \"trap '' TERM; while :; do sleep 1; done\" & exec sleep 300") << 300
        << int(CodexBarRunnerError::TimedOut) << QByteArray();
    // A stopped parent of the tool must not keep the run from ending.
    QTest::newRow("stopping its parent") << QByteArray("kill -STOP $PPID; exec sleep 300") << 300
                                         << int(CodexBarRunnerError::TimedOut) << QByteArray();
    // The new session holds a shell with two sleeps of its own. A third sits in yet another
    // session, and its parent has already exited, so following parents down from the shell would
    // miss it.
    QTest::newRow("a tree in a new session, its root alive at the deadline")
        << QByteArray("setsid sh -c 'sleep 300 & (setsid sleep 300 &); sleep 300 & wait' & exec sleep 300") << 300
        << int(CodexBarRunnerError::TimedOut) << QByteArray();
}

void CodexBarRunnerTest::noProcessOutlivesTheRun()
{
    QFETCH(QByteArray, script);
    QFETCH(int, deadlineMs);
    QFETCH(int, error);
    QFETCH(QByteArray, output);
    CodexBarRunner::Config c = config(writeTool(script));
    c.deadlineMs = deadlineMs;
    c.graceMs = 300;
    LinuxProcessRunner processes(QStringLiteral(ZORVANE_KEEPER));
    // Taken after the process runner is made, so only descriptors opened by the run itself can
    // make a difference.
    const QStringList descriptors = openDescriptors();

    const CodexBarRunResult result = CodexBarRunner::runNow(c, processes, {});
    QCOMPARE(result.error.has_value(), error != -1);
    if (result.error)
        QCOMPARE(int(*result.error), error);
    QCOMPARE(result.output, output);
    // Nothing is left to write anywhere, and no file or pipe stays open.
    QCOMPARE(processesWith(m_marker), QList<qint64>());
    QVERIFY2(reportFiles().isEmpty(), qPrintable(reportFiles().join(' ')));
    QCOMPARE(openDescriptors(), descriptors);
}

// The application that started a run is killed, so nothing of it ends the
// run: the keeper, left behind, still ends all the tool started.
void CodexBarRunnerTest::noProcessOutlivesItsLauncher()
{
    // The tool starts three helpers: one in a new session that ignores SIGTERM, one in a new
    // session whose parent is gone, and one in its own group. It prints "started" only after
    // launching them, then becomes a sleep itself.
    const QString tool = writeTool("setsid sh -c \"trap '' TERM; exec sleep 300\" & (setsid sleep 300 &); "
                                   "sleep 300 & echo started; exec sleep 300");
    QProcess launcher;
    // The probe lets the tool write to the probe's own standard output, so the "started" line
    // arrives here. The marker reaches all of them through the inherited environment.
    launcher.start(QStringLiteral(LAUNCHER_PROBE), {QStringLiteral(ZORVANE_KEEPER), tool});
    QVERIFY(launcher.waitForReadyRead(30000));
    QCOMPARE(launcher.readLine(), QByteArray("started\n"));
    // The launcher, the keeper, the tool and its three. A read can catch one
    // of them mid-exec, so the count is taken as settled once two reads in a
    // row agree, and stays settled when the wait checks it again.
    int agreeing = 0;
    const auto settled = [&] {
        // Counts of 5, 6, 6 take agreeing to 0, 1 and 2, and from then on nothing is counted
        // again. Any other count in between starts over.
        if (agreeing < 2)
            agreeing = processesWith(m_marker).size() == 6 ? agreeing + 1 : 0;
        return agreeing >= 2;
    };
    QTRY_VERIFY_WITH_TIMEOUT(settled(), 30000);
    ::kill(pid_t(launcher.processId()), SIGKILL);
    QVERIFY(launcher.waitForFinished(30000));
    // Only the launcher is a child of the test and can be waited for. The others end on their own
    // time, so the list is polled until it is empty.
    QTRY_COMPARE_WITH_TIMEOUT(processesWith(m_marker), QList<qint64>(), 30000);
}

void CodexBarRunnerTest::cancellationEndsTheRunAsTimedOut()
{
    LinuxProcessRunner processes(QStringLiteral(ZORVANE_KEEPER));
    std::atomic<bool> cancelled{false};
    CodexBarRunResult result;
    // runNow() blocks until the run is over, so it gets a thread of its own while this one sets
    // the flag. The lambda works on locals of the test, which have to outlive the thread.
    QThread* worker = QThread::create([&] {
        result = CodexBarRunner::runNow(config(writeTool("sleep 300")), processes, {}, &cancelled);
    });
    worker->start();
    QTest::qWait(200);
    cancelled = true;
    // The deadline is 20 s, so a worker that finishes within 15 s was ended by the flag. wait()
    // also makes it correct to read result afterwards without a lock.
    QVERIFY(worker->wait(15000));
    delete worker;
    QCOMPARE(result.error, CodexBarRunnerError::TimedOut);
    QVERIFY(reportFiles().isEmpty());
}

void CodexBarRunnerTest::runParsesOffTheGuiThreadAndHandsBack()
{
    LinuxProcessRunner processes(QStringLiteral(ZORVANE_KEEPER));
    CodexBarRunner runner(config(writeTool("printf '[1, 2]'")), processes);
    QObject context;
    Handoff handoff(&context);
    QThread* parseThread = nullptr;
    std::optional<UsageTool::Outcome> outcome;
    QThread* doneThread = nullptr;
    // The parser returns a qsizetype, and any_cast below succeeds only for exactly that type. "[1,
    // 2]" is six bytes long.
    runner.run({}, [&](const QByteArray& bytes) -> std::any {
        parseThread = QThread::currentThread();
        return bytes.size();
    }, handoff, [&](const UsageTool::Outcome& o) {
        doneThread = QThread::currentThread();
        outcome = o;
    });
    // The answer is posted to the thread of context, this one, so its event loop has to turn
    // before done is called. The macro does that while it waits.
    QTRY_VERIFY_WITH_TIMEOUT(outcome.has_value(), 20000);
    QVERIFY(!outcome->error);
    QCOMPARE(std::any_cast<qsizetype>(outcome->value), qsizetype(6));
    QVERIFY(parseThread && parseThread != QThread::currentThread());
    QCOMPARE(doneThread, QThread::currentThread());

    // Kept apart from found, so that "not found" can be told from "no answer yet".
    bool found = false;
    bool answered = false;
    runner.locate(handoff, [&](bool f) {
        found = f;
        answered = true;
    });
    QTRY_VERIFY(answered);
    QVERIFY(found);
}

void CodexBarRunnerTest::memoryRunnerTimesOutWithTheGroupSignalled()
{
    MemoryProcessRunner processes([](const ProcessSpec&) {
        MemoryProcessRunner::Behaviour b;
        b.runsUntilSignalled = true;
        b.ignoresTerminate = true;
        return b;
    });
    // The processes are played in memory, but the tool is still looked up on disk, so an
    // executable file has to exist.
    CodexBarRunner::Config c = config(writeTool("exit 0"));
    c.deadlineMs = 50;
    c.graceMs = 50;
    QCOMPARE(CodexBarRunner::runNow(c, processes, {QStringLiteral("cost")}).error, CodexBarRunnerError::TimedOut);
    const auto launches = processes.launches();
    QCOMPARE(launches.size(), std::size_t(1));
    QCOMPARE(launches[0].spec.arguments, QStringList{QStringLiteral("cost")});
    // Even the played tool is handed a descriptor for its report.
    QVERIFY(launches[0].spec.standardOutput >= 0);
    // SIGTERM goes out at the deadline and SIGKILL once the grace has passed, 50 ms each. The
    // order and the absence of repeats both count.
    QCOMPARE(launches[0].sentSignals, (std::vector<int>{SIGTERM, SIGKILL}));
    QVERIFY(reportFiles().isEmpty());
}

QTEST_GUILESS_MAIN(CodexBarRunnerTest)
#include "CodexBarRunnerTest.moc"
