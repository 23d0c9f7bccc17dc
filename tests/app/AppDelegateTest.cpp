/*
 * Checks what AppDelegate does at launch and at quit, with a manual clock and in-memory defaults
 * and updater. Launch starts the updater, writes a log entry and, unless the tour was completed,
 * asks for the gallery after a delay. The test moves the clock by hand to find the exact moment
 * and to show that the request comes once.
 */
#include "AppDelegate.h"
#include "AppLog.h"
#include "AppNotifications.h"
#include "AppPaths.h"
#include "Clock.h"
#include "Defaults.h"
#include "UpdateManager.h"
#include "Updater.h"

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

class AppDelegateTest : public QObject {
    Q_OBJECT
private slots:
    void firstLaunchAsksForTheGalleryOnce_data();
    void firstLaunchAsksForTheGalleryOnce();
    void quitIsLoggedWithoutAModel();
};

void AppDelegateTest::firstLaunchAsksForTheGalleryOnce_data()
{
    QTest::addColumn<QVariant>("completed");
    QTest::addColumn<int>("requests");
    // An invalid QVariant stands for a key that was never stored, which is not the same as a
    // stored false. Both lead to a request.
    QTest::newRow("first launch") << QVariant() << 1;
    QTest::newRow("tour not completed") << QVariant(false) << 1;
    QTest::newRow("tour completed") << QVariant(true) << 0;
}

void AppDelegateTest::firstLaunchAsksForTheGalleryOnce()
{
    QFETCH(QVariant, completed);
    QFETCH(int, requests);
    QTemporaryDir dir;
    FixedAppPaths paths(dir.path());
    ManualClock clock;
    MemoryDefaults defaults;
    if (completed.isValid())
        defaults.setBool(AppDelegate::onboardingCompletedKey, completed.toBool());
    AppLog log(paths, clock, AppLog::fallbackSubsystem, [](const QByteArray&) {});
    MemoryUpdater updater;
    UpdateManager updates(updater);
    QObject owner;
    AppNotifications notifications(&owner);
    QSignalSpy opened(&notifications, &AppNotifications::openGallery);

    AppDelegate delegate(defaults, clock, log, updates, notifications);
    delegate.applicationDidFinishLaunching();
    QVERIFY(updates.isStarted());
    QCOMPARE(log.recentEntries().value(0).message, AppLogMessage::applicationLaunched);
    // The request is due 600 ms after launch: nothing at 599, and the next millisecond brings it.
    clock.advance(599);
    QCOMPARE(opened.count(), 0);
    clock.advance(1);
    QCOMPARE(opened.count(), requests);
    // A further minute shows that the request does not repeat, and that a completed tour does not
    // merely delay it.
    clock.advance(60000);
    QCOMPARE(opened.count(), requests);
}

void AppDelegateTest::quitIsLoggedWithoutAModel()
{
    QTemporaryDir dir;
    FixedAppPaths paths(dir.path());
    ManualClock clock;
    MemoryDefaults defaults;
    AppLog log(paths, clock, AppLog::fallbackSubsystem, [](const QByteArray&) {});
    MemoryUpdater updater;
    UpdateManager updates(updater);
    QObject owner;
    AppNotifications notifications(&owner);
    AppDelegate delegate(defaults, clock, log, updates, notifications);
    QVERIFY(!AppDelegate::applicationShouldTerminateAfterLastWindowClosed());
    delegate.applicationWillTerminate();
    QCOMPARE(log.recentEntries().value(0).message, AppLogMessage::applicationTerminating);
    // Quitting without a model must not create the key, not even with the value false.
    QVERIFY(!defaults.contains("session.running"));
}

QTEST_GUILESS_MAIN(AppDelegateTest)
#include "AppDelegateTest.moc"
