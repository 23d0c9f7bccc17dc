// Starts the real executable, as a user would, with its own home folder.

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>

namespace {
// How long a start or an exit may take on a loaded machine or under the
// sanitizers; every wait ends as soon as its condition holds.
constexpr int patience = 60000;
} // namespace

// Each test works on real processes: init() prepares a fresh home and environment, start()
// launches a copy, waitUntilRunning() watches its log, and the verdict comes from the exit status,
// standard error and the settings file on disk.
class ApplicationRunTest : public QObject {
    Q_OBJECT
private slots:
    void init();
    void secondStartLeavesTheFirstRunning();
    void terminationQuitsNormally();
    void killIsTakenForACrash();
    void unreadableSettingsFileStillRecordsACleanQuit();
    void unreadableEntriesOutliveRunsAndACrash();
    void tooLongRuntimeFolderStillRuns();
    void unusableLockExitsWithStatusOne();
    void desktopSettingsAreReadAfterTheStart();

private:
    QProcess* start();
    bool waitUntilRunning(QProcess* p);
    bool sessionRunningFlag() const;
    QJsonObject storedEntries() const;
    // Everything the process wrote to standard error so far.
    QByteArray errorOutput(QProcess* p);

    // Holds the folders the processes write to, so it has to outlive them.
    std::unique_ptr<QTemporaryDir> m_home;
    QProcessEnvironment m_env;
    // Owns every process of the current test. The raw pointers from start() stay valid until
    // init() clears this list.
    std::vector<std::unique_ptr<QProcess>> m_processes;
    // Reading standard error drains it, so the text is collected here per process; a line consumed
    // while waiting for the launch can still be found by a later check.
    QHash<QProcess*, QByteArray> m_output;
};

QByteArray ApplicationRunTest::errorOutput(QProcess* p)
{
    return m_output[p] += p->readAllStandardError();
}

void ApplicationRunTest::init()
{
    // Processes go before the home folder is replaced: destroying a QProcess kills one that still
    // runs, such as after a failed check, so it no longer uses the folder being removed. The
    // output goes too, since its keys are pointers that may be reused.
    m_processes.clear();
    m_output.clear();
    m_home = std::make_unique<QTemporaryDir>();
    QVERIFY(m_home->isValid());
    const QString h = m_home->path();
    QDir().mkpath(h + "/runtime");
    // A runtime folder is expected to be private to its owner; Qt warns about other permissions.
    QFile::setPermissions(h + "/runtime", QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    // Inherits the test's own environment, then points the folders into the temporary home.
    // start() passes on whatever m_env holds at that moment, so a test has to make its changes
    // before starting a process.
    m_env = QProcessEnvironment::systemEnvironment();
    m_env.insert("HOME", h);
    m_env.insert("XDG_CONFIG_HOME", h + "/config");
    m_env.insert("XDG_DATA_HOME", h + "/data");
    m_env.insert("XDG_STATE_HOME", h + "/state");
    m_env.insert("XDG_CACHE_HOME", h + "/cache");
    m_env.insert("XDG_RUNTIME_DIR", h + "/runtime");
    m_env.insert("QT_QPA_PLATFORM", "offscreen");
    // The gallery opens on a first run; the tour is not what is tested here.
    m_env.remove("DBUS_SESSION_BUS_ADDRESS");
}

// Returns without waiting for the launch; a program that cannot start shows up as a failed wait in
// the caller.
QProcess* ApplicationRunTest::start()
{
    auto p = std::make_unique<QProcess>();
    p->setProcessEnvironment(m_env);
    p->setProgram(QStringLiteral(ZORVANE_EXECUTABLE));
    p->start();
    m_processes.push_back(std::move(p));
    // The local pointer is empty after the move, so the address is taken from the list.
    return m_processes.back().get();
}

bool ApplicationRunTest::waitUntilRunning(QProcess* p)
{
    // Running means the launch line has been logged.
    if (!p->waitForStarted(patience))
        return false;
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < patience) {
        // No event loop runs here, so this short wait is also what lets QProcess take in output
        // and notice an exit.
        p->waitForReadyRead(100);
        if (errorOutput(p).contains("Application launched"))
            return true;
        // Looked at after the output, so an early exit ends the wait at once instead of using up
        // the full minute.
        if (p->state() == QProcess::NotRunning)
            return false;
    }
    return false;
}

// Reads the file afresh on each call. A missing file, broken JSON or an absent "values" object all
// come back as an empty object.
QJsonObject ApplicationRunTest::storedEntries() const
{
    QFile f(m_home->path() + "/config/Zorvane/defaults.json");
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return QJsonDocument::fromJson(f.readAll()).object().value("values").toObject();
}

bool ApplicationRunTest::sessionRunningFlag() const
{
    // An absent entry also reads as false, so false alone does not prove a clean quit. Tests that
    // rely on it first wait to see true. An entry of {"value": true} gives true.
    return storedEntries().value("session.running").toObject().value("value").toBool();
}

void ApplicationRunTest::secondStartLeavesTheFirstRunning()
{
    QProcess* first = start();
    QVERIFY(waitUntilRunning(first));
    QProcess* second = start();
    // The second copy is expected to end by itself, so its exit is awaited rather than its launch
    // line.
    QVERIFY(second->waitForFinished(patience));
    QCOMPARE(second->exitStatus(), QProcess::NormalExit);
    QCOMPARE(second->exitCode(), 0);
    QCOMPARE(first->state(), QProcess::Running);
    ::kill(pid_t(first->processId()), SIGTERM);
    QVERIFY(first->waitForFinished(patience));
}

void ApplicationRunTest::terminationQuitsNormally()
{
    QProcess* p = start();
    QVERIFY(waitUntilRunning(p));
    // The flag may reach the disk after the launch line is logged, hence the polling. Having seen
    // it set gives the check for a cleared flag its meaning.
    QVERIFY(sessionRunningFlag() || QTest::qWaitFor([this] { return sessionRunningFlag(); }, patience));
    ::kill(pid_t(p->processId()), SIGTERM);
    QVERIFY(p->waitForFinished(patience));
    // A process that dies of an unhandled SIGTERM is reported as CrashExit, so this passes only
    // when the application caught the signal and left by itself.
    QCOMPARE(p->exitStatus(), QProcess::NormalExit);
    QCOMPARE(p->exitCode(), 0);
    QVERIFY(errorOutput(p).contains("Application terminating normally"));
    QVERIFY(!sessionRunningFlag());

    // The next start finds a clean session.
    QProcess* next = start();
    QVERIFY(waitUntilRunning(next));
    ::kill(pid_t(next->processId()), SIGINT);
    QVERIFY(next->waitForFinished(patience));
    // Checked after the exit, when the whole log is in, because the absence of a line proves
    // nothing while more may follow.
    QVERIFY(!errorOutput(next).contains("Previous session ended unexpectedly"));
}

void ApplicationRunTest::killIsTakenForACrash()
{
    QProcess* p = start();
    QVERIFY(waitUntilRunning(p));
    // The flag has to be on disk before the kill; otherwise the next start would find no trace of
    // an interrupted session.
    QVERIFY(QTest::qWaitFor([this] { return sessionRunningFlag(); }, patience));
    // SIGKILL cannot be caught, so the process gets no chance to clear the flag.
    p->kill();
    QVERIFY(p->waitForFinished(patience));

    QProcess* next = start();
    QVERIFY(waitUntilRunning(next)); // the lock died with the killed process
    ::kill(pid_t(next->processId()), SIGTERM);
    QVERIFY(next->waitForFinished(patience));
    QVERIFY(errorOutput(next).contains("fault: Previous session ended unexpectedly; effects disabled"));
}

void ApplicationRunTest::unreadableSettingsFileStillRecordsACleanQuit()
{
    const QString config = m_home->path() + "/config/Zorvane";
    QVERIFY(QDir().mkpath(config));
    {
        // The inner block closes the file, which flushes its bytes before the application starts.
        QFile f(config + "/defaults.json");
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("garbage");
    }
    QProcess* p = start();
    QVERIFY(waitUntilRunning(p));
    // The file moved aside, a new one records the running session.
    QVERIFY(QTest::qWaitFor([this] { return sessionRunningFlag(); }, patience));
    // The end of the name varies, so a pattern finds it; exactly one file must have been set
    // aside.
    const QStringList aside = QDir(config).entryList({"defaults.json.unreadable-*"});
    QCOMPARE(aside.size(), 1);
    ::kill(pid_t(p->processId()), SIGTERM);
    QVERIFY(p->waitForFinished(patience));
    QCOMPARE(p->exitCode(), 0);
    QVERIFY(!sessionRunningFlag());
    QFile kept(config + "/" + aside.first());
    QVERIFY(kept.open(QIODevice::ReadOnly));
    // The old content must survive byte for byte, not merely the file.
    QCOMPARE(kept.readAll(), QByteArray("garbage"));

    QProcess* next = start();
    QVERIFY(waitUntilRunning(next));
    ::kill(pid_t(next->processId()), SIGTERM);
    QVERIFY(next->waitForFinished(patience));
    QVERIFY(!errorOutput(next).contains("Previous session ended unexpectedly"));
}

void ApplicationRunTest::unreadableEntriesOutliveRunsAndACrash()
{
    const auto entry = [](const char* type, const QJsonValue& value) {
        return QJsonObject{{"type", type}, {"value", value}};
    };
    // Wraps bytes the way the file stores them, as Base64 text. "{not json" becomes
    // "e25vdCBqc29u", which decodes well, so reading fails only at the JSON inside.
    const auto data = [&entry](const QByteArray& bytes) { return entry("data", QString::fromLatin1(bytes.toBase64())); };
    // One entry for every way a stored setting can fail to read. The
    // appearances' migration flags are unset, so the first start saves them.
    const QJsonObject unreadable{
        {"profiles.v1", entry("data", "!!!not base64")},
        {"themePreferences.v1", entry("string", "{}")},
        {"durevSizing.profiles.v1", data(R"({"X":{"preset":"tiny"}})")},
        {"utility.layout.v1", data("{not json")},
        {"utility.layout.width.v1", entry("colour", QJsonArray{1, 0, 0})},
        {"utility.layout.selectedPage.v1", entry("string", "page one")},
        {"utility.enabledTools.v1", entry("array", QJsonArray{"focus", "weather"})},
        {"utility.focusMinutes", entry("int", "99999999999999999999")},
        {"utility.lidBatteryFloor", entry("int", "900")},
        {"utility.todos.v1", data(R"([{"title":"no identifier"}])")},
        {"utility.shelf.v1", data(R"({"version":1,"items":[{"originalPath":"/x"}]})")},
        {"favorites", entry("array", QJsonArray{"six"})},
        {"utility.dockEnabled", entry("string", "maybe")},
        {"newer.setting", 42},
    };
    // The readable entries go into a copy, so `unreadable` remains the exact reference that kept()
    // compares with.
    QJsonObject values = unreadable;
    values.insert("onboarding.v1.completed", entry("bool", true));
    // The one-shot widening of the tools rewrites their list; it ran long ago.
    values.insert("utility.enabledTools.v4.migrated", entry("bool", true));
    const QString config = m_home->path() + "/config/Zorvane";
    QVERIFY(QDir().mkpath(config));
    {
        QFile f(config + "/defaults.json");
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(QJsonDocument(QJsonObject{{"formatVersion", 1}, {"values", values}}).toJson());
    }
    // Compares parsed values, so a different layout of the file does not matter. A deleted entry
    // reads as undefined and fails just like a rewritten one.
    const auto kept = [&] {
        const QJsonObject stored = storedEntries();
        for (auto it = unreadable.constBegin(); it != unreadable.constEnd(); ++it) {
            if (stored.value(it.key()) != *it) {
                qWarning().noquote() << it.key() << "became" << QJsonDocument(QJsonObject{{it.key(), stored.value(it.key())}}).toJson();
                return false;
            }
        }
        return true;
    };

    // A clean run, a run that is killed, and the run after it, whose crash
    // guard saves the appearances again.
    QProcess* p = start();
    QVERIFY(waitUntilRunning(p));
    QVERIFY(QTest::qWaitFor([this] { return sessionRunningFlag(); }, patience));
    ::kill(pid_t(p->processId()), SIGTERM);
    QVERIFY(p->waitForFinished(patience));
    QVERIFY(!sessionRunningFlag());
    QVERIFY(kept());
    // This key was not in the prepared file, so its presence shows that the run did save settings
    // and that kept() did not pass merely because nothing was written.
    QVERIFY(storedEntries().contains("artworkCorrections.v2"));

    p = start();
    QVERIFY(waitUntilRunning(p));
    QVERIFY(QTest::qWaitFor([this] { return sessionRunningFlag(); }, patience));
    // Leaves the running flag set for the third run to find.
    p->kill();
    QVERIFY(p->waitForFinished(patience));

    p = start();
    QVERIFY(waitUntilRunning(p));
    ::kill(pid_t(p->processId()), SIGTERM);
    QVERIFY(p->waitForFinished(patience));
    // Confirms that the third run took the crash path; without it the last kept() would only
    // repeat the clean case.
    QVERIFY(errorOutput(p).contains("Previous session ended unexpectedly"));
    QVERIFY(!sessionRunningFlag());
    QVERIFY(kept());
}

void ApplicationRunTest::tooLongRuntimeFolderStillRuns()
{
    // A Unix socket address on Linux has room for 108 bytes of path, so these 120 letters exceed
    // it even before the home folder is added.
    const QString runtime = m_home->path() + "/runtime/" + QString(120, 'r');
    QVERIFY(QDir().mkpath(runtime));
    m_env.insert("XDG_RUNTIME_DIR", runtime);
    QProcess* first = start();
    QVERIFY(waitUntilRunning(first));
    QVERIFY(errorOutput(first).contains("is too long for a local socket"));

    // The lock still keeps the copy single: a second start ends at once.
    QProcess* second = start();
    QVERIFY(second->waitForFinished(patience));
    QCOMPARE(second->exitCode(), 0);
    QCOMPARE(first->state(), QProcess::Running);
    ::kill(pid_t(first->processId()), SIGTERM);
    QVERIFY(first->waitForFinished(patience));
    // On failure the end of the log is printed, up to 4000 bytes.
    QVERIFY2(first->exitCode() == 0, qPrintable(errorOutput(first).right(4000)));
}

void ApplicationRunTest::unusableLockExitsWithStatusOne()
{
    const QString dir = m_home->path() + "/data/Zorvane";
    QVERIFY(QDir().mkpath(dir));
    // The lock file is a symbolic link whose target does not exist, so the path is taken but
    // cannot serve as an ordinary file.
    QVERIFY(QFile::link(m_home->path() + "/elsewhere", dir + "/instance.lock"));
    QProcess* p = start();
    QVERIFY(p->waitForFinished(patience));
    QCOMPARE(p->exitCode(), 1);
    QVERIFY(errorOutput(p).contains("Zorvane could not claim its single app instance: "));
    // Creating the lock through the link would have made this file, so its absence shows the link
    // was not followed.
    QVERIFY(!QFile::exists(m_home->path() + "/elsewhere"));
}

void ApplicationRunTest::desktopSettingsAreReadAfterTheStart()
{
    // The desktop's settings store with schemas of the test's own: one key of
    // the type the application reads, one of another type and one missing,
    // each of which would end the process were it not looked up first.
    const QString schemas = m_home->path() + "/schemas";
    QVERIFY(QDir().mkpath(schemas));
    {
        QFile f(schemas + "/test.gschema.xml");
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("<schemalist>\n"
                "  <schema id=\"org.gnome.desktop.interface\" path=\"/org/gnome/desktop/interface/\">\n"
                "    <key name=\"enable-animations\" type=\"s\"><default>'no'</default></key>\n"
                "  </schema>\n"
                "  <schema id=\"org.gnome.desktop.a11y.interface\" path=\"/org/gnome/desktop/a11y/interface/\">\n"
                "    <key name=\"high-contrast\" type=\"b\"><default>true</default></key>\n"
                "  </schema>\n"
                "</schemalist>\n");
    }
    QProcess compile;
    compile.start(QStringLiteral("glib-compile-schemas"), {schemas});
    // The exit code means something only once the program has finished, so the wait comes first; a
    // missing glib-compile-schemas fails here too.
    QVERIFY2(compile.waitForFinished(patience) && compile.exitCode() == 0, compile.readAllStandardError().constData());
    m_env.insert("GSETTINGS_SCHEMA_DIR", schemas);
    // This folder is not created, so schemas installed on the machine are not found through it.
    m_env.insert("XDG_DATA_DIRS", m_home->path() + "/no-data");
    // The keyfile backend keeps values in a file under the config folder, here inside the
    // temporary home, so the desktop settings of whoever runs the test play no part.
    m_env.insert("GSETTINGS_BACKEND", "keyfile");
    // A gsettings of the test's own, first on the path, notes each call: the
    // settings are followed in process, so no monitor ever runs beside it.
    const QString bin = m_home->path() + "/bin";
    QVERIFY(QDir().mkpath(bin));
    const QString calls = m_home->path() + "/gsettings-calls";
    {
        // The script appends its arguments to the calls file. It then sleeps for a minute when
        // asked to monitor, and otherwise answers "false".
        QFile f(bin + "/gsettings");
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("#!/bin/sh\necho \"$*\" >> '" + calls.toUtf8() + "'\n"
                "[ \"$1\" = monitor ] && exec sleep 60\necho false\n");
    }
    // Without the execute permission the search along PATH would pass over the script.
    QVERIFY(QFile::setPermissions(bin + "/gsettings", QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    m_env.insert("PATH", bin + ":" + m_env.value("PATH"));
    m_env.insert("QT_LOGGING_RULES", "zorvane.startup.debug=true");

    QProcess* p = start();
    QVERIFY(waitUntilRunning(p));
    // The mark follows the last deferred step, reading the settings among them.
    QVERIFY(QTest::qWaitFor([&] { return errorOutput(p).contains("deferred start-up steps ran"); }, patience));
    // A call that must not happen gives no condition to wait for, so half a second is allowed for
    // a late one, or for a late crash.
    QTest::qWait(500);
    QCOMPARE(p->state(), QProcess::Running);
    QFile called(calls);
    // No calls file means gsettings was not run at all, which passes. Other calls pass as well;
    // only one containing "monitor" fails.
    QVERIFY(!called.open(QIODevice::ReadOnly) || !called.readAll().contains("monitor"));
    ::kill(pid_t(p->processId()), SIGTERM);
    QVERIFY(p->waitForFinished(patience));
    QCOMPARE(p->exitStatus(), QProcess::NormalExit);
    QCOMPARE(p->exitCode(), 0);
}

QTEST_GUILESS_MAIN(ApplicationRunTest)
#include "ApplicationRunTest.moc"
