/*
 * Exercises the power half of UtilityDockState with fakes for the lid hold, the assertions, the
 * battery, the heat reading and the clock, so conditions and timers can be set without real
 * waiting. Stored defaults are filled before start(), where they are read back; a test then calls
 * setters and compares the published message, the stored flags and what the fakes hold. Time moves
 * when a test advances the fixture's clock, but battery readings come from another thread, so a
 * check is complete once settleSafetyCheck() or a lidSafetyChecked spy has seen it. Wishes for the
 * two assertions outlive a run, while the lid hold ends with it.
 */
#include "DockFixtures.h"

#include <QMutex>
#include <QSignalSpy>
#include <QThread>
#include <QTest>

using Kind = PowerAssertionKind;

namespace {
// "none" (no system battery), "unreadable" (no list), else batteries as
// "percent status" separated by commas; a status of "-" is not reported and
// a percent of "-" cannot be read.
std::optional<QList<PowerSupply>> batteries(const QString& spec)
{
    // An absent list and a list without batteries are different answers: the safety check gives up
    // the hold for the first and keeps it for the second.
    if (spec == QLatin1String("unreadable"))
        return std::nullopt;
    QList<PowerSupply> out;
    // Mains comes first in every readable list, so the state has to find batteries by type and
    // cannot take the first entry for one.
    PowerSupply mains;
    mains.name = QStringLiteral("AC");
    mains.type = QStringLiteral("Mains");
    out << mains;
    if (spec == QLatin1String("none"))
        return out;
    for (const QString& one : spec.split(QLatin1Char(','))) {
        const QStringList parts = one.split(QLatin1Char(' '));
        PowerSupply s;
        // Mains already fills one place, so the first battery gets 1 - 1 = 0 and is BAT0, the next
        // one BAT1.
        s.name = QStringLiteral("BAT%1").arg(out.size() - 1);
        s.type = QStringLiteral("Battery");
        // A "-" leaves both capacities at their defaults, which is how a battery without a
        // readable charge looks.
        if (parts[0] != QLatin1String("-")) {
            s.currentCapacity = parts[0].toDouble();
            s.maxCapacity = 100;
        }
        // Each entry needs a space, as parts[1] is read unchecked. "15 Not charging" splits into
        // three parts, so "Not" alone stands for the status and the full text is put back here;
        // isCharging stays false for it.
        if (parts[1] != QLatin1String("-")) {
            s.status = parts[1] == QLatin1String("Not") ? QStringLiteral("Not charging") : parts[1];
            s.isCharging = parts[1] == QLatin1String("Charging");
        }
        out << s;
    }
    return out;
}
} // namespace

// Each slot builds its own fixture, so no defaults, holds or timers carry over between tests or
// rows. QTest calls a _data slot first and then runs the slot of the same name once per row.
class UtilityDockPowerTest : public QObject {
    Q_OBJECT
private slots:
    void safetyCutoff_data();
    void safetyCutoff();
    void failedSafetySwitchOffIsRetried();
    void raisedFloorChecksAtOnce();
    void batteryIsReadOffTheGuiThread();
    void sliderDragChecksOnceMoreWithTheNewestFloor();
    void floorIsStoredOnceTheSliderRests();
    void holdOfAnotherRunIsNotAdopted();

    void displayAssertionTakenOnce();
    void switchingOffWithNothingHeldStillStores();
    void refusedAssertionKeepsTheWish();
    void restoreAtStartTakesBothAssertions();
    void nothingRestoredWithoutActivation();
    void shutdownLetsGoAndKeepsTheWishes();

    void lidModeResults_data();
    void lidModeResults();
    void lidAnswerArrivesLater();
    void settersClampAndStore();
};

// Each row changes the battery and heat after the mode is on and names the message the next check
// must leave. The floor is inclusive: 20% at a floor of 20 cuts off, 21% does not. Heat is judged
// before the battery, and a reading that fails counts as a reason to let go.
void UtilityDockPowerTest::safetyCutoff_data()
{
    QTest::addColumn<QString>("battery");
    QTest::addColumn<ThermalState>("thermal");
    QTest::addColumn<bool>("heatReadable");
    QTest::addColumn<int>("floor");
    QTest::addColumn<QString>("cutoffMessage"); // empty: the hold stays

    const auto nominal = ThermalState::Nominal;
    QTest::newRow("discharging at the floor") << "20 Discharging" << nominal << true << 20
                                              << "Battery reached 20%. Lid-closed mode turned off.";
    QTest::newRow("discharging below the floor") << "7 Discharging" << nominal << true << 20
                                                 << "Battery reached 7%. Lid-closed mode turned off.";
    QTest::newRow("discharging one above the floor") << "21 Discharging" << nominal << true << 20 << "";
    // Charge matters only while a battery discharges, so 3% on the charger keeps the hold, and so
    // does 15% plugged in but not charging.
    QTest::newRow("charging far below the floor") << "3 Charging" << nominal << true << 20 << "";
    QTest::newRow("plugged in, not charging") << "15 Not charging" << nominal << true << 20 << "";
    // The charges are taken together: 30 + 10 of 100 + 100 is 20%. One discharging battery is
    // enough for the floor to apply, even with the other one idle. Judging the batteries singly
    // would report 10%, or nothing for the 30% one.
    QTest::newRow("two batteries, together at the floor")
        << "30 Discharging,10 Not charging" << nominal << true << 20 << "Battery reached 20%. Lid-closed mode turned off.";
    // The highest floor is used here to show that a desktop machine without a battery is not
    // mistaken for one at 0%.
    QTest::newRow("no battery at all") << "none" << nominal << true << 50 << "";
    QTest::newRow("fair heat is fine") << "100 Full" << ThermalState::Fair << true << 20 << "";
    QTest::newRow("serious heat, full battery")
        << "100 Full" << ThermalState::Serious << true << 20 << "Computer temperature is high. Lid-closed mode turned off.";
    QTest::newRow("critical heat wins over a low battery")
        << "5 Discharging" << ThermalState::Critical << true << 20
        << "Computer temperature is high. Lid-closed mode turned off.";
    // The charge of 80% in the second of these rows is well above the floor; the unknown status
    // alone ends the hold, since the battery might be discharging.
    const QString unreadable = "The battery could not be read. Lid-closed mode turned off.";
    QTest::newRow("power supplies unreadable") << "unreadable" << nominal << true << 20 << unreadable;
    QTest::newRow("battery status not reported") << "80 -" << nominal << true << 20 << unreadable;
    QTest::newRow("battery charge unreadable") << "- Discharging" << nominal << true << 20 << unreadable;
    const QString heatUnreadable = "The temperature could not be read. Lid-closed mode turned off.";
    QTest::newRow("a sensor with trip points unreadable")
        << "100 Full" << nominal << false << 20 << heatUnreadable;
    // A sensor that reports critical heat decides the message even if another one fails; the
    // failure is reported when no readable sensor is too hot.
    QTest::newRow("unreadable sensor beside a critical one")
        << "100 Full" << ThermalState::Critical << false << 20
        << "Computer temperature is high. Lid-closed mode turned off.";
    QTest::newRow("unreadable heat wins over a low battery")
        << "5 Discharging" << nominal << false << 20 << heatUnreadable;
}

// Switches the mode on under the fixture's starting conditions, then applies the row's conditions
// and steps to the first scheduled check. Kept and dropped holds are compared in full, since the
// hold, the property, the message, the timer and the stored flag have to agree.
void UtilityDockPowerTest::safetyCutoff()
{
    QFETCH(QString, battery);
    QFETCH(ThermalState, thermal);
    QFETCH(bool, heatReadable);
    QFETCH(int, floor);
    QFETCH(QString, cutoffMessage);

    DockPowerFixture f;
    // Written before start(), because the state takes its floor from the defaults when it is
    // built. The floors used, 20 and 50, are inside the accepted range, so the message shows them
    // unchanged.
    f.defaults.setInt(UtilityDockState::lidBatteryFloorKey, floor);
    f.start();
    f->setLidClosedAwake(true);
    QVERIFY(f->keepLidClosedAwake());
    QVERIFY(f->safetyCheckScheduled());
    const QString activeMessage = f->powerMessage();
    QCOMPARE(activeMessage, QStringLiteral("Lid-closed agent mode is active. Safety cutoff: %1% battery or serious "
                                           "heat.").arg(floor));

    // Changed after switching on, so that a cutoff can come from the scheduled check alone.
    f.battery.setSupplies(batteries(battery));
    f.settings.setThermalState(thermal);
    f.settings.setThermalReadable(heatReadable);
    // Nothing is cut off before the check comes round.
    f.clock.advance(14999);
    QVERIFY(f.lid.ownsActiveHold());
    // 14999 + 1 completes the 15000 ms interval. The timer starts the reading, but its answer
    // arrives through the event loop, hence the settling step before anything is compared.
    f.clock.advance(1);
    QVERIFY(f.settleSafetyCheck());

    if (cutoffMessage.isEmpty()) {
        QVERIFY(f.lid.ownsActiveHold());
        QVERIFY(f->keepLidClosedAwake());
        QCOMPARE(f->powerMessage(), activeMessage);
        QVERIFY(f->safetyCheckScheduled());
        QCOMPARE(f.defaults.booleanValue(UtilityDockState::lidHoldOwnedKey), std::optional<bool>(true));
    } else {
        QVERIFY(!f.lid.ownsActiveHold());
        QVERIFY(!f->keepLidClosedAwake());
        QCOMPARE(f->powerMessage(), cutoffMessage);
        QVERIFY(!f->safetyCheckScheduled());
        // The flag must be stored as false, not just be missing, so that the next start does not
        // find a claim to a hold that is gone.
        QCOMPARE(f.defaults.booleanValue(UtilityDockState::lidHoldOwnedKey), std::optional<bool>(false));
    }
}

// A cutoff whose release fails must not pretend to have worked: dropping the property or the timer
// here would leave the lid held with nothing left to release it.
void UtilityDockPowerTest::failedSafetySwitchOffIsRetried()
{
    DockPowerFixture f;
    f.start();
    f->setLidClosedAwake(true);
    f.setBattery(10, "Discharging");
    // Set after the hold was granted, so "busy" hits the release and not the request.
    f.lid.setFailure("busy");
    f.clock.advance(15000);
    QVERIFY(f.settleSafetyCheck());
    // Silent: the hold and the message stay, and the check keeps running.
    QVERIFY(f->keepLidClosedAwake());
    QVERIFY(f->powerMessage().startsWith("Lid-closed agent mode is active."));
    QVERIFY(f->safetyCheckScheduled());

    // With the failure cleared, the next interval finds the same 10% below the default floor of 20
    // and the release goes through, now with its message.
    f.lid.setFailure({});
    f.clock.advance(15000);
    QVERIFY(f.settleSafetyCheck());
    QVERIFY(!f->keepLidClosedAwake());
    QCOMPARE(f->powerMessage(), QStringLiteral("Battery reached 10%. Lid-closed mode turned off."));
}

// The hold starts at 45%, above the default floor of 20. Asking for 60 is clamped to 50, and 45 is
// below that, so the cutoff comes without the clock being advanced: the setter starts a check
// itself instead of leaving up to 15 seconds to the timer.
void UtilityDockPowerTest::raisedFloorChecksAtOnce()
{
    DockPowerFixture f;
    f.start();
    f.setBattery(45, "Discharging");
    f->setLidClosedAwake(true);
    QVERIFY(f->keepLidClosedAwake());
    f->setLidBatteryFloor(60);
    QCOMPARE(f->lidBatteryFloor(), 50);
    QVERIFY(f.settleSafetyCheck());
    QVERIFY(!f->keepLidClosedAwake());
    QCOMPARE(f->powerMessage(), QStringLiteral("Battery reached 45%. Lid-closed mode turned off."));
}

namespace {
// Records the threads the battery is read from.
class ThreadRecordingPowerSource : public MemoryPowerSource {
public:
    std::optional<QList<PowerSupply>> supplies() const override
    {
        // A worker thread appends while the test thread may be reading the list, so both sides
        // take the mutex.
        QMutexLocker lock(&m_threadsMutex);
        m_threads << QThread::currentThread();
        return MemoryPowerSource::supplies();
    }
    // Returns a copy made under the lock, so the caller can loop over it without holding the
    // mutex.
    QList<QThread*> threads() const
    {
        QMutexLocker lock(&m_threadsMutex);
        return m_threads;
    }

private:
    // Mutable because supplies() is const in the interface and still has to lock and record.
    mutable QMutex m_threadsMutex;
    mutable QList<QThread*> m_threads;
};
} // namespace

// Builds a second state around the recording source, with the fixture's other services. Both ways
// into a check are covered: the one a raised floor starts at once and the one the timer starts
// after 15000 ms.
void UtilityDockPowerTest::batteryIsReadOffTheGuiThread()
{
    DockPowerFixture f;
    // Declared before the state, so it is destroyed after it and outlives the object that reads
    // from it.
    ThreadRecordingPowerSource battery;
    UtilityDockState state(f.defaults, DockPowerServices{f.assertions, f.lid, battery, f.settings, f.clock}, true);
    state.setLidClosedAwake(true);
    QSignalSpy checked(&state, &UtilityDockState::lidSafetyChecked);
    state.setLidBatteryFloor(30);
    // wait() runs the event loop, which delivers the worker's answer to this thread; it returns
    // false after ten seconds without a signal.
    QVERIFY(checked.wait(10000));
    f.clock.advance(15000);
    QVERIFY(checked.wait(10000));
    // Without this the loop below would pass on an empty list and prove nothing.
    QVERIFY(!battery.threads().isEmpty());
    for (QThread* thread : battery.threads())
        QVERIFY(thread != QThread::currentThread());
}

// Floors that arrive while a reading is under way must not each cause a finished check. Of 20, 25,
// 30 and 35 only the last is at or above the battery's 33%, so the cutoff shows that the newest
// floor was compared and not the one the reading began with.
void UtilityDockPowerTest::sliderDragChecksOnceMoreWithTheNewestFloor()
{
    DockPowerFixture f;
    f.start();
    f.setBattery(33, "Discharging");
    f->setLidClosedAwake(true);
    // Created after switching on, so the count covers the drag.
    QSignalSpy checked(f.state.get(), &UtilityDockState::lidSafetyChecked);
    // Steps of one drag arrive before the first reading comes back.
    for (const int floor : {20, 25, 30, 35})
        f->setLidBatteryFloor(floor);
    QVERIFY(checked.wait(10000));
    // Gives a surplus check the chance to deliver its signal before the count is taken.
    QCoreApplication::processEvents();
    QCOMPARE(checked.count(), 1);
    QVERIFY(!f->keepLidClosedAwake());
    QCOMPARE(f->powerMessage(), QStringLiteral("Battery reached 33%. Lid-closed mode turned off."));
}

// Each step is published at once but written after a pause, and a new step restarts the pause. The
// 25 is replaced one millisecond before it would be stored; after another delay - 1 the defaults
// are still empty, and the last millisecond stores 40.
void UtilityDockPowerTest::floorIsStoredOnceTheSliderRests()
{
    DockPowerFixture f;
    f.start();
    QSignalSpy published(f.state.get(), &UtilityDockState::lidBatteryFloorChanged);
    f->setLidBatteryFloor(25);
    f.clock.advance(UtilityDockState::floorStoreDelayMs - 1);
    f->setLidBatteryFloor(40);
    QCOMPARE(published.count(), 2);
    QCOMPARE(f->lidBatteryFloor(), 40);
    f.clock.advance(UtilityDockState::floorStoreDelayMs - 1);
    QCOMPARE(f.defaults.intValue(UtilityDockState::lidBatteryFloorKey), std::nullopt);
    f.clock.advance(1);
    QCOMPARE(f.defaults.intValue(UtilityDockState::lidBatteryFloorKey), std::optional<qint64>(40));

    // Quitting inside the pause still stores the last step.
    f->setLidBatteryFloor(15);
    // The clock is not advanced here, so the 15 reaches the defaults through shutdown() itself and
    // not through the timer.
    f->shutdown();
    QCOMPARE(f.defaults.intValue(UtilityDockState::lidBatteryFloorKey), std::optional<qint64>(15));
}

// An inhibitor lives as long as the process that took it, so a stored flag says nothing about a
// hold now. Start-up clears the flag without asking the lid service for anything, and leaves no
// timer running.
void UtilityDockPowerTest::holdOfAnotherRunIsNotAdopted()
{
    // The last run ended without shutdown; its inhibitor ended with it.
    DockPowerFixture f;
    f.defaults.setBool(UtilityDockState::lidHoldOwnedKey, true);
    f.start();
    QVERIFY(!f->keepLidClosedAwake());
    QCOMPARE(f.lid.requests(), 0);
    QCOMPARE(f.defaults.booleanValue(UtilityDockState::lidHoldOwnedKey), std::optional<bool>(false));
    QVERIFY(!f->safetyCheckScheduled());
    QCOMPARE(f.clock.activeTimerCount(), 0);
}

// Asking twice must not take a second assertion, as one release would then leave the other in
// place. The message is still announced for both calls, hence two signals for one creation.
void UtilityDockPowerTest::displayAssertionTakenOnce()
{
    DockPowerFixture f;
    f.start();
    QSignalSpy messages(f.state.get(), &UtilityDockState::powerMessageChanged);
    f->setDisplayAwake(true);
    f->setDisplayAwake(true);
    QCOMPARE(f.assertions.created(Kind::Display), 1);
    QCOMPARE(f.assertions.holder(Kind::Display), std::optional<QString>("Zorvane · Keep screen on"));
    QCOMPARE(messages.count(), 2);
    QCOMPARE(f->powerMessage(), QStringLiteral("Display sleep is paused."));
    QVERIFY(f->keepDisplayAwake());
    QCOMPARE(f.defaults.booleanValue(UtilityDockState::keepDisplayAwakeKey), std::optional<bool>(true));

    f->setSystemAwake(true);
    QCOMPARE(f.assertions.holder(Kind::System), std::optional<QString>("Zorvane · Agent awake"));
    QCOMPARE(f->powerMessage(), QStringLiteral("Idle system sleep is paused."));

    // The two assertions are independent: releasing the display one leaves the system one held,
    // and the message follows the latest action.
    f->setDisplayAwake(false);
    QVERIFY(!f.assertions.isHeld(Kind::Display));
    QVERIFY(f.assertions.isHeld(Kind::System));
    QCOMPARE(f->powerMessage(), QStringLiteral("Display sleep follows the desktop's settings."));
}

// Off is a choice of its own: it is stored as false, which differs from a key that was not set,
// even with no assertion to release.
void UtilityDockPowerTest::switchingOffWithNothingHeldStillStores()
{
    DockPowerFixture f;
    f.start();
    f->setSystemAwake(false);
    QCOMPARE(f.defaults.booleanValue(UtilityDockState::keepSystemAwakeKey), std::optional<bool>(false));
    QCOMPARE(f->powerMessage(), QStringLiteral("System sleep follows Linux settings."));
}

// A refusal changes the message and nothing else. The key stays unset, so a failed attempt does
// not turn into a wish that the next start would try to restore.
void UtilityDockPowerTest::refusedAssertionKeepsTheWish()
{
    DockPowerFixture f;
    f.start();
    f.assertions.setRefusing(Kind::System, true);
    f->setSystemAwake(true);
    QVERIFY(!f->keepSystemAwake());
    QVERIFY(!f.defaults.booleanValue(UtilityDockState::keepSystemAwakeKey));
    QCOMPARE(f->powerMessage(), QStringLiteral("Linux did not allow the system assertion."));

    f.assertions.setRefusing(Kind::Display, true);
    f->setDisplayAwake(true);
    QCOMPARE(f->powerMessage(), QStringLiteral("Linux did not allow the display assertion."));

    // Without power services nothing is allowed, and nothing is stored.
    MemoryDefaults bare;
    // This constructor takes no power services, so the setters have nothing to call and must
    // answer with a message instead.
    UtilityDockState plain(bare, f.clock);
    plain.setDisplayAwake(true);
    QCOMPARE(plain.powerMessage(), QStringLiteral("Linux did not allow the display assertion."));
    QVERIFY(!bare.booleanValue(UtilityDockState::keepDisplayAwakeKey));
    plain.setLidClosedAwake(true);
    QCOMPARE(plain.powerMessage(), QStringLiteral("Lid-closed mode is unavailable in this build."));
}

// Stored wishes are carried out during start-up. Both assertions write the one message, and the
// system's text is what remains. Lid permission reads as installed before any request is made;
// lidModeResults shows a refusal taking it back.
void UtilityDockPowerTest::restoreAtStartTakesBothAssertions()
{
    DockPowerFixture f;
    f.defaults.setBool(UtilityDockState::keepDisplayAwakeKey, true);
    f.defaults.setBool(UtilityDockState::keepSystemAwakeKey, true);
    f.start();
    QVERIFY(f.assertions.isHeld(Kind::Display));
    QVERIFY(f.assertions.isHeld(Kind::System));
    QVERIFY(f->keepDisplayAwake());
    QVERIFY(f->keepSystemAwake());
    QCOMPARE(f->powerMessage(), QStringLiteral("Idle system sleep is paused."));
    QVERIFY(f->lidPermissionInstalled());
}

// Starting with false leaves a stored wish alone: no assertion is taken and no message appears.
void UtilityDockPowerTest::nothingRestoredWithoutActivation()
{
    DockPowerFixture f;
    f.defaults.setBool(UtilityDockState::keepDisplayAwakeKey, true);
    f.start(false);
    QVERIFY(!f.assertions.isHeld(Kind::Display));
    QVERIFY(!f->keepDisplayAwake());
    QVERIFY(f->powerMessage().isEmpty());
}

// Separates what belongs to the run from what belongs to the user. The hold, the assertions and
// the timer end and the lid flag turns false, but both wishes stay true for the next start. Using
// the ordinary off switches here would store false over them, and would change the message too.
void UtilityDockPowerTest::shutdownLetsGoAndKeepsTheWishes()
{
    DockPowerFixture f;
    f.defaults.setBool(UtilityDockState::keepDisplayAwakeKey, true);
    f.defaults.setBool(UtilityDockState::keepSystemAwakeKey, true);
    f.start();
    f->setLidClosedAwake(true);
    const QString message = f->powerMessage();
    f->shutdown();
    QVERIFY(!f.lid.ownsActiveHold());
    QVERIFY(!f.assertions.isHeld(Kind::Display));
    QVERIFY(!f.assertions.isHeld(Kind::System));
    QVERIFY(!f->keepLidClosedAwake());
    QVERIFY(!f->safetyCheckScheduled());
    QCOMPARE(f.defaults.booleanValue(UtilityDockState::lidHoldOwnedKey), std::optional<bool>(false));
    QCOMPARE(f.defaults.booleanValue(UtilityDockState::keepDisplayAwakeKey), std::optional<bool>(true));
    QCOMPARE(f.defaults.booleanValue(UtilityDockState::keepSystemAwakeKey), std::optional<bool>(true));
    QCOMPARE(f->powerMessage(), message);
}

// Covers a grant, a refusal whose reason is passed on in the message, and a lid service that is
// not available at all.
void UtilityDockPowerTest::lidModeResults_data()
{
    QTest::addColumn<bool>("available");
    QTest::addColumn<QString>("failure");
    QTest::addColumn<QString>("message");
    QTest::addColumn<bool>("held");
    QTest::addColumn<bool>("granted"); // lidPermissionInstalled afterwards

    QTest::newRow("granted") << true << "" << "Lid-closed agent mode is active. Safety cutoff: 20% battery or "
                                              "serious heat." << true << true;
    QTest::newRow("logind refuses")
        << true << "logind did not grant the lid-switch inhibitor (Access denied)."
        << "Lid-closed mode failed: logind did not grant the lid-switch inhibitor (Access denied)." << false << false;
    QTest::newRow("no system bus") << false << "" << "Lid-closed mode is unavailable in this build." << false
                                   << false;
}

// After switching on, the property, the timer and the stored flag all have to equal "held". The
// permission has its own column.
void UtilityDockPowerTest::lidModeResults()
{
    QFETCH(bool, available);
    QFETCH(QString, failure);
    QFETCH(QString, message);
    QFETCH(bool, held);
    QFETCH(bool, granted);

    DockPowerFixture f(available);
    f.lid.setFailure(failure);
    f.start();
    f->setLidClosedAwake(true);
    QCOMPARE(f->powerMessage(), message);
    QCOMPARE(f->keepLidClosedAwake(), held);
    QCOMPARE(f->lidPermissionInstalled(), granted);
    QCOMPARE(f->safetyCheckScheduled(), held);
    // A row in which nothing was stored counts as not held.
    QCOMPARE(f.defaults.booleanValue(UtilityDockState::lidHoldOwnedKey).value_or(false), held);
    // Without the service no request may go out; otherwise there is exactly one, with no automatic
    // second try after a refusal.
    QCOMPARE(f.lid.requests(), available ? 1 : 0);

    // Cleared first, since a set failure would also make the release fail. Switching off after a
    // refused request still ends with the restored message and a stored false.
    f.lid.setFailure({});
    f->setLidClosedAwake(false);
    if (available) {
        QCOMPARE(f->powerMessage(), QStringLiteral("Normal lid-close sleep is restored."));
        QVERIFY(!f->safetyCheckScheduled());
        QCOMPARE(f.defaults.booleanValue(UtilityDockState::lidHoldOwnedKey), std::optional<bool>(false));
    }
}

// Holds the answer back to show the gap between request and grant: property and message stay as
// they were until answerPending(), and the safety check is scheduled once the hold exists.
void UtilityDockPowerTest::lidAnswerArrivesLater()
{
    DockPowerFixture f;
    f.lid.setDeferring(true);
    f.start();
    f->setLidClosedAwake(true);
    // Nothing claims the mode before logind answers.
    QVERIFY(!f->keepLidClosedAwake());
    QVERIFY(f->powerMessage().isEmpty());
    f.lid.answerPending();
    QVERIFY(f->keepLidClosedAwake());
    QVERIFY(f->safetyCheckScheduled());
}

// The two setters treat bad values differently. A floor of 0 moves to the nearest bound, 10, and
// is stored after the pause. Focus minutes accept fixed choices: 45 is not one and becomes the
// default 25, not the nearer 50, and is stored immediately.
void UtilityDockPowerTest::settersClampAndStore()
{
    DockPowerFixture f;
    f.start();
    f->setLidBatteryFloor(0);
    QCOMPARE(f->lidBatteryFloor(), 10);
    f.clock.advance(UtilityDockState::floorStoreDelayMs);
    QCOMPARE(f.defaults.intValue(UtilityDockState::lidBatteryFloorKey), std::optional<qint64>(10));
    f->setFocusMinutes(45);
    QCOMPARE(f->focusMinutes(), 25);
    QCOMPARE(f.defaults.intValue(UtilityDockState::focusMinutesKey), std::optional<qint64>(25));
    f->setFocusMinutes(50);
    QCOMPARE(f.defaults.intValue(UtilityDockState::focusMinutesKey), std::optional<qint64>(50));
}

// A QCoreApplication is enough here: no window is shown, but the spies and timers need its event
// loop.
QTEST_GUILESS_MAIN(UtilityDockPowerTest)
#include "UtilityDockPowerTest.moc"
