/*
 * Runs an UpdateManager over updaters that live in memory and checks when the manager's flags
 * follow the updater's and which calls reach the updater. A change made at the updater shows in
 * the manager only after the event loop has turned, while a change made through the manager of a
 * MemoryUpdater shows as soon as the call returns. Where a test lets events run is therefore part
 * of what it checks. Each test declares the updater before the manager, so the manager is
 * destroyed first.
 */
#include "UpdateManager.h"

#include <QSignalSpy>
#include <QTest>

#include <thread>

class UpdateManagerTest : public QObject {
    Q_OBJECT
private slots:
    void flagsArriveOnTheNextTurnWithoutStarting();
    void startsTheUpdaterOnce_data();
    void startsTheUpdaterOnce();
    void checkStartsFirstAndRefreshesAtOnce();
    void automaticChecksSwitchUpdatesAtOnce();
    void changesFromAnotherThreadArriveOnTheManagersThread();
    void changesAfterTheManagerIsGoneAreDropped();
    void packageManagedBuildsCannotCheck();
};

void UpdateManagerTest::flagsArriveOnTheNextTurnWithoutStarting()
{
    MemoryUpdater updater;
    // Both flags are set before the manager exists, so it has to pick up values already in place
    // rather than hear of a change.
    updater.setCanCheckForUpdates(true);
    updater.setAutomaticallyChecksForUpdates(true);
    UpdateManager manager(updater);
    QSignalSpy canCheck(&manager, &UpdateManager::canCheckForUpdatesChanged);
    QVERIFY(!manager.canCheckForUpdates());
    QVERIFY(!manager.automaticallyChecksForUpdates());

    QTRY_VERIFY(manager.canCheckForUpdates());
    // Not retried: the second flag has to be there by the time the first one is seen.
    QVERIFY(manager.automaticallyChecksForUpdates());
    QCOMPARE(canCheck.count(), 1);
    QCOMPARE(updater.startCount(), 0);
    QVERIFY(!manager.isStarted());
}

// Each row lists the whole expected log, in order. For "check, then start" the check itself brings
// the start, giving "start", "check", and the explicit start that follows adds nothing.
void UpdateManagerTest::startsTheUpdaterOnce_data()
{
    QTest::addColumn<QStringList>("operations");
    QTest::addColumn<QStringList>("expectedCalls");
    QTest::newRow("start twice") << QStringList{"start", "start"} << QStringList{"start"};
    QTest::newRow("check, then start") << QStringList{"check", "start"} << QStringList{"start", "check"};
    QTest::newRow("switch, then check") << QStringList{"automatic", "check"} << QStringList{"start", "automatic:on", "check"};
    QTest::newRow("refresh never starts") << QStringList{"refresh", "refresh"} << QStringList{};
}

void UpdateManagerTest::startsTheUpdaterOnce()
{
    QFETCH(QStringList, operations);
    QFETCH(QStringList, expectedCalls);
    MemoryUpdater updater;
    UpdateManager manager(updater);
    for (const QString& op : operations) {
        if (op == "start")
            manager.start();
        else if (op == "check")
            manager.checkForUpdates();
        else if (op == "automatic")
            manager.setAutomaticallyChecksForUpdates(true);
        else
            manager.refresh();
    }
    // No events have run since construction, so the log holds only what the operations called
    // directly.
    QCOMPARE(updater.calls(), expectedCalls);
    QCOMPARE(updater.startCount(), expectedCalls.contains("start") ? 1 : 0);
}

void UpdateManagerTest::checkStartsFirstAndRefreshesAtOnce()
{
    // An updater that only checks once started, and reports it can then.
    MemoryUpdater updater;
    updater.setRequiresStart(true);
    updater.setCanCheckWhenStarted(true);
    UpdateManager manager(updater);
    manager.checkForUpdates();
    QCOMPARE(updater.checkCount(), 1);
    QVERIFY(manager.isStarted());
    QVERIFY(manager.canCheckForUpdates());  // without waiting for the observation
}

void UpdateManagerTest::automaticChecksSwitchUpdatesAtOnce()
{
    MemoryUpdater updater;
    UpdateManager manager(updater);
    // Lets whatever construction queued arrive before the spy is attached, so that the counts
    // below belong to the switches alone.
    QTest::qWait(0);
    QSignalSpy changed(&manager, &UpdateManager::automaticallyChecksForUpdatesChanged);

    manager.setAutomaticallyChecksForUpdates(true);
    QVERIFY(manager.automaticallyChecksForUpdates());
    QCOMPARE(changed.count(), 1);
    manager.setAutomaticallyChecksForUpdates(false);
    QVERIFY(!manager.automaticallyChecksForUpdates());
    manager.setAutomaticallyChecksForUpdates(true);
    // Off to on, on to off, off to on: one signal for each real change, none of them waiting for
    // the event loop.
    QCOMPARE(changed.count(), 3);

    // The observations that follow find the value already in place.
    QTest::qWait(10);
    QVERIFY(manager.automaticallyChecksForUpdates());
    QCOMPARE(changed.count(), 3);
    // The start comes once, ahead of the first switch, and the late observations have sent nothing
    // back to the updater.
    QCOMPARE(updater.calls(), (QStringList{"start", "automatic:on", "automatic:off", "automatic:on"}));
}

void UpdateManagerTest::changesFromAnotherThreadArriveOnTheManagersThread()
{
    MemoryUpdater updater;
    UpdateManager manager(updater);
    QTest::qWait(0);
    Qt::HANDLE seenOn = nullptr;
    connect(&manager, &UpdateManager::canCheckForUpdatesChanged, this, [&seenOn] { seenOn = QThread::currentThreadId(); });

    std::thread framework([&updater] { updater.setCanCheckForUpdates(true); });
    // Joined before anything is read, so the updater's flag is already set while this thread's
    // event loop has not turned since.
    framework.join();
    QVERIFY(!manager.canCheckForUpdates());  // nothing touched from the other thread
    QTRY_VERIFY(manager.canCheckForUpdates());
    QCOMPARE(seenOn, QThread::currentThreadId());
}

void UpdateManagerTest::changesAfterTheManagerIsGoneAreDropped()
{
    MemoryUpdater updater;
    {
        UpdateManager manager(updater);
        updater.setCanCheckForUpdates(true);  // queued for a manager about to go
    }
    QTest::qWait(10);  // delivering it would touch a destroyed object
    // The updater outlives the manager and keeps the change; only its delivery is dropped.
    QVERIFY(updater.canCheckForUpdates());
}

void UpdateManagerTest::packageManagedBuildsCannotCheck()
{
    PackageManagerUpdater updater;
    UpdateManager manager(updater);
    manager.checkForUpdates();
    manager.setAutomaticallyChecksForUpdates(true);
    // Gives a queued observation the chance to raise a flag before both are checked to be still
    // off.
    QTest::qWait(10);
    QVERIFY(updater.isStarted());
    QVERIFY(!manager.canCheckForUpdates());
    QVERIFY(!manager.automaticallyChecksForUpdates());
}

// No window is needed here, but the queued deliveries need the event loop of the core application
// this sets up.
QTEST_GUILESS_MAIN(UpdateManagerTest)
#include "UpdateManagerTest.moc"
