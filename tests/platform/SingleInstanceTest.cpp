/*
 * Checks that only one copy of the application can hold the claim and that a later start wakes the
 * running one. A claim combines a lock file in the data folder with a local socket in the runtime
 * folder: the lock decides who runs, and the socket carries the activation request. Most tests put
 * two SingleInstance objects on the same folders within one process, while two of them start the
 * probe program to get a real second process. Requests are served by the event loop, so a test has
 * to let it run before it can see an activation.
 */
#include "SingleInstance.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QLocalServer>
#include <QLocalSocket>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <cerrno>
#include <cstring>
#include <sys/stat.h>

class SingleInstanceTest : public QObject {
    Q_OBJECT
private slots:
    void init();
    void firstClaimsSecondActivatesIt();
    void lockIsFreeAgainAfterRelease();
    void repeatedClaimDoesNotTouchTheFile();
    void unusableLockGivesStatusOne_data();
    void unusableLockGivesStatusOne();
    void runningCopyWithoutLockIsActivated();
    void staleSocketIsReplaced();
    void malformedRequestDoesNotActivate();
    void secondProcessExitsZeroAndActivatesFirst();
    void lockHeldByAKilledProcessIsFree();
    void socketPathLimit_data();
    void socketPathLimit();
    void tooLongRuntimeFolderKeepsTheLock();

private:
    std::unique_ptr<QTemporaryDir> m_root;
    std::unique_ptr<FixedAppPaths> m_paths;
};

// A new root for each test and data row keeps lock files and sockets from one case out of the
// next.
void SingleInstanceTest::init()
{
    m_root = std::make_unique<QTemporaryDir>();
    QVERIFY(m_root->isValid());
    m_paths = std::make_unique<FixedAppPaths>(m_root->path());
}

void SingleInstanceTest::firstClaimsSecondActivatesIt()
{
    SingleInstance first(*m_paths);
    QSignalSpy activated(&first, &SingleInstance::activationRequested);
    const auto claim = first.claim();
    QCOMPARE(claim.outcome, SingleInstance::Outcome::Acquired);
    // No exit status means that the caller should go on running; both other outcomes carry one.
    QCOMPARE(claim.exitStatus(), std::nullopt);
    QVERIFY(first.isClaimed());

    // The data folder is private to the user; the lock file too.
    struct stat st;
    // The mask 0777 leaves just the permission bits, since st_mode also holds the file type.
    QCOMPARE(::stat(QFile::encodeName(m_paths->dataDir()).constData(), &st), 0);
    QCOMPARE(st.st_mode & 0777, 0700u);
    QCOMPARE(::stat(QFile::encodeName(first.lockFilePath()).constData(), &st), 0);
    QCOMPARE(st.st_mode & 0777, 0600u);

    SingleInstance second(*m_paths);
    const auto again = second.claim();
    QCOMPARE(again.outcome, SingleInstance::Outcome::AnotherInstanceRunning);
    QCOMPARE(again.exitStatus(), std::optional<int>(0));
    // Finding another copy is a normal ending with status 0, so there is no error text to show.
    QVERIFY(again.message.isEmpty());
    QVERIFY(!second.isClaimed());

    // Both objects live in this thread, so the first can read the request only now, while wait()
    // runs the event loop.
    QVERIFY(activated.wait(2000));
    QCOMPARE(activated.count(), 1);
    // The first copy goes on undisturbed: a third start is refused as well.
    SingleInstance third(*m_paths);
    QCOMPARE(third.claim().outcome, SingleInstance::Outcome::AnotherInstanceRunning);
}

void SingleInstanceTest::lockIsFreeAgainAfterRelease()
{
    {
        SingleInstance first(*m_paths);
        // The claim ends with the object: leaving this block has to release the lock for the next
        // claim.
        QCOMPARE(first.claim().outcome, SingleInstance::Outcome::Acquired);
    }
    SingleInstance next(*m_paths);
    QCOMPARE(next.claim().outcome, SingleInstance::Outcome::Acquired);

    AppInstanceLease lease;
    int error = 0;
    // Tries the lock directly while next holds it. It has to be refused even within one process,
    // which the tests with two objects here depend on.
    QCOMPARE(lease.acquire(next.lockFilePath(), &error), AppInstanceLease::Result::HeldElsewhere);
}

void SingleInstanceTest::repeatedClaimDoesNotTouchTheFile()
{
    SingleInstance instance(*m_paths);
    QCOMPARE(instance.claim().outcome, SingleInstance::Outcome::Acquired);
    // Removing the name does not end the claim. A second claim() that opened the path again would
    // create a new file, and the check below would find it.
    QVERIFY(QFile::remove(instance.lockFilePath()));
    QCOMPARE(instance.claim().outcome, SingleInstance::Outcome::Acquired);
    QVERIFY(!QFile::exists(instance.lockFilePath()));
}

// Each row names an obstacle to set up and the errno that the failure message must report. ELOOP
// is what opening a symbolic link gives when links must not be followed.
void SingleInstanceTest::unusableLockGivesStatusOne_data()
{
    QTest::addColumn<QString>("setup");
    QTest::addColumn<int>("error");
    QTest::newRow("lock file is a symbolic link") << "symlink" << ELOOP;
    QTest::newRow("dangling symbolic link") << "dangling" << ELOOP;
    QTest::newRow("data folder is a file") << "file-as-folder" << ENOTDIR;
    QTest::newRow("lock path is a folder") << "folder-as-lock" << EISDIR;
}

void SingleInstanceTest::unusableLockGivesStatusOne()
{
    QFETCH(QString, setup);
    QFETCH(int, error);
    const QString dataDir = m_paths->dataDir();
    // Spelled out by hand because the obstacle is put in place before any SingleInstance exists.
    // It has to match the name that the class uses.
    const QString lockPath = dataDir + "/instance.lock";
    const QString target = m_root->filePath("elsewhere");
    if (setup == "file-as-folder") {
        // Only the parent is created as a folder; the data folder's own path becomes a plain file,
        // which gives ENOTDIR.
        QVERIFY(QDir().mkpath(QFileInfo(dataDir).path()));
        QFile f(dataDir);
        QVERIFY(f.open(QIODevice::WriteOnly));
    } else {
        QVERIFY(QDir().mkpath(dataDir));
        // Only this row creates the target, with contents to compare later. The dangling row links
        // to a path that stays absent.
        if (setup == "symlink") {
            QFile f(target);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write("keep");
        }
        if (setup == "folder-as-lock")
            QVERIFY(QDir().mkpath(lockPath));
        else
            QVERIFY(QFile::link(target, lockPath));
    }

    SingleInstance instance(*m_paths);
    const auto claim = instance.claim();
    QCOMPARE(claim.outcome, SingleInstance::Outcome::Failed);
    QCOMPARE(claim.exitStatus(), std::optional<int>(1));
    QCOMPARE(claim.message, "Zorvane could not claim its single app instance: " + QString::fromLocal8Bit(strerror(error)));
    QVERIFY(!instance.isClaimed());
    // The link's target is neither created nor changed.
    if (setup == "dangling")
        QVERIFY(!QFile::exists(target));
    if (setup == "symlink") {
        QFile f(target);
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(f.readAll(), QByteArray("keep"));
    }
}

void SingleInstanceTest::runningCopyWithoutLockIsActivated()
{
    // A copy that answers on the socket but holds no lock (started with
    // another data folder) still counts as running.
    SingleInstance probe(*m_paths);
    // No claim has run yet, so the folder for the socket has to be made here before the server can
    // listen in it.
    QVERIFY(QDir().mkpath(m_paths->runtimeDir()));
    QLocalServer other;
    QVERIFY(other.listen(probe.socketPath()));
    QSignalSpy connected(&other, &QLocalServer::newConnection);

    const auto claim = probe.claim();
    QCOMPARE(claim.outcome, SingleInstance::Outcome::AnotherInstanceRunning);
    QCOMPARE(claim.exitStatus(), std::optional<int>(0));
    // wait() notices only new signals, so a connection that was already reported has to be counted
    // first.
    QVERIFY(connected.count() > 0 || connected.wait(2000));
    QLocalSocket* socket = other.nextPendingConnection();
    QVERIFY(socket);
    QByteArray received;
    // The expression runs again on every retry and collects the parts, as the request may arrive
    // in more than one piece.
    QTRY_COMPARE((received += socket->readAll()), QByteArray("activate\n"));

    // Ending with status 0 gives the lock back.
    AppInstanceLease lease;
    // probe is still alive here, so it must have been claim() that released the lock, not the
    // destructor.
    QCOMPARE(lease.acquire(probe.lockFilePath()), AppInstanceLease::Result::Held);
}

void SingleInstanceTest::staleSocketIsReplaced()
{
    SingleInstance probe(*m_paths);
    QVERIFY(QDir().mkpath(m_paths->runtimeDir()));
    {
        // A crashed copy leaves its socket file behind.
        QLocalServer crashed;
        crashed.setSocketOptions(QLocalServer::UserAccessOption);
        QVERIFY(crashed.listen(probe.socketPath()));
        // A closing QLocalServer deletes its socket file by name. Moving the file aside saves it
        // from that, and moving it back leaves a socket that nobody listens on, as after a crash.
        QFile::rename(probe.socketPath(), probe.socketPath() + ".keep");
    }
    QFile::rename(probe.socketPath() + ".keep", probe.socketPath());
    QVERIFY(QFileInfo::exists(probe.socketPath()));

    QSignalSpy activated(&probe, &SingleInstance::activationRequested);
    QCOMPARE(probe.claim().outcome, SingleInstance::Outcome::Acquired);
    SingleInstance second(*m_paths);
    QCOMPARE(second.claim().outcome, SingleInstance::Outcome::AnotherInstanceRunning);
    // The activation arrives, so the claim has put a working server where the dead socket was.
    QVERIFY(activated.wait(2000));
}

void SingleInstanceTest::malformedRequestDoesNotActivate()
{
    SingleInstance instance(*m_paths);
    QCOMPARE(instance.claim().outcome, SingleInstance::Outcome::Acquired);
    QSignalSpy activated(&instance, &SingleInstance::activationRequested);

    // A wrong word, the right word with more text after it, and 4096 bytes with no line end: only
    // the exact line "activate" may count.
    for (const QByteArray& request : {QByteArray("quit\n"), QByteArray("activate now\n"), QByteArray(4096, 'a')}) {
        QLocalSocket socket;
        socket.connectToServer(instance.socketPath());
        QVERIFY(socket.waitForConnected(1000));
        socket.write(request);
        QVERIFY(socket.waitForBytesWritten(1000));
        // The instance has to drop the connection by itself. Waiting for that also makes sure each
        // request was dealt with before the count is checked.
        QTRY_COMPARE(socket.state(), QLocalSocket::UnconnectedState);
    }
    QCOMPARE(activated.count(), 0);
}

void SingleInstanceTest::secondProcessExitsZeroAndActivatesFirst()
{
    XdgAppPaths paths;  // the probe finds the same folders through the environment
    SingleInstance first(paths);
    QCOMPARE(first.claim().outcome, SingleInstance::Outcome::Acquired);
    QSignalSpy activated(&first, &SingleInstance::activationRequested);

    QProcess probe;
    // SINGLE_INSTANCE_PROBE is a macro holding the path of the probe program and has to be defined
    // by the build.
    probe.start(QStringLiteral(SINGLE_INSTANCE_PROBE), {});
    QVERIFY(probe.waitForStarted());
    // The request is answered by this event loop while the probe runs.
    QTRY_COMPARE_WITH_TIMEOUT(probe.state(), QProcess::NotRunning, 10000);
    QCOMPARE(probe.exitStatus(), QProcess::NormalExit);
    // 0 means that the probe found this copy. It would exit with 3 if it had got the claim itself,
    // and with 1 if the claim had failed.
    QCOMPARE(probe.exitCode(), 0);
    QTRY_COMPARE(activated.count(), 1);
}

void SingleInstanceTest::lockHeldByAKilledProcessIsFree()
{
    XdgAppPaths paths;
    QProcess holder;
    holder.start(QStringLiteral(SINGLE_INSTANCE_PROBE), {QStringLiteral("hold")});
    QVERIFY(holder.waitForStarted());
    // The probe prints "held" only after its claim succeeded, so from here on the lock is known to
    // be taken.
    QVERIFY(holder.waitForReadyRead(10000));
    QCOMPARE(holder.readLine(), QByteArray("held\n"));
    {
        SingleInstance refused(paths);
        QCOMPARE(refused.claim().outcome, SingleInstance::Outcome::AnotherInstanceRunning);
    }
    holder.kill();  // SIGKILL: no clean-up runs
    // The system releases the lock when the process ends, so the next claim has to wait for that.
    QVERIFY(holder.waitForFinished());

    SingleInstance next(paths);
    QCOMPARE(next.claim().outcome, SingleInstance::Outcome::Acquired);
}

// A Linux socket address has room for 108 bytes including the final NUL, which leaves 107 for the
// path. The last row has 1 + 54 = 55 characters, but each é takes two bytes in UTF-8: 1 + 2 * 54 =
// 109.
void SingleInstanceTest::socketPathLimit_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<bool>("fits");
    QTest::newRow("107 bytes") << "/" + QString(106, 's') << true;
    QTest::newRow("108 bytes") << "/" + QString(107, 's') << false;
    QTest::newRow("55 characters in 109 bytes") << "/" + QString(54, QChar(0x00e9)) << false;
}

void SingleInstanceTest::socketPathLimit()
{
    QFETCH(QString, path);
    QFETCH(bool, fits);
    QCOMPARE(SingleInstance::socketPathFits(path), fits);
}

void SingleInstanceTest::tooLongRuntimeFolderKeepsTheLock()
{
    // A folder name of 110 characters is fine for the file system, so the lock file can be
    // created, but any socket path below it exceeds 107 bytes.
    FixedAppPaths deep(m_root->filePath(QString(110, 'd')));
    SingleInstance first(deep);
    QVERIFY(!SingleInstance::socketPathFits(first.socketPath()));
    QVERIFY(first.activationUnavailableMessage().contains("is too long for a local socket"));
    QVERIFY(first.activationUnavailableMessage().contains(deep.runtimeDir()));
    // Without a usable socket the claim still succeeds; only the activation of a running copy is
    // lost.
    QCOMPARE(first.claim().outcome, SingleInstance::Outcome::Acquired);

    SingleInstance second(deep);
    const auto again = second.claim();
    QCOMPARE(again.outcome, SingleInstance::Outcome::AnotherInstanceRunning);
    // The second copy cannot send a request here, yet the lock alone is enough to refuse it with
    // status 0.
    QCOMPARE(again.exitStatus(), std::optional<int>(0));
}

// Runs the tests under a QCoreApplication, which gives the sockets an event loop without needing a
// display.
QTEST_GUILESS_MAIN(SingleInstanceTest)
#include "SingleInstanceTest.moc"
