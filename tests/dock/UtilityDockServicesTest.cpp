#include "DockAppFixture.h"

#include <QTest>

class UtilityDockServicesTest : public QObject {
    Q_OBJECT
private slots:
    void enabledKindsDriveTheOverlay();
    void quitEndsTheLidHold();
    void theModelStopsListeningWhenItGoes();
    void pointerPassesRunOnlyWhileThePointerIsNear();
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
    QVERIFY(planned(model.overlayPlan(), "A")->composition);

    const int renders = model.renderCount();
    dock.applyImportedSettings({}, 25, 20, {"playback"});
    QCOMPARE(model.renderCount(), renders + 1);
    model.flushRender();
    QCOMPARE(model.overlayInputs().enabledTabs, QStringList{"playback"});
    QVERIFY(!planned(model.overlayPlan(), "A")->composition);

    dock.applyImportedSettings({}, 25, 20, {"charging"});
    model.flushRender();
    QVERIFY(planned(model.overlayPlan(), "A")->composition);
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

void UtilityDockServicesTest::pointerPassesRunOnlyWhileThePointerIsNear()
{
    DockAppFixture f;
    f.defaults.setBool(AppModel::dockEnabledKey, true);
    f.pointer.setPosition(QPointF(756, 600));
    AppModel& model = f.begin(true);
    f.services->setProvidesPanels(true);
    model.render();
    model.flushRender();
    const auto dock = planned(model.overlayPlan(), "A")->dock;
    QVERIFY(dock);
    UtilityDockState& state = *f.dockState;
    const QPointF overNotch = dock->activationFrame.center();
    const auto passFor = [&f](int ms) {
        for (int t = 0; t < ms; t += 50)
            f.clock.advance(50);
    };

    // Nowhere near: no passes at all, not even with the pointer at the notch
    // until one of the dock's panels sees it arrive.
    QVERIFY(!model.pointerTimerActive());
    f.pointer.setPosition(overNotch);
    passFor(1000);
    QVERIFY(!state.isExpanded("A"));

    QObject activationPanel;
    f.tracker->pointerEntered(&activationPanel);
    QCoreApplication::processEvents();
    QVERIFY(state.expandPending("A"));
    passFor(400);
    QVERIFY(state.isExpanded("A"));

    // Out of the panel and away: the open dock still closes, then the passes stop.
    f.tracker->pointerLeft(&activationPanel);
    f.pointer.setPosition(QPointF(756, 900));
    passFor(DockPointerTracker::leaveGraceMs);
    QVERIFY(model.pointerTimerActive());
    passFor(1000);
    QVERIFY(!state.isExpanded("A"));
    passFor(50);
    QVERIFY(!model.pointerTimerActive());

    // Opened by a click or the menu: passes again until it has closed.
    state.expand("A");
    QVERIFY(model.pointerTimerActive());
    passFor(1000);
    QVERIFY(!state.isExpanded("A"));
    QVERIFY(!model.pointerTimerActive());

    // Resting inside the open dock keeps it open without a single pass: the
    // panels' own events say when the pointer moves.
    f.pointer.setPosition(overNotch);
    f.tracker->pointerEntered(&activationPanel);
    QCoreApplication::processEvents();
    passFor(2000);
    QVERIFY(state.isExpanded("A"));
    QVERIFY(!model.pointerTimerActive());

    // The dock's own hover-out starts a collapse that the pointer rule undoes
    // while the pointer rests inside the hover frame.
    state.scheduleCollapse("A", 0.55);
    QVERIFY(model.pointerTimerActive());
    passFor(1000);
    QVERIFY(state.isExpanded("A"));
    QVERIFY(!model.pointerTimerActive());

    // Moving over a panel out of the hover frame is a pass at once.
    f.pointer.setPosition(QPointF(756, 900));
    f.tracker->pointerMoved(&activationPanel);
    QCoreApplication::processEvents();
    QVERIFY(state.collapsePending("A"));
    passFor(1000);
    QVERIFY(!state.isExpanded("A"));
}

QTEST_MAIN(UtilityDockServicesTest)
#include "UtilityDockServicesTest.moc"
