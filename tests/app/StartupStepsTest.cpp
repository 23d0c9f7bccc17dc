// Work deferred at start-up: it waits for the first frame on screen, or for
// the latest delay when no window shows one.

#include "StartupSteps.h"

#include <QQuickItem>
#include <QQuickWindow>
#include <QRasterWindow>
#include <QTest>

#include <memory>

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
    // A window of its own backing store rather than a scene's.
    QTest::addColumn<bool>("raster");
    QTest::newRow("window shown after the start") << false << false;
    QTest::newRow("window already on screen") << true << false;
    QTest::newRow("raster window shown after the start") << false << true;
    QTest::newRow("raster window already on screen") << true << true;
}

void StartupStepsTest::stepsWaitForTheFirstFrame()
{
    QFETCH(bool, shownBeforeStart);
    QFETCH(bool, raster);
    // Far beyond any test's run: only the frame can run the steps.
    StartupSteps steps(3600 * 1000);
    QStringList ran;
    steps.later([&ran] { ran << "settings"; });
    steps.later([&ran, &steps] {
        ran << "tray";
        // Added while they run: after the others, at once.
        steps.later([&ran] { ran << "added"; });
    });

    const std::unique_ptr<QWindow> window =
        raster ? std::unique_ptr<QWindow>(std::make_unique<QRasterWindow>()) : std::make_unique<QQuickWindow>();
    window->resize(120, 40);
    if (shownBeforeStart) {
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window.get()));
    }
    steps.start();
    QCoreApplication::processEvents();
    if (!shownBeforeStart) {
        QVERIFY(ran.isEmpty());
        QVERIFY(!steps.finished());
        window->show();
    }
    QTRY_VERIFY_WITH_TIMEOUT(steps.finished(), 30000);
    QCOMPARE(ran, QStringList({"settings", "tray", "added"}));

    // Later frames and later steps: a step added now runs at once, the others never again.
    steps.later([&ran] { ran << "late"; });
    window->resize(60, 40);
    window->requestUpdate();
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
