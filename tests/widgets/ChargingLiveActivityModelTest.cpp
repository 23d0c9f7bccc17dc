/*
 * Checks the charging model from power supply to screen: its snapshot, the four-second window that
 * a plug or unplug opens, the rim drawn from both, the stored switches and the settings pane. The
 * fixture swaps the supplies in memory, sends a power event and waits for refreshed() before
 * anything is compared. Window and fallback times run on a manual clock, while the readings
 * themselves arrive through the real event loop. The services and the snapshot feed are tested on
 * top of the same model, since they must signal only when what they show has changed.
 */
#include "ChargingCompositionServices.h"
#include "CompositionArtwork.h"
#include "Theme.h"
#include "ChargingLiveActivityModel.h"
#include "ChargingSnapshotFeed.h"
#include "Defaults.h"
#include "PowerSource.h"
#include "SystemSettings.h"
#include "QmlWarnings.h"

#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QTest>
#include <QtQml/qqmlextensionplugin.h>

// The QML module is linked in statically, so its plugin has to be imported by name or the engine
// would not find its types.
Q_IMPORT_QML_PLUGIN(Zorvane_WidgetsPlugin)

namespace {
// Only the exact status "Charging" sets isCharging. "Not charging" leaves it false, which together
// with online mains makes the plugged-in state. With a maximum of 100, the current capacity is the
// percentage itself.
PowerSupply battery(const QString& status, double percent)
{
    PowerSupply s;
    s.name = QStringLiteral("BAT0");
    s.type = QStringLiteral("Battery");
    s.status = status;
    s.isCharging = status == QLatin1String("Charging");
    s.currentCapacity = percent;
    s.maxCapacity = 100;
    return s;
}

PowerSupply mains(bool online)
{
    PowerSupply s;
    s.name = QStringLiteral("AC");
    s.type = QStringLiteral("Mains");
    s.online = online;
    return s;
}

// The model over in-memory supplies, events and settings, on a manual clock.
struct Fixture {
    MemoryDefaults defaults;
    ManualClock clock;
    MemoryPowerSource power;
    MemoryPowerSupplyEvents events;
    MemorySystemSettings settings;
    // Declared last, so the model is destroyed before the settings, events and supplies it was
    // given.
    std::unique_ptr<ChargingLiveActivityModel> model;

    Fixture() { onBattery(); }

    // With start false the model is built but has read nothing, which lets a test attach its spies
    // before the first reading.
    void make(bool start = true)
    {
        model = std::make_unique<ChargingLiveActivityModel>(
            defaults, clock, ChargingLiveActivityModel::powerSourceReader(power), &settings, &events, false);
        if (start)
            settle([this] { model->start(); });
    }
    // Runs what starts a reading and waits until the reading is applied.
    bool settle(const std::function<void()>& trigger)
    {
        // wait() counts only signals that arrive after it is called, so this works because
        // refreshed() comes from the event loop and not from inside trigger(). False means that no
        // reading was applied within 10 seconds.
        QSignalSpy applied(model.get(), &ChargingLiveActivityModel::refreshed);
        trigger();
        return applied.wait(10000);
    }
    void onBattery() { power.setSupplies(QList<PowerSupply>{mains(false), battery("Discharging", 60)}); }
    void pluggedIn() { power.setSupplies(QList<PowerSupply>{mains(true), battery("Not charging", 60)}); }
    void charging() { power.setSupplies(QList<PowerSupply>{mains(true), battery("Charging", 60)}); }
    // The supplies change first and the event follows, because the event starts the reading.
    // Changing them alone tells the model nothing until its fallback timer fires.
    bool plug(const std::function<void()>& change)
    {
        change();
        return settle([this] { events.notify(); });
    }
};
} // namespace

class ChargingLiveActivityModelTest : public QObject {
    Q_OBJECT
private slots:
    void init() { failOnQmlWarnings(); }
    void switchesReadFromTheDefaults_data();
    void switchesReadFromTheDefaults();
    void firstReadingMakesNoTransition();
    void unpluggingShowsTheRimForFourSecondsThenDropsItByItself();
    void compositionDrawsTheRimOnlyWhileVisible();
    void liveStylesReadTheReading();
    void aSecondTransitionRestartsTheWindow();
    void windowIgnoresWallClockJumps();
    void pluggedInSwitchOffShowsOnlyTheWindow();
    void disablingClearsTheWindowAndStores();
    void settingTheSameValueStoresNothing();
    void noReadingClearsEverything();
    void fallbackTimerFollowsPowerSaving();
    void powerProfileChangeReadsAgain();
    void paneFollowsTheModel();
};

void ChargingLiveActivityModelTest::switchesReadFromTheDefaults_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<QVariant>("stored");  // invalid: nothing stored
    QTest::addColumn<bool>("expected");
    // Three rows for each of the three keys. All the switches are on by default, and a stored 0 is
    // not taken as false: only a real bool can turn one off.
    for (const char* key : {"charging.liveActivity.enabled", "charging.liveActivity.showEstimate",
                            "charging.liveActivity.showWhenPluggedIn"}) {
        QTest::addRow("%s missing", key) << QString(key) << QVariant() << true;
        QTest::addRow("%s false", key) << QString(key) << QVariant(false) << false;
        QTest::addRow("%s a number counts as missing", key) << QString(key) << QVariant(0) << true;
    }
}

void ChargingLiveActivityModelTest::switchesReadFromTheDefaults()
{
    QFETCH(QString, key);
    QFETCH(QVariant, stored);
    QFETCH(bool, expected);
    Fixture f;
    // Stored by its own type, so that the 0 reaches the defaults as a number and not as a bool.
    if (stored.typeId() == QMetaType::Bool)
        f.defaults.setBool(key, stored.toBool());
    else if (stored.isValid())
        f.defaults.setInt(key, stored.toInt());
    f.make(false);
    const bool value = key.endsWith("enabled")        ? f.model->isEnabled()
                       : key.endsWith("showEstimate") ? f.model->showEstimate()
                                                      : f.model->showWhenPluggedIn();
    QCOMPARE(value, expected);
    QVERIFY(!f.model->isMonitoring());
}

// A transition needs an earlier reading to differ from. The first one has none, so a machine that
// is already charging opens no window.
void ChargingLiveActivityModelTest::firstReadingMakesNoTransition()
{
    Fixture f;
    f.charging();
    f.make();
    QVERIFY(f.model->snapshot());
    QCOMPARE(f.model->stateName(), QStringLiteral("charging"));
    QVERIFY(!f.model->transition());
    // Charging shows the rim without any window.
    QVERIFY(f.model->rimIsVisible(f.clock.now().addSecs(3600)));
}

void ChargingLiveActivityModelTest::unpluggingShowsTheRimForFourSecondsThenDropsItByItself()
{
    Fixture f;
    f.charging();
    f.make();
    ChargingCompositionServices services(*f.model, f.clock);
    QSignalSpy changed(&services, &CompositionServices::changed);

    QVERIFY(f.plug([&] { f.onBattery(); }));
    QCOMPARE(f.model->transition()->kind, ChargingTransitionKind::Disconnected);
    QVERIFY(services.rimIsVisible(f.clock.now()));
    QCOMPARE(changed.count(), 0);  // shown before, shown still

    // The two steps pin the end of the window: still visible at 3999 ms, gone at 4000 ms.
    f.clock.advance(3999);
    QVERIFY(services.rimIsVisible(f.clock.now()));
    QCOMPARE(changed.count(), 0);
    f.clock.advance(1);
    QVERIFY(!f.model->transition());
    QVERIFY(!services.rimIsVisible(f.clock.now()));
    QCOMPARE(changed.count(), 1);  // the overlay learns without polling

    // Plugging in opens a window of its own, and its end is told again.
    QVERIFY(f.plug([&] { f.pluggedIn(); }));
    QCOMPARE(f.model->transition()->kind, ChargingTransitionKind::Connected);
    // One signal for the rim going out and one for its return. Unplugging gave none, as the window
    // took over from charging without a gap.
    QCOMPARE(changed.count(), 2);  // plugged in shows the rim again, the switch being on
    // No callback has been set, so no display counts as having its dock open.
    QVERIFY(!services.dockExpanded("DP-1"));
}

void ChargingLiveActivityModelTest::compositionDrawsTheRimOnlyWhileVisible()
{
    Fixture f;
    f.make();
    ChargingCompositionServices services(*f.model, f.clock);
    CompositionArtwork composition;
    composition.automaticChargingRim = true;
    composition.displayID = QStringLiteral("DP-1");
    // Gives -1 when nothing is drawn. The 60 compared below is the id of the rim's layer, not the
    // battery's 60 percent.
    const auto firstID = [&] {
        const QList<Theme> layers = composition.renderedLayers(&services, f.clock.now());
        return layers.isEmpty() ? -1 : layers.first().id;
    };
    QCOMPARE(firstID(), -1);
    QVERIFY(f.plug([&] { f.charging(); }));
    QCOMPARE(firstID(), 60);
    QVERIFY(f.plug([&] { f.onBattery(); }));
    QCOMPARE(firstID(), 60);  // the unplugging window
    f.clock.advance(4000);
    QCOMPARE(firstID(), -1);

    // An open dock keeps the rim off that display.
    QVERIFY(f.plug([&] { f.charging(); }));
    QSignalSpy changed(&services, &CompositionServices::changed);
    // Setting the callback signals at once, without a power event. The id matches the
    // composition's displayID, so the rim goes although the battery is still charging.
    services.setDockExpanded([](const QString& id) { return id == QLatin1String("DP-1"); });
    QCOMPARE(changed.count(), 1);
    QCOMPARE(firstID(), -1);
}

void ChargingLiveActivityModelTest::liveStylesReadTheReading()
{
    Fixture f;
    // Not started yet, so the feed and its spy are in place before the first reading and see it as
    // a change from nothing.
    f.make(false);
    ChargingSnapshotFeed snapshots(*f.model);
    QSignalSpy changed(&snapshots, &ChargingSnapshotSource::changed);
    QVERIFY(!snapshots.snapshot());
    QVERIFY(f.settle([&] { f.model->start(); }));
    QCOMPARE(snapshots.snapshot(), std::optional(ChargingSnapshot{60, ChargingSnapshot::State::Discharging}));
    QCOMPARE(changed.count(), 1);
    // The same battery read again wakes nothing.
    QVERIFY(f.settle([&] { f.clock.advance(30000); }));
    // The 30000 ms fired the fallback timer and a reading was applied, but level and state were
    // equal, so the feed stayed silent.
    QCOMPARE(changed.count(), 1);
    QVERIFY(f.plug([&] { f.charging(); }));
    QCOMPARE(snapshots.snapshot(), std::optional(ChargingSnapshot{60, ChargingSnapshot::State::Charging}));
    QCOMPARE(changed.count(), 2);
}

void ChargingLiveActivityModelTest::aSecondTransitionRestartsTheWindow()
{
    Fixture f;
    // Stored before make(), so the model starts with it off and being plugged in shows no rim of
    // its own.
    f.defaults.setBool("charging.liveActivity.showWhenPluggedIn", false);
    f.make();
    QVERIFY(f.plug([&] { f.pluggedIn(); }));
    const QDateTime first = f.model->transition()->occurredAt;
    f.clock.advance(3000);
    QVERIFY(f.plug([&] { f.onBattery(); }));
    QCOMPARE(f.model->transition()->kind, ChargingTransitionKind::Disconnected);
    QVERIFY(f.model->transition()->occurredAt > first);
    // Plugged in at 0 ms and unplugged at 3000 ms. This step reaches 4500 ms, past the first end
    // at 4000, and the next reaches 7000 ms, where the second window closes.
    f.clock.advance(1500);  // past the first window's end
    QVERIFY(f.model->transition());
    QVERIFY(f.model->rimIsVisible(f.clock.now()));
    f.clock.advance(2500);
    QVERIFY(!f.model->transition());
    QVERIFY(!f.model->rimIsVisible(f.clock.now()));
}

void ChargingLiveActivityModelTest::windowIgnoresWallClockJumps()
{
    Fixture f;
    f.charging();
    f.make();
    QVERIFY(f.plug([&] { f.onBattery(); }));
    f.clock.advance(1000);
    // The user sets the clock an hour back, then forward: the window still has 3 s.
    f.clock.setWallTime(f.clock.now().addSecs(-3600));
    QVERIFY(f.model->rimIsVisible(f.clock.now()));
    f.clock.setWallTime(f.clock.now().addSecs(7200));
    QVERIFY(f.model->rimIsVisible(f.clock.now()));
    // With 1000 ms gone, the window reaches from 1000 ms before the present to 3000 ms after it,
    // whatever the wall clock says. Its end is not part of it, and 1001 ms back lies just before
    // its start.
    QVERIFY(!f.model->rimIsVisible(f.clock.now().addMSecs(3000)));
    QVERIFY(!f.model->rimIsVisible(f.clock.now().addMSecs(-1001)));
}

void ChargingLiveActivityModelTest::pluggedInSwitchOffShowsOnlyTheWindow()
{
    Fixture f;
    f.make();
    f.model->setShowWhenPluggedIn(false);
    QVERIFY(f.plug([&] { f.pluggedIn(); }));
    QVERIFY(f.model->rimIsVisible(f.clock.now()));
    f.clock.advance(4000);
    QVERIFY(!f.model->rimIsVisible(f.clock.now()));
    // The switch acts on the present state: the rim returns with no new transition, because the
    // machine is still plugged in.
    f.model->setShowWhenPluggedIn(true);
    QVERIFY(f.model->rimIsVisible(f.clock.now()));
}

void ChargingLiveActivityModelTest::disablingClearsTheWindowAndStores()
{
    Fixture f;
    f.make();
    QVERIFY(f.plug([&] { f.charging(); }));
    QVERIFY(f.model->transition());
    // Switching off also starts a reading, hence the settle().
    QVERIFY(f.settle([&] { f.model->setEnabled(false); }));
    QVERIFY(!f.model->transition());
    QCOMPARE(f.defaults.boolValue("charging.liveActivity.enabled"), std::optional<bool>(false));
    QVERIFY(!f.model->rimIsVisible(f.clock.now()));  // charging, yet off
    // Transitions are not worked out while off.
    QVERIFY(f.plug([&] { f.onBattery(); }));
    QVERIFY(!f.model->transition());
    // Readings go on while the animation is off; only transitions and the rim stop.
    QVERIFY(f.model->snapshot());
}

void ChargingLiveActivityModelTest::settingTheSameValueStoresNothing()
{
    Fixture f;
    f.make();
    QSignalSpy stored(&f.defaults, &Defaults::valueChanged);
    QSignalSpy applied(f.model.get(), &ChargingLiveActivityModel::refreshed);
    // Nothing is stored yet and all three default to true, so setting true is no change and must
    // not write the default out.
    f.model->setEnabled(true);
    f.model->setShowEstimate(true);
    f.model->setShowWhenPluggedIn(true);
    QCOMPARE(stored.count(), 0);
    QVERIFY(!applied.wait(50));  // and nothing was read

    f.model->setShowEstimate(false);
    QCOMPARE(f.defaults.boolValue("charging.liveActivity.showEstimate"), std::optional<bool>(false));
}

void ChargingLiveActivityModelTest::noReadingClearsEverything()
{
    Fixture f;
    f.charging();
    f.make();
    QVERIFY(f.plug([&] { f.onBattery(); }));
    QVERIFY(f.model->transition());
    QVERIFY(!f.model->batteryAbsent());
    QVERIFY(f.plug([&] { f.power.setSupplies(std::nullopt); }));
    QVERIFY(!f.model->snapshot());
    // Absent means that a reading found no battery. The open window is dropped with it, before its
    // four seconds are over.
    QVERIFY(f.model->batteryAbsent());
    QVERIFY(!f.model->transition());
    QVERIFY(!f.model->rimIsVisible(f.clock.now()));
    QCOMPARE(f.model->fallbackInterval(), 30000);
    // A battery that comes back is no longer absent.
    QVERIFY(f.plug([&] { f.onBattery(); }));
    QVERIFY(!f.model->batteryAbsent());
}

void ChargingLiveActivityModelTest::fallbackTimerFollowsPowerSaving()
{
    Fixture f;
    f.make();
    QCOMPARE(f.model->fallbackInterval(), 30000);
    QSignalSpy applied(f.model.get(), &ChargingLiveActivityModel::refreshed);
    f.clock.advance(30000);
    QVERIFY(applied.wait(10000));

    f.settings.setLowPowerMode(true);  // also a trigger of its own
    // The new mode is seen only after a reading that runs in the background, so this polls until
    // the snapshot carries it.
    QTRY_VERIFY(f.model->snapshot() && f.model->snapshot()->lowPowerMode);
    QCOMPARE(f.model->fallbackInterval(), 60000);
    applied.clear();
    // With power saving on, the first 30 seconds bring no reading; the second step completes the
    // 60 and does.
    f.clock.advance(30000);
    QVERIFY(!applied.wait(50));
    f.clock.advance(30000);
    QVERIFY(applied.wait(10000));
}

void ChargingLiveActivityModelTest::powerProfileChangeReadsAgain()
{
    Fixture f;
    f.make();
    // The supplies change without a power event, so only the settings signal below can make the
    // model notice that it is charging.
    f.charging();
    QVERIFY(f.settle([&] { f.settings.setLowPowerMode(false); }));
    QCOMPARE(f.model->stateName(), QStringLiteral("charging"));
}

void ChargingLiveActivityModelTest::paneFollowsTheModel()
{
    Fixture f;
    f.make();
    QVERIFY(f.plug([&] { f.charging(); }));
    QQmlEngine engine;
    engine.addImportPath(QStringLiteral("qrc:/"));
    QQmlComponent component(&engine, QUrl(QStringLiteral("qrc:/Zorvane/Widgets/ChargingLiveActivitySettings.qml")));
    // Declared after the engine and the fixture, so the pane is destroyed before the engine and
    // model it uses.
    std::unique_ptr<QObject> pane(component.createWithInitialProperties(
        {{QStringLiteral("model"), QVariant::fromValue(f.model.get())}, {QStringLiteral("onDarkBackground"), true}}));
    QVERIFY2(pane, qPrintable(component.errorString()));
    auto* item = qobject_cast<QQuickItem*>(pane.get());
    auto* animation = item->findChild<QQuickItem*>("chargingAnimation");
    auto* estimate = item->findChild<QQuickItem*>("showTimeEstimate");
    auto* plugged = item->findChild<QQuickItem*>("showWhilePluggedIn");
    auto* caption = item->findChild<QQuickItem*>("caption");
    QVERIFY(animation && estimate && plugged && caption);
    QVERIFY(caption->property("text").toString().startsWith("Uses your Battery Rim style"));
    QVERIFY(plugged->isEnabled());

    // Optional: when the variable is set, the pane is drawn in a window and the picture saved to
    // the path it holds.
    if (qEnvironmentVariableIsSet("ZORVANE_RENDER_PNG")) {
        QQuickWindow window;
        window.setColor(QColor(30, 30, 32));
        window.resize(360, 200);
        item->setParentItem(window.contentItem());
        item->setWidth(340);
        window.show();
        QTest::qWait(100);
        window.grabWindow().save(qEnvironmentVariable("ZORVANE_RENDER_PNG"));
        // Detached before the local window goes, since the checks below still use the pane.
        item->setParentItem(nullptr);
    }

    QVERIFY(f.model->transition());
    // Both methods are called by name because the switch is known here only as a QQuickItem. They
    // run inside settle() as turning the animation off reads the battery again.
    QVERIFY(f.settle([&] { QMetaObject::invokeMethod(animation, "toggle"); QMetaObject::invokeMethod(animation, "toggled"); }));
    QVERIFY(!f.model->isEnabled());
    QVERIFY(!f.model->transition());
    // The plugged-in switch only affects the rim and is disabled with it, while the time estimate
    // can still be changed.
    QVERIFY(!plugged->isEnabled());
    QVERIFY(estimate->isEnabled());
    QCOMPARE(caption->property("text").toString(),
             QStringLiteral("Charging animation is off. Battery information stays available here."));
    QCOMPARE(f.defaults.boolValue("charging.liveActivity.enabled"), std::optional<bool>(false));
}

// Windows and Quick items need a GUI application, so the guiless main will not do here.
QTEST_MAIN(ChargingLiveActivityModelTest)
#include "ChargingLiveActivityModelTest.moc"
