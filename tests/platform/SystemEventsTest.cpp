/*
 * Runs LinuxSystemEvents on a private bus where the test itself plays logind, so no real sleep is
 * needed. One connection owns logind's name and sends PrepareForSleep, another belongs to the
 * object under test, and signal spies wait for the outcome. A bus name has one owner at a time, so
 * the tests that claim it give it back at the end for the next one.
 */
#include "SystemEvents.h"

#include "FakeLogind.h"
#include "PrivateBus.h"

#include <QDBusMessage>
#include <QGuiApplication>
#include <QSignalSpy>
#include <QTest>

class SystemEventsTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void sleepAndWakeFromLogind();
    void sleepSignalFromAnotherSenderIsIgnored();
    void noBusMeansNoSleepEvents();
    void sleepDelayHeldUntilTheSleepWorkIsDone();

private:
    void sendPrepareForSleep(QDBusConnection& from, bool start);

    PrivateBus m_bus;
};

void SystemEventsTest::initTestCase()
{
    const QString problem = m_bus.start();
    QVERIFY2(problem.isEmpty(), qPrintable(problem));
}

// True announces sleep and false announces waking. The bus stamps a signal with its sender, so the
// connection passed as from decides whether it counts as logind's. A failed QVERIFY marks the test
// as failed but leaves only this helper.
void SystemEventsTest::sendPrepareForSleep(QDBusConnection& from, bool start)
{
    QDBusMessage signal = QDBusMessage::createSignal(QStringLiteral("/org/freedesktop/login1"),
                                                     QStringLiteral("org.freedesktop.login1.Manager"),
                                                     QStringLiteral("PrepareForSleep"));
    signal << start;
    QVERIFY(from.send(signal));
}

void SystemEventsTest::sleepAndWakeFromLogind()
{
    QDBusConnection logind = m_bus.connect(QStringLiteral("logind"));
    QVERIFY(logind.registerService(QStringLiteral("org.freedesktop.login1")));
    // No manager object is exported in this test, so watching for sleep has to work even when no
    // delay can be obtained.
    LinuxSystemEvents events(m_bus.connect(QStringLiteral("app-sleep")));
    QVERIFY(events.watchesSleep());
    QSignalSpy sleep(&events, &SystemEvents::willSleep);
    QSignalSpy wake(&events, &SystemEvents::didWake);

    sendPrepareForSleep(logind, true);
    QVERIFY(sleep.wait(3000));
    QCOMPARE(wake.count(), 0);

    sendPrepareForSleep(logind, false);
    QVERIFY(wake.wait(3000));
    QCOMPARE(sleep.count(), 1);
    QVERIFY(logind.unregisterService(QStringLiteral("org.freedesktop.login1")));
}

void SystemEventsTest::sleepSignalFromAnotherSenderIsIgnored()
{
    QDBusConnection logind = m_bus.connect(QStringLiteral("logind-2"));
    QVERIFY(logind.registerService(QStringLiteral("org.freedesktop.login1")));
    QDBusConnection impostor = m_bus.connect(QStringLiteral("impostor"));
    LinuxSystemEvents events(m_bus.connect(QStringLiteral("app-impostor")));
    QSignalSpy sleep(&events, &SystemEvents::willSleep);

    sendPrepareForSleep(impostor, true);
    // The real sender's signal, sent after it, marks when the first one
    // would have arrived.
    sendPrepareForSleep(logind, false);
    // Creating this spy after the sends misses nothing, since Qt delivers the signals once wait()
    // runs the event loop.
    QSignalSpy wake(&events, &SystemEvents::didWake);
    QVERIFY(wake.wait(3000));
    QCOMPARE(sleep.count(), 0);
    QVERIFY(logind.unregisterService(QStringLiteral("org.freedesktop.login1")));
}

void SystemEventsTest::noBusMeansNoSleepEvents()
{
    LinuxSystemEvents events(QDBusConnection(QStringLiteral("no-such-connection")));
    QVERIFY(!events.watchesSleep());
}

void SystemEventsTest::sleepDelayHeldUntilTheSleepWorkIsDone()
{
    QDBusConnection logind = m_bus.connect(QStringLiteral("logind-delay"));
    FakeLogind fake;
    // The object goes on the bus before the name does, so whoever sees the name can already call
    // the object.
    QVERIFY(logind.registerObject(QStringLiteral("/org/freedesktop/login1"), &fake, QDBusConnection::ExportAllSlots));
    QVERIFY(logind.registerService(QStringLiteral("org.freedesktop.login1")));
    {
        LinuxSystemEvents events(m_bus.connect(QStringLiteral("app-delay")));
        QTRY_VERIFY(events.holdsSleepDelay());
        QCOMPARE(fake.calls, QStringList{"sleep|Zorvane|Hides the notch overlay before the computer sleeps|delay"});
        QVERIFY(fake.held(0));

        // Going to sleep keeps the delay until the work is done.
        QSignalSpy sleep(&events, &SystemEvents::willSleep);
        sendPrepareForSleep(logind, true);
        QVERIFY(sleep.wait(3000));
        QVERIFY(events.holdsSleepDelay());
        events.sleepWorkDone();
        QVERIFY(!events.holdsSleepDelay());
        // Checked without waiting: the release has reached the fake by the time sleepWorkDone()
        // returns.
        QVERIFY(!fake.held(0));

        // Waking takes it again.
        sendPrepareForSleep(logind, false);
        QTRY_VERIFY(events.holdsSleepDelay());
        // Two calls in total, one at the start and one after waking, so going to sleep did not ask
        // for another delay. held(1) refers to the second.
        QCOMPARE(fake.calls.size(), 2);
        QVERIFY(fake.held(1));
    }
    // Ending the process (here: the object) lets go of it.
    QVERIFY(!fake.held(1));
    QVERIFY(logind.unregisterService(QStringLiteral("org.freedesktop.login1")));
    logind.unregisterObject(QStringLiteral("/org/freedesktop/login1"));
}

QTEST_MAIN(SystemEventsTest)
#include "SystemEventsTest.moc"
