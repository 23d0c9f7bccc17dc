/*
 * Tests the power grid of the utility dock on two levels. The first tests call plain functions in
 * PowerGrid that turn a widget size and two flags into a form, rows, heights and texts. The later
 * ones build a PowerGridModel on the dock state of a DockPowerFixture, act through the model or
 * that state, then check what the fixture's assertions, lid helper, clock and stored defaults
 * record. The fixture has to be started before a model is built on its state, and a size is set
 * before rows or messages are read.
 */
#include "DockFixtures.h"
#include "PowerGridModel.h"

#include <QSignalSpy>
#include <QTest>

using namespace PowerGrid;
using Kind = PowerAssertionKind;

namespace {
// "title:detail shown:switchable:minimum height" per row.
QStringList describe(const QList<Row>& rows)
{
    QStringList out;
    // The three texts go in with one arg call, so a percent sign in a title is not taken for a
    // placeholder; the height follows separately. A tall first row reads "Keep screen
    // on:detail:on/off:46".
    for (const Row& r : rows)
        out << QStringLiteral("%1:%2:%3:%4")
                   .arg(r.title, r.showsDetail ? "detail" : "-", r.switchable ? "on/off" : "greyed")
                   .arg(r.minimumHeight);
    return out;
}

// Finds a row by its mode, since the number of rows depends on the size. With no such mode it
// returns an empty map, whose values all read as false.
QVariantMap rowOf(const PowerGridModel& model, const QString& mode)
{
    for (const QVariant& row : model.rows()) {
        if (row.toMap().value("mode") == mode)
            return row.toMap();
    }
    return {};
}
} // namespace

class PowerGridTest : public QObject {
    Q_OBJECT
private slots:
    void formsAndRows_data();
    void formsAndRows();
    void grantChangesTheLidRowAndPanel();
    void footerFollowsTheFeature();
    void sliderStoresWholeSteps_data();
    void sliderStoresWholeSteps();

    void switchesAskTheDockState();
    void refusedSwitchStaysOffAndSaysWhy();
    void lidRowCannotBeReachedWithoutTheFeature();
    void messageShowsInBothForms();
};

void PowerGridTest::formsAndRows_data()
{
    QTest::addColumn<QString>("size");
    QTest::addColumn<bool>("compact");
    QTest::addColumn<QStringList>("rows");

    const QStringList dense{"Keep screen on:detail:on/off:36", "Agent awake:detail:on/off:36",
                            "Lid-closed agent:detail:on/off:36"};
    const QStringList panel{"Keep screen on:detail:on/off:46", "Agent awake:detail:on/off:46",
                            "Lid-closed agent:detail:on/off:46"};
    // Half is the one size with two rows: the lid row is left out and the details are hidden,
    // though the rows keep the 36 of the other compact sizes.
    QTest::newRow("half") << "half" << true
                          << QStringList{"Keep screen on:-:on/off:36", "Agent awake:-:on/off:36"};
    QTest::newRow("full") << "full" << true << dense;
    QTest::newRow("wide3") << "wide3" << true << dense;
    QTest::newRow("wide4") << "wide4" << true << dense;
    QTest::newRow("tall") << "tall" << false << panel;
    QTest::newRow("tall3") << "tall3" << false << panel;
    QTest::newRow("tall4") << "tall4" << false << panel;
    QTest::newRow("vertical, should it occur") << "vertical" << false << panel;
}

void PowerGridTest::formsAndRows()
{
    QFETCH(QString, size);
    QFETCH(bool, compact);
    QFETCH(QStringList, rows);

    // The optional is dereferenced unchecked, so each size name in the data must be one the parser
    // knows.
    const WidgetSize parsed = *UtilityDock::widgetSizeFromRawValue(size);
    QCOMPARE(formFor(parsed) == Form::CompactRows, compact);
    // The first flag is the lid-switch grant, the second the feature itself. With both true,
    // nothing but the size can change the rows.
    QCOMPARE(describe(PowerGrid::rows(parsed, {true, true})), rows);
    QCOMPARE(showsEnlargeNote(parsed), size == "half");
    QCOMPARE(showsCutoffBox(formFor(parsed), true), !compact);
    QCOMPARE(messageLines(formFor(parsed)), compact ? 1 : 2);
    for (const Row& r : PowerGrid::rows(parsed, {true, true}))
        QCOMPARE(r.detailLines, compact ? 1 : 2);
}

void PowerGridTest::grantChangesTheLidRowAndPanel()
{
    // Index 2 is the lid row. It exists in full and tall sizes but not in half, which ends at
    // index 1.
    const Row granted = PowerGrid::rows(WidgetSize::Tall, {true, true}).at(2);
    const Row missing = PowerGrid::rows(WidgetSize::Tall, {false, true}).at(2);
    QCOMPARE(granted.detail, QStringLiteral("Keeps work running with the laptop closed."));
    QCOMPARE(missing.detail, QStringLiteral("Needs logind to allow the lid-switch inhibitor."));
    QCOMPARE(granted.minimumHeight, 46.0);
    // Without the grant the tall row grows from 46 to 58, while the dense row checked below stays
    // at 36.
    QCOMPARE(missing.minimumHeight, 58.0);
    QCOMPARE(panelSpacing(true), 6.0);
    QCOMPARE(panelSpacing(false), 10.0);
    QVERIFY(!showsCutoffBox(Form::FullPanel, false));
    // Dense rows keep their height either way.
    QCOMPARE(PowerGrid::rows(WidgetSize::Full, {false, true}).at(2).minimumHeight, 36.0);
}

void PowerGridTest::footerFollowsTheFeature()
{
    QCOMPARE(footerSymbol(true), QStringLiteral("lock.shield"));
    QCOMPARE(footerSymbol(false), QStringLiteral("info.circle"));
    QVERIFY(footerText(true).contains("quit Zorvane"));
    QVERIFY(footerText(false).contains("not lid-closed mode"));
    // Without the feature the lid-closed row is greyed in both forms.
    QVERIFY(!PowerGrid::rows(WidgetSize::Full, {false, false}).at(2).switchable);
    QVERIFY(!PowerGrid::rows(WidgetSize::Tall4, {false, false}).at(2).switchable);
    // Only the lid row is tied to the feature here; the screen row at index 0 can still be
    // switched.
    QVERIFY(PowerGrid::rows(WidgetSize::Tall4, {false, false}).at(0).switchable);
}

void PowerGridTest::sliderStoresWholeSteps_data()
{
    // Results are multiples of 5 held between 10 and 50. 22.4 is 4.48 steps and goes down to 20,
    // 22.5 is 4.5 steps and goes up to 25, while 3 and 70 end at the limits.
    QTest::addColumn<double>("value");
    QTest::addColumn<int>("floor");
    QTest::newRow("a step") << 20.0 << 20;
    QTest::newRow("between steps, nearer below") << 22.4 << 20;
    QTest::newRow("half way rounds up") << 22.5 << 25;
    QTest::newRow("below the range") << 3.0 << 10;
    QTest::newRow("above the range") << 70.0 << 50;
    // NaN compares false with every number, so a plain range check can let it through; it has to
    // land on the lower limit of 10.
    QTest::newRow("not a number") << qQNaN() << 10;
}

void PowerGridTest::sliderStoresWholeSteps()
{
    QFETCH(double, value);
    QFETCH(int, floor);
    QCOMPARE(batteryFloorFromSlider(value), floor);

    DockPowerFixture f;
    f.start();
    // No data row expects 35, so a slider call that did nothing would fail the check below.
    f->setLidBatteryFloor(35);
    PowerGridModel model(*f.state);
    model.setBatteryFloorFromSlider(value);
    QCOMPARE(f->lidBatteryFloor(), floor);
    // The floor applies in the dock state at once but is stored only after a delay. Moving the
    // fixture's clock by that delay makes the write due without a real wait.
    f.clock.advance(UtilityDockState::floorStoreDelayMs);
    QCOMPARE(f.defaults.intValue(UtilityDockState::lidBatteryFloorKey), std::optional<qint64>(floor));
    QCOMPARE(model.batteryFloorText(), QString::number(floor) + '%');
}

void PowerGridTest::switchesAskTheDockState()
{
    DockPowerFixture f;
    f.start();
    PowerGridModel model(*f.state);
    model.setSize("tall");
    // Created after setSize, so the spy counts only signals that the switches cause.
    QSignalSpy changed(&model, &PowerGridModel::changed);
    QVERIFY(!rowOf(model, "display").value("on").toBool());

    model.setMode("display", true);
    QVERIFY(f.assertions.isHeld(Kind::Display));
    QVERIFY(rowOf(model, "display").value("on").toBool());
    QVERIFY(changed.count() > 0);

    model.setMode("system", true);
    model.setMode("lidClosed", true);
    QVERIFY(f.assertions.isHeld(Kind::System));
    QVERIFY(f.lid.ownsActiveHold());
    QVERIFY(rowOf(model, "lidClosed").value("on").toBool());
    QCOMPARE(model.message(), QStringLiteral("Lid-closed agent mode is active. Safety cutoff: 20% battery or "
                                             "serious heat."));

    // Removing the permission also has to end a hold that is already active, and the row must then
    // read as off.
    model.removePermission();
    QVERIFY(!f.lid.ownsActiveHold());
    QVERIFY(!rowOf(model, "lidClosed").value("on").toBool());
}

void PowerGridTest::refusedSwitchStaysOffAndSaysWhy()
{
    DockPowerFixture f;
    f.start();
    // The refusal is set up before the switch is asked for. The row shows what is really held, so
    // it stays off although true was requested.
    f.assertions.setRefusing(Kind::Display, true);
    PowerGridModel model(*f.state);
    model.setSize("half");
    model.setMode("display", true);
    QVERIFY(!rowOf(model, "display").value("on").toBool());
    QVERIFY(model.showsMessage());
    QCOMPARE(model.message(), QStringLiteral("Linux did not allow the display assertion."));
}

void PowerGridTest::lidRowCannotBeReachedWithoutTheFeature()
{
    DockPowerFixture f(false);
    f.start();
    PowerGridModel model(*f.state);
    model.setSize("full");
    QVERIFY(!rowOf(model, "lidClosed").value("switchable").toBool());
    QCOMPARE(model.footerSymbol(), QStringLiteral("info.circle"));
    // Goes past the greyed switch and calls the model directly: the request must stop there, with
    // nothing reaching the lid helper and no message shown.
    model.setMode("lidClosed", true);
    QCOMPARE(f.lid.requests(), 0);
    QVERIFY(!model.showsMessage());
}

void PowerGridTest::messageShowsInBothForms()
{
    DockPowerFixture f;
    f.start();
    PowerGridModel model(*f.state);
    for (const QString size : {"half", "full", "wide4", "tall", "tall4"}) {
        model.setSize(size);
        QVERIFY2(!model.showsMessage(), qPrintable(size));
    }
    // Changed through the dock state and not the model, so this also proves the model reports
    // changes it did not start itself.
    f->setSystemAwake(true);
    for (const QString size : {"half", "full", "wide4", "tall", "tall4"}) {
        model.setSize(size);
        QVERIFY2(model.showsMessage(), qPrintable(size));
        QCOMPARE(model.message(), QStringLiteral("Idle system sleep is paused."));
    }
}

// No window is created, so a core application is enough to run these tests.
QTEST_GUILESS_MAIN(PowerGridTest)
#include "PowerGridTest.moc"
