#include "SystemEvents.h"

#include <QCoreApplication>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

#include <csignal>

// Each test quits the application's event loop, so these live apart from the
// tests that need a running D-Bus connection afterwards.
class TerminationSignalsTest : public QObject {
    Q_OBJECT
private slots:
    void terminationSignalQuitsNormally_data();
    void terminationSignalQuitsNormally();
    void onlyOneOwnerOfTheHandlers();
};

void TerminationSignalsTest::terminationSignalQuitsNormally_data()
{
    QTest::addColumn<int>("signalNumber");
    QTest::newRow("SIGTERM (logout, service stop)") << SIGTERM;
    QTest::newRow("SIGINT (Ctrl-C)") << SIGINT;
    QTest::newRow("SIGHUP (terminal closed)") << SIGHUP;
}

void TerminationSignalsTest::terminationSignalQuitsNormally()
{
    QFETCH(int, signalNumber);
    TerminationSignals termination;
    QVERIFY(termination.isInstalled());
    QSignalSpy requested(&termination, &TerminationSignals::terminationRequested);
    QSignalSpy aboutToQuit(QCoreApplication::instance(), &QCoreApplication::aboutToQuit);

    QTimer::singleShot(0, [signalNumber] { ::raise(signalNumber); });
    // Should the signal not be handled, the loop still ends, with a status
    // that fails the test.
    QTimer watchdog;
    watchdog.setSingleShot(true);
    connect(&watchdog, &QTimer::timeout, [] { QCoreApplication::exit(42); });
    watchdog.start(5000);

    QCOMPARE(QCoreApplication::exec(), 0);
    QCOMPARE(aboutToQuit.count(), 1);
    QCOMPARE(requested.count(), 1);
    QCOMPARE(requested.first().first().toInt(), signalNumber);

    // A second signal during a shutdown that hangs must still end the process.
    struct sigaction current = {};
    QCOMPARE(::sigaction(signalNumber, nullptr, &current), 0);
    QVERIFY(current.sa_handler == SIG_DFL);
}

void TerminationSignalsTest::onlyOneOwnerOfTheHandlers()
{
    TerminationSignals first;
    QVERIFY(first.isInstalled());
    QTest::ignoreMessage(QtWarningMsg, "TerminationSignals: the handlers already belong to another instance");
    TerminationSignals second;
    QVERIFY(!second.isInstalled());
}

QTEST_GUILESS_MAIN(TerminationSignalsTest)
#include "TerminationSignalsTest.moc"
