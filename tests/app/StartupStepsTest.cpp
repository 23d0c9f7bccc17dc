// Work deferred at start-up: it waits for the first frame on screen, or for
// the latest delay when no window shows one.

#include "StartupSteps.h"

#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>

class StartupStepsTest : public QObject {
    Q_OBJECT
private slots:
    void stepsWaitForTheFirstFrame_data();
    void stepsWaitForTheFirstFrame();
    void withoutAWindowTheStepsRunAtTheLatest();
};

void StartupStepsTest::stepsWaitForTheFirstFrame_data()
{
    QTest::addColumn<bool>("shownBeforeStart");
    QTest::newRow("window shown after the start") << false;
    QTest::newRow("window already on screen") << true;
}

void StartupStepsTest::stepsWaitForTheFirstFrame()
{
    QFETCH(bool, shownBeforeStart);
    // Far beyond any test's run: only the frame can run the steps.
    StartupSteps steps(3600 * 1000);
    QStringList ran;
    steps.later([&ran] { ran << "settings"; });
    steps.later([&ran, &steps] {
        ran << "tray";
        // Added while they run: after the others, at once.
        steps.later([&ran] { ran << "added"; });
    });

    QQuickWindow window;
    window.resize(120, 40);
    if (shownBeforeStart) {
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
    }
    steps.start();
    QCoreApplication::processEvents();
    if (!shownBeforeStart) {
        QVERIFY(ran.isEmpty());
        QVERIFY(!steps.finished());
        window.show();
    }
    QTRY_VERIFY_WITH_TIMEOUT(steps.finished(), 30000);
    QCOMPARE(ran, QStringList({"settings", "tray", "added"}));

    // Later frames and later steps: a step added now runs at once, the others never again.
    steps.later([&ran] { ran << "late"; });
    window.contentItem()->setWidth(60);
    window.update();
    QTest::qWait(50);
    QCOMPARE(ran, QStringList({"settings", "tray", "added", "late"}));
}

void StartupStepsTest::withoutAWindowTheStepsRunAtTheLatest()
{
    StartupSteps steps(20);
    bool ran = false;
    steps.later([&ran] { ran = true; });
    QVERIFY(!ran);
    steps.start();
    QTRY_VERIFY_WITH_TIMEOUT(ran, 30000);
    QVERIFY(steps.finished());
}

QTEST_MAIN(StartupStepsTest)
#include "StartupStepsTest.moc"
