#include "SystemEvents.h"

#include "PrivateBus.h"

#include <QDBusMessage>
#include <QDBusUnixFileDescriptor>
#include <QGuiApplication>
#include <QSignalSpy>
#include <QTest>

#include <fcntl.h>
#include <unistd.h>

namespace {
// logind's Inhibit, as far as the sleep delay uses it: each call hands out
// the write end of a pipe and keeps the read end, which reads end-of-file
// once the caller has closed its copy.
class FakeLogind : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.login1.Manager")
public:
    ~FakeLogind() override
    {
        for (int fd : readEnds)
            ::close(fd);
    }

    QStringList calls;
    QList<int> readEnds;

    // Whether the caller still holds the inhibitor handed out by call n.
    bool held(int n) const
    {
        char byte;
        const ssize_t r = ::read(readEnds.at(n), &byte, 1);
        return r < 0 && errno == EAGAIN;
    }

public slots:
    QDBusUnixFileDescriptor Inhibit(const QString& what, const QString& who, const QString& why, const QString& mode)
    {
        calls << QStringList{what, who, why, mode}.join(QLatin1Char('|'));
        int fds[2];
        if (::pipe2(fds, O_CLOEXEC | O_NONBLOCK) != 0)
            return QDBusUnixFileDescriptor();
        readEnds << fds[0];
        QDBusUnixFileDescriptor handed(fds[1]); // takes a copy
        ::close(fds[1]);
        return handed;
    }
};
} // namespace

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
        QVERIFY(!fake.held(0));

        // Waking takes it again.
        sendPrepareForSleep(logind, false);
        QTRY_VERIFY(events.holdsSleepDelay());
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
