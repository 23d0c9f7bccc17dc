#include "AppModelFixture.h"
#include "UtilityDockServices.h"
#include "UtilityDockState.h"

#include <QTest>

class UtilityDockServicesTest : public QObject {
    Q_OBJECT
private slots:
    void enabledKindsDriveTheOverlay();
    void quitEndsTheLidHold();
    void theModelStopsListeningWhenItGoes();
};

void UtilityDockServicesTest::enabledKindsDriveTheOverlay()
{
    Fixture f;
    UtilityDockState dock(f.defaults);
    UtilityDockServices services(dock);
    f.dockServices = &services;
    AppModel& model = f.start();
    QCOMPARE(model.overlayInputs().enabledTabs, services.enabledTabs());
    QVERIFY(services.enabledTabs().contains("charging"));
    // No design chosen: the charging rim and the dock's focus and reminders layers draw alone.
    QVERIFY(model.overlayPlan().display("A")->composition);

    const int renders = model.renderCount();
    dock.applyImportedSettings({}, 25, 20, {"playback"});
    QCOMPARE(model.renderCount(), renders + 1);
    model.flushRender();
    QCOMPARE(model.overlayInputs().enabledTabs, QStringList{"playback"});
    QVERIFY(!model.overlayPlan().display("A")->composition);

    dock.applyImportedSettings({}, 25, 20, {"charging"});
    model.flushRender();
    QVERIFY(model.overlayPlan().display("A")->composition);
}

void UtilityDockServicesTest::quitEndsTheLidHold()
{
    Fixture f;
    f.defaults.setBool(UtilityDockState::lidHoldOwnedKey, true);
    UtilityDockState dock(f.defaults);
    UtilityDockServices services(dock);
    f.dockServices = &services;
    f.start().quitCleanup();
    QCOMPARE(f.defaults.boolValue(UtilityDockState::lidHoldOwnedKey), false);
}

void UtilityDockServicesTest::theModelStopsListeningWhenItGoes()
{
    Fixture f;
    UtilityDockState dock(f.defaults);
    UtilityDockServices services(dock);
    f.dockServices = &services;
    f.start();
    f.model.reset();
    // Would reach the destroyed model if it were still observed.
    dock.applyImportedSettings({}, 25, 20, {"focus"});
    QCOMPARE(services.enabledTabs(), QStringList{"focus"});
}

QTEST_MAIN(UtilityDockServicesTest)
#include "UtilityDockServicesTest.moc"
