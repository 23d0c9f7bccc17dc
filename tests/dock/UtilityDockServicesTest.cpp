#include "DockAppFixture.h"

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
    DockAppFixture f;
    AppModel& model = f.begin();
    UtilityDockState& dock = *f.dockState;
    UtilityDockServices& services = *f.services;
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
    DockAppFixture f;
    f.defaults.setBool(UtilityDockState::lidHoldOwnedKey, true);
    f.begin().quitCleanup();
    QCOMPARE(f.defaults.boolValue(UtilityDockState::lidHoldOwnedKey), false);
}

void UtilityDockServicesTest::theModelStopsListeningWhenItGoes()
{
    DockAppFixture f;
    f.begin();
    f.model.reset();
    // Would reach the destroyed model if it were still observed.
    f.dockState->applyImportedSettings({}, 25, 20, {"focus"});
    QCOMPARE(f.services->enabledTabs(), QStringList{"focus"});
}

QTEST_MAIN(UtilityDockServicesTest)
#include "UtilityDockServicesTest.moc"
