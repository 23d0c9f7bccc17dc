/*
 * Runs the display, idle and lid inhibitors against fake screen saver and logind services on a
 * private bus, and checks when each hold appears, is answered and goes away. The bus and the two
 * service names last for the whole run, while init and cleanup swap in fresh fakes around each
 * test. The fakes answer from this process's event loop, so replies are awaited with QTRY macros,
 * which keep the loop running. The last test kills a separate probe process to see what remains
 * without an orderly release.
 */
#include "LidSleepControl.h"
#include "PowerAssertions.h"

#include "FakeLogind.h"
#include "PrivateBus.h"

#include <QDBusContext>
#include <QDBusMessage>
#include <QDBusServiceWatcher>
#include <QProcess>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTest>

#include <csignal>

namespace {
// The screen saver's Inhibit and UnInhibit; like the real services it drops
// the cookies of a client that leaves the bus.
class FakeScreenSaver : public QObject, protected QDBusContext {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.ScreenSaver")
public:
    explicit FakeScreenSaver(const QDBusConnection& bus)
    {
        m_watcher.setConnection(bus);
        m_watcher.setWatchMode(QDBusServiceWatcher::WatchForUnregistration);
        // The name is lost on a crash as well as on a normal disconnect. One client may hold
        // several cookies, so the loop goes through the whole map.
        connect(&m_watcher, &QDBusServiceWatcher::serviceUnregistered, this, [this](const QString& name) {
            for (auto it = active.begin(); it != active.end();) {
                it = it.value() == name ? active.erase(it) : std::next(it);
            }
        });
    }

    QStringList calls;
    QMap<uint, QString> active; // cookie to the client holding it

public slots:
    // ExportAllSlots publishes slots under their C++ names, so the spelling here is the D-Bus
    // method name.
    uint Inhibit(const QString& application, const QString& reason)
    {
        calls << application + QLatin1Char('|') + reason;
        // Cookies start at 1, the number the release test expects in UnInhibit|1.
        const uint cookie = ++m_next;
        // message() is valid only while a D-Bus call is being handled. Its service() is the
        // caller's unique bus name, the one the watcher later reports as gone.
        active.insert(cookie, message().service());
        m_watcher.addWatchedService(message().service());
        return cookie;
    }
    void UnInhibit(uint cookie)
    {
        calls << QStringLiteral("UnInhibit|%1").arg(cookie);
        active.remove(cookie);
    }

private:
    QDBusServiceWatcher m_watcher;
    uint m_next = 0;
};
} // namespace

class PowerInhibitorsTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void assertionsTakenAndReleased();
    void lidInhibitorTakenAndReleased();
    void refusedLidInhibitorSaysWhy();
    void killedProcessHoldsNothing();

private:
    PrivateBus m_bus;
    // Stays unconnected until initTestCase has started the bus.
    QDBusConnection m_services{QString()};
    std::unique_ptr<FakeLogind> m_logind;
    std::unique_ptr<FakeScreenSaver> m_screenSaver;
    int m_client = 0;

    // Counts up to a new name for each connection, because QtDBus returns the existing connection
    // for a name already in use.
    QDBusConnection client() { return m_bus.connect(QStringLiteral("client-%1").arg(++m_client)); }
};

void PowerInhibitorsTest::initTestCase()
{
    const QString problem = m_bus.start();
    QVERIFY2(problem.isEmpty(), qPrintable(problem));
    m_services = m_bus.connect(QStringLiteral("services"));
    QVERIFY(m_services.registerService(QStringLiteral("org.freedesktop.login1")));
    QVERIFY(m_services.registerService(QStringLiteral("org.freedesktop.ScreenSaver")));
}

void PowerInhibitorsTest::init()
{
    m_logind = std::make_unique<FakeLogind>();
    m_screenSaver = std::make_unique<FakeScreenSaver>(m_services);
    QVERIFY(m_services.registerObject(QStringLiteral("/org/freedesktop/login1"), m_logind.get(),
                                      QDBusConnection::ExportAllSlots));
    QVERIFY(m_services.registerObject(QStringLiteral("/org/freedesktop/ScreenSaver"), m_screenSaver.get(),
                                      QDBusConnection::ExportAllSlots));
}

void PowerInhibitorsTest::cleanup()
{
    // The objects leave the bus before they are deleted. After the refusal test the logind one is
    // already off it.
    m_services.unregisterObject(QStringLiteral("/org/freedesktop/login1"));
    m_services.unregisterObject(QStringLiteral("/org/freedesktop/ScreenSaver"));
    m_screenSaver.reset();
    m_logind.reset();
}

void PowerInhibitorsTest::assertionsTakenAndReleased()
{
    LinuxPowerAssertions assertions(client(), client());
    QSignalSpy answers(&assertions, &PowerAssertions::answered);
    assertions.take(PowerAssertionKind::Display, QStringLiteral("Zorvane · Keep screen on"));
    assertions.take(PowerAssertionKind::System, QStringLiteral("Zorvane · Agent awake"));
    QTRY_COMPARE_WITH_TIMEOUT(answers.count(), 2, 10000);
    for (const auto& answer : answers)
        QVERIFY(answer.at(1).toBool());
    QVERIFY(assertions.isHeld(PowerAssertionKind::Display));
    QVERIFY(assertions.isHeld(PowerAssertionKind::System));
    QCOMPARE(m_screenSaver->calls, QStringList{"Zorvane|Zorvane · Keep screen on"});
    QCOMPARE(m_logind->calls, QStringList{"idle|Zorvane|Zorvane · Agent awake|block"});
    QCOMPARE(m_screenSaver->active.size(), 1);
    QVERIFY(m_logind->held(0));

    // Asking again while held creates nothing new.
    assertions.take(PowerAssertionKind::Display, QStringLiteral("Zorvane · Keep screen on"));
    // The answer comes within take itself, so there is no wait. A second cookie would show below,
    // where the last call must be UnInhibit|1.
    QCOMPARE(answers.count(), 3);

    assertions.release(PowerAssertionKind::System);
    // A logind inhibitor lasts as long as its file descriptor is open, so closing it needs no
    // reply. The screen saver has to receive an UnInhibit message, hence the wait further down.
    QVERIFY(!m_logind->held(0));
    QVERIFY(!assertions.isHeld(PowerAssertionKind::System));
    assertions.release(PowerAssertionKind::Display);
    QTRY_VERIFY_WITH_TIMEOUT(m_screenSaver->active.isEmpty(), 10000);
    QCOMPARE(m_screenSaver->calls.last(), QStringLiteral("UnInhibit|1"));
}

void PowerInhibitorsTest::lidInhibitorTakenAndReleased()
{
    LinuxLidSleepControl lid(client());
    QVERIFY(lid.featureAvailable());
    QSignalSpy switched(&lid, &LidSleepControl::switched);
    lid.setEnabled(true);
    QVERIFY(!lid.ownsActiveHold()); // never waits for logind
    QTRY_COMPARE_WITH_TIMEOUT(switched.count(), 1, 10000);
    QCOMPARE(switched.at(0), (QVariantList{true, QString()}));
    QVERIFY(lid.ownsActiveHold());
    QCOMPARE(m_logind->calls,
             QStringList{"handle-lid-switch:sleep|Zorvane|Lid-closed agent mode keeps a running agent awake|block"});
    QVERIFY(m_logind->held(0));

    lid.setEnabled(false);
    QCOMPARE(switched.count(), 2);
    QCOMPARE(switched.at(1), (QVariantList{false, QString()}));
    QVERIFY(!lid.ownsActiveHold());
    QVERIFY(!m_logind->held(0));
}

void PowerInhibitorsTest::refusedLidInhibitorSaysWhy()
{
    // No logind object answers on this path: the call fails.
    m_services.unregisterObject(QStringLiteral("/org/freedesktop/login1"));
    LinuxLidSleepControl lid(client());
    QSignalSpy switched(&lid, &LidSleepControl::switched);
    lid.setEnabled(true);
    QTRY_COMPARE_WITH_TIMEOUT(switched.count(), 1, 10000);
    QVERIFY(!lid.ownsActiveHold());
    QVERIFY(switched.at(0).at(1).toString().startsWith("logind did not grant the lid-switch inhibitor ("));

    LinuxLidSleepControl offline{QDBusConnection(QStringLiteral("no-such-connection"))};
    QVERIFY(!offline.featureAvailable());
}

void PowerInhibitorsTest::killedProcessHoldsNothing()
{
    QProcess probe;
    // Also runs when a failed check returns early, so the probe does not outlive the test.
    auto ending = qScopeGuard([&probe] {
        probe.kill();
        probe.waitForFinished(10000);
    });
    probe.start(QStringLiteral(POWER_INHIBITORS_PROBE), {m_bus.address()});
    QVERIFY(probe.waitForStarted(10000));
    // The fake services answer from this process's event loop, so the wait
    // must keep it running.
    QTRY_VERIFY_WITH_TIMEOUT(probe.canReadLine(), 20000);
    // The probe prints held only after all three grants, and refused when one fails, so this line
    // tells the two apart.
    QCOMPARE(probe.readLine().trimmed(), QByteArray("held"));
    QCOMPARE(m_logind->calls.size(), 2);
    QVERIFY(m_logind->held(0));
    QVERIFY(m_logind->held(1));
    QCOMPARE(m_screenSaver->active.size(), 1);

    ::kill(pid_t(probe.processId()), SIGKILL);
    // SIGKILL cannot be caught, so no destructor in the probe runs. The kernel closes its
    // descriptors, which ends both logind holds by the time the process has finished. The screen
    // saver learns of the loss through the bus, so that check has to wait.
    QVERIFY(probe.waitForFinished(10000));
    QVERIFY(!m_logind->held(0));
    QVERIFY(!m_logind->held(1));
    QTRY_VERIFY_WITH_TIMEOUT(m_screenSaver->active.isEmpty(), 10000);
}

QTEST_GUILESS_MAIN(PowerInhibitorsTest)
#include "PowerInhibitorsTest.moc"
