/*
 * Drives a LiveState through countdowns, battery readings and restarts, and compares what it
 * reports with what it leaves in the settings. A test seeds the settings or the power source where
 * needed, builds the state, then advances the clock by milliseconds, so no real time is waited
 * for. The state works on the fixture's own services, which lets a test change or inspect them
 * after the state is built. The functions ending in _data supply the rows for the test of the same
 * name.
 */
#include "LiveState.h"

#include <QSignalSpy>
#include <QTest>

#include <cmath>

namespace {
// Counts the readings, so a test sees when the battery is read.
class CountingPowerSource : public MemoryPowerSource {
public:
    std::optional<QList<PowerSupply>> supplies() const override
    {
        ++reads;
        return MemoryPowerSource::supplies();
    }
    mutable int reads = 0;
};

// A missing charging flag stands for a status the supply does not report. The name is type and
// scope joined, so a mouse's battery becomes "BatteryDevice".
PowerSupply supply(const QString& type, const QString& scope, std::optional<double> now, std::optional<double> full,
                   std::optional<bool> charging = std::nullopt)
{
    PowerSupply s;
    s.name = type + scope;
    s.type = type;
    s.scope = scope;
    s.currentCapacity = now;
    s.maxCapacity = full;
    s.isCharging = charging;
    return s;
}

// One set of services for a state, torn down in order.
struct Fixture {
    // The state uses these objects themselves, not copies, as the read count shows. A test
    // declares its state after the fixture, so that the state is destroyed first.
    MemoryDefaults defaults;
    ManualClock clock;
    CountingPowerSource power;
    MemoryMetricSource metrics;

    // Can be called again on one fixture: the new state then starts from the settings the earlier
    // one left. Without startClock no timer runs, so nothing ticks while a test advances the time.
    std::unique_ptr<LiveState> make(bool startClock = false)
    {
        return std::make_unique<LiveState>(defaults, clock, power, metrics, startClock);
    }
};

// In milliseconds, the unit of the clock's advance(): four minutes are 240,000.
constexpr qint64 minute = 60 * 1000;
} // namespace

class LiveStateTest : public QObject {
    Q_OBJECT
private slots:
    void firstStartWithEmptySettings();
    void restoresStoredCountdowns_data();
    void restoresStoredCountdowns();
    void countdownSurvivesARestart_data();
    void countdownSurvivesARestart();
    void startFocusClampsMinutes_data();
    void startFocusClampsMinutes();
    void focusTransitions();
    void pauseBetweenTicksKeepsTheExactTimeLeft();
    void focusToggle();
    void focusLabel_data();
    void focusLabel();
    void focusProgress_data();
    void focusProgress();
    void restoredTaskFinishesOnTheClock();
    void clockTicksAndReadsTheBatteryEveryFifteenthTick();
    void withoutStartClockNothingRuns();
    void battery_data();
    void battery();
};

void LiveStateTest::firstStartWithEmptySettings()
{
    Fixture f;
    auto s = f.make();
    QCOMPARE(s->focusDuration(), 1500.0);
    QCOMPARE(s->focusRemaining(), 0.0);
    QVERIFY(!s->focusEnd());
    QVERIFY(!s->focusFinished());
    QCOMPARE(s->focusLabel(), QStringLiteral("00:00"));
    QCOMPARE(s->now(), f.clock.now());
    QVERIFY(!s->battery());
    // Idle and never started: nothing was written.
    QVERIFY(f.defaults.keys().isEmpty());
}

void LiveStateTest::restoresStoredCountdowns_data()
{
    QTest::addColumn<QVariant>("storedDuration");
    QTest::addColumn<QVariant>("storedRemaining");
    QTest::addColumn<double>("duration");
    QTest::addColumn<double>("remaining");
    QTest::newRow("nothing stored") << QVariant() << QVariant() << 1500.0 << 0.0;
    QTest::newRow("one-minute countdown keeps its minute") << QVariant(60.0) << QVariant(42.0) << 60.0 << 42.0;
    QTest::newRow("61 s") << QVariant(61.0) << QVariant(0.0) << 61.0 << 0.0;
    // A positive length under 60 s is raised to 60, while zero and below count as nothing stored
    // and give 1500. The 10 s left are not raised.
    QTest::newRow("below a minute is a minute") << QVariant(30.0) << QVariant(10.0) << 60.0 << 10.0;
    QTest::newRow("zero duration") << QVariant(0.0) << QVariant() << 1500.0 << 0.0;
    QTest::newRow("negative values") << QVariant(-5.0) << QVariant(-3.0) << 1500.0 << 0.0;
    QTest::newRow("not numbers") << QVariant(qQNaN()) << QVariant(qQNaN()) << 1500.0 << 0.0;
    QTest::newRow("infinite") << QVariant(qInf()) << QVariant(qInf()) << 1500.0 << 0.0;
    // Text is not converted, even when it reads as a number: "900" still gives the default 1500.
    QTest::newRow("strings") << QVariant(QStringLiteral("900")) << QVariant(QStringLiteral("5")) << 1500.0 << 0.0;
    QTest::newRow("whole numbers stored as ints") << QVariant(qint64(900)) << QVariant(qint64(120)) << 900.0 << 120.0;
}

void LiveStateTest::restoresStoredCountdowns()
{
    QFETCH(QVariant, storedDuration);
    QFETCH(QVariant, storedRemaining);
    QFETCH(double, duration);
    QFETCH(double, remaining);
    Fixture f;
    // Writes through the setter that matches the variant's type, since the type decides whether a
    // value is accepted. An empty variant matches no branch and leaves the key absent.
    auto store = [&f](const QString& key, const QVariant& v) {
        if (v.typeId() == QMetaType::Double)
            f.defaults.setDouble(key, v.toDouble());
        else if (v.typeId() == QMetaType::LongLong)
            f.defaults.setInt(key, v.toLongLong());
        else if (v.typeId() == QMetaType::QString)
            f.defaults.setString(key, v.toString());
    };
    store(LiveState::focusDurationKey, storedDuration);
    store(LiveState::focusRemainingKey, storedRemaining);
    store(LiveState::taskDurationKey, storedDuration);
    // An end kept as a number is not a date.
    f.defaults.setDouble(LiveState::focusEndKey, 8e8);
    // A task ending now finishes at once and saves the duration it restored.
    f.defaults.setDate(LiveState::taskEndKey, f.clock.now());

    auto s = f.make();
    QCOMPARE(s->focusDuration(), duration);
    QCOMPARE(s->focusRemaining(), remaining);
    // The task falls back to 300 s where the focus falls back to 1500. No row stores a valid 1500,
    // so that expected value marks a fallback: 30 gives 60 for both, while "900" as text gives
    // 1500 and 300.
    QCOMPARE(*f.defaults.doubleValue(LiveState::taskDurationKey), duration == 1500.0 ? 300.0 : duration);
    QVERIFY(!s->focusEnd());
}

void LiveStateTest::countdownSurvivesARestart_data()
{
    QTest::addColumn<bool>("pausedBeforeQuit");
    QTest::addColumn<int>("minutesAway");
    QTest::addColumn<double>("remaining");
    QTest::addColumn<bool>("running");
    QTest::addColumn<bool>("finished");
    // Ten minutes are 600 s; four minutes away use up 240 and leave 360.
    QTest::newRow("running, back 4 minutes later") << false << 4 << 360.0 << true << false;
    QTest::newRow("running, back 11 minutes later") << false << 11 << 0.0 << false << true;
    QTest::newRow("paused, back 11 minutes later") << true << 11 << 600.0 << false << false;
}

void LiveStateTest::countdownSurvivesARestart()
{
    QFETCH(bool, pausedBeforeQuit);
    QFETCH(int, minutesAway);
    QFETCH(double, remaining);
    QFETCH(bool, running);
    QFETCH(bool, finished);
    Fixture f;
    {
        // The inner block destroys the first state before time moves on, as quitting does. The
        // second state can learn of the countdown from the settings alone.
        auto s = f.make();
        s->startFocus(10);
        if (pausedBeforeQuit)
            s->pauseFocus();
    }
    f.clock.advance(minutesAway * minute);
    auto s = f.make();
    QCOMPARE(s->focusRemaining(), remaining);
    QCOMPARE(s->focusEnd().has_value(), running);
    QCOMPARE(s->focusFinished(), finished);
    QCOMPARE(s->focusDuration(), 600.0);
    // What is stored matches what the state shows.
    QCOMPARE(f.defaults.contains(LiveState::focusEndKey), running);
    // While running, the stored time left is still the 600 s written at the start, even with 360
    // left; the end date gives the true value. A missing key becomes -1, which matches no row.
    QCOMPARE(f.defaults.doubleValue(LiveState::focusRemainingKey).value_or(-1), running ? 600.0 : remaining);
    QCOMPARE(f.defaults.doubleValue(LiveState::focusDurationKey).value_or(-1), 600.0);
    if (running)
        QCOMPARE(*f.defaults.dateValue(LiveState::focusEndKey), *s->focusEnd());
}

void LiveStateTest::startFocusClampsMinutes_data()
{
    QTest::addColumn<double>("minutes");
    QTest::addColumn<double>("seconds");
    QTest::newRow("half a minute") << 0.5 << 60.0;
    QTest::newRow("25 minutes") << 25.0 << 1500.0;
    // 500 minutes would be 30,000 s; the length is capped at 7200 s, two hours.
    QTest::newRow("500 minutes") << 500.0 << 7200.0;
    QTest::newRow("negative") << -4.0 << 60.0;
    // Here a non-number gives the minimum of 60 s, not the 1500 s that a stored one falls back to.
    QTest::newRow("not a number") << qQNaN() << 60.0;
}

void LiveStateTest::startFocusClampsMinutes()
{
    QFETCH(double, minutes);
    QFETCH(double, seconds);
    Fixture f;
    auto s = f.make();
    QSignalSpy changed(s.get(), &LiveState::focusChanged);
    s->startFocus(minutes);
    QCOMPARE(s->focusDuration(), seconds);
    QCOMPARE(s->focusRemaining(), seconds);
    QCOMPARE(*s->focusEnd(), f.clock.now().addSecs(qint64(seconds)));
    QCOMPARE(s->focusProgress(), 1.0);
    QCOMPARE(changed.count(), 1);
}

// One state goes through idle, running, paused, finished and reset. No timer runs, so each
// transition comes from the call itself.
void LiveStateTest::focusTransitions()
{
    Fixture f;
    auto s = f.make();

    s->resumeFocus(); // idle: nothing to resume
    QVERIFY(!s->focusEnd());
    QVERIFY(f.defaults.keys().isEmpty());

    s->startFocus(1);
    f.clock.advance(20'000);
    s->pauseFocus();
    QVERIFY(!s->focusEnd());
    QCOMPARE(s->focusRemaining(), 40.0);
    QVERIFY(!f.defaults.contains(LiveState::focusEndKey));
    QCOMPARE(*f.defaults.doubleValue(LiveState::focusRemainingKey), 40.0);

    f.clock.advance(5 * minute); // paused time does not count
    s->resumeFocus();
    QCOMPARE(*s->focusEnd(), f.clock.now().addSecs(40));

    // Pausing after the end passed, before the clock noticed: finished.
    f.clock.advance(41'000);
    // The resumed countdown had 40 s and 41 have passed. The pause must end it at 0 instead of
    // keeping -1 s as time left.
    s->pauseFocus();
    QVERIFY(s->focusFinished());
    QCOMPARE(s->focusRemaining(), 0.0);
    s->resumeFocus(); // finished: nothing to resume
    QVERIFY(!s->focusEnd());
    QVERIFY(s->focusFinished());

    s->resetFocus();
    QVERIFY(!s->focusFinished());
    QCOMPARE(s->focusRemaining(), 0.0);
    QCOMPARE(s->focusDuration(), 60.0); // the last length is kept
    QCOMPARE(s->focusProgress(), 0.0);
}

void LiveStateTest::pauseBetweenTicksKeepsTheExactTimeLeft()
{
    Fixture f;
    auto s = f.make(true);
    s->startFocus(1);
    f.clock.advance(58'000); // the last tick saw 2 s left
    QCOMPARE(s->focusRemaining(), 2.0);
    f.clock.advance(500);
    s->pauseFocus();
    // 60 s less 58.5 s: the pause works from the exact current time, not from the 2 s seen at the
    // last tick.
    QCOMPARE(s->focusRemaining(), 1.5);
    QVERIFY(!s->focusFinished());
    QVERIFY(!s->focusEnd());
}

void LiveStateTest::focusToggle()
{
    Fixture f;
    auto s = f.make();
    s->toggleFocus(15); // idle: starts
    QCOMPARE(s->focusDuration(), 900.0);
    QVERIFY(s->focusEnd());
    f.clock.advance(minute);
    s->toggleFocus(15); // running: pauses
    QVERIFY(!s->focusEnd());
    QCOMPARE(s->focusRemaining(), 840.0);
    s->toggleFocus(50); // paused: resumes, ignoring the minutes
    QCOMPARE(s->focusDuration(), 900.0);
    QCOMPARE(*s->focusEnd(), f.clock.now().addSecs(840));
}

void LiveStateTest::focusLabel_data()
{
    QTest::addColumn<double>("remaining");
    QTest::addColumn<QString>("label");
    QTest::newRow("rounds up to the minute") << 59.2 << "01:00";
    QTest::newRow("two hours") << 7200.0 << "120:00";
    QTest::newRow("zero") << 0.0 << "00:00";
    // Seconds are rounded up before they are split into minutes, so the label does not show 00:00
    // while time is left.
    QTest::newRow("a fraction") << 0.01 << "00:01";
    // The label stops at 10^15 s, which is 16,666,666,666,666 minutes and 40 s. A 64-bit integer
    // could not hold 1e300.
    QTest::newRow("beyond any countdown") << 1e300 << "16666666666666:40";
}

void LiveStateTest::focusLabel()
{
    QFETCH(double, remaining);
    QFETCH(QString, label);
    Fixture f;
    // The value reaches the label as a stored time left with no end date. It is not limited by the
    // length: 7200 is kept although the default length is 1500.
    f.defaults.setDouble(LiveState::focusRemainingKey, remaining);
    auto s = f.make();
    QCOMPARE(s->focusLabel(), label);
}

void LiveStateTest::focusProgress_data()
{
    QTest::addColumn<double>("duration");
    QTest::addColumn<double>("remaining");
    QTest::addColumn<double>("progress");
    QTest::newRow("half left") << 600.0 << 300.0 << 0.5;
    QTest::newRow("more left than the length") << 600.0 << 900.0 << 1.0;
    QTest::newRow("nothing left") << 600.0 << 0.0 << 0.0;
}

void LiveStateTest::focusProgress()
{
    QFETCH(double, duration);
    QFETCH(double, remaining);
    QFETCH(double, progress);
    Fixture f;
    f.defaults.setDouble(LiveState::focusDurationKey, duration);
    f.defaults.setDouble(LiveState::focusRemainingKey, remaining);
    auto s = f.make();
    QCOMPARE(s->focusProgress(), progress);
}

void LiveStateTest::restoredTaskFinishesOnTheClock()
{
    Fixture f;
    f.defaults.setDate(LiveState::taskEndKey, f.clock.now().addSecs(3));
    f.defaults.setDouble(LiveState::taskDurationKey, 120);
    auto s = f.make(true);
    QSignalSpy changed(s.get(), &LiveState::taskChanged);
    f.clock.advance(2000);
    QVERIFY(!changed.isEmpty());
    QVERIFY(f.defaults.contains(LiveState::taskEndKey));
    // The task finishes when the clock reaches its end exactly; no further tick is needed.
    f.clock.advance(1000);
    QVERIFY(!f.defaults.contains(LiveState::taskEndKey));
    QCOMPARE(*f.defaults.doubleValue(LiveState::taskDurationKey), 120.0);
    QCOMPARE(*f.defaults.doubleValue(LiveState::taskRemainingKey), 0.0);
}

void LiveStateTest::clockTicksAndReadsTheBatteryEveryFifteenthTick()
{
    Fixture f;
    auto s = f.make(true);
    QCOMPARE(f.clock.activeTimerCount(), 1);
    QCOMPARE(f.power.reads, 0); // nothing shows the battery yet
    s->readFigures(&f, LiveState::BatteryFigure);
    QCOMPARE(f.power.reads, 1); // at once for its first reader
    QSignalSpy now(s.get(), &LiveState::nowChanged);
    // One tick a second: the fifteenth comes with the next advance, and the thirtieth brings the
    // third read.
    f.clock.advance(14'000);
    QCOMPARE(s->ticks(), 14);
    QCOMPARE(now.count(), 14);
    QCOMPARE(f.power.reads, 1);
    f.clock.advance(1000);
    QCOMPARE(f.power.reads, 2);
    QCOMPARE(s->now(), f.clock.now());
    f.clock.advance(15'000);
    QCOMPARE(f.power.reads, 3);
    QCOMPARE(s->ticks(), 30);
}

void LiveStateTest::withoutStartClockNothingRuns()
{
    Fixture f;
    auto s = f.make(false);
    QCOMPARE(f.clock.activeTimerCount(), 0);
    QCOMPARE(f.power.reads, 0);
    QVERIFY(!s->memoryUsage());
}

void LiveStateTest::battery_data()
{
    // The outer optional tells a missing list from a list with no battery in it; both end as an
    // empty battery value.
    QTest::addColumn<std::optional<QList<PowerSupply>>>("supplies");
    QTest::addColumn<std::optional<double>>("battery");
    QTest::addColumn<bool>("charging");
    using List = std::optional<QList<PowerSupply>>;
    QTest::newRow("no power-supply list") << List() << std::optional<double>() << false;
    QTest::newRow("no battery") << List(QList{supply("Mains", "", {}, {})}) << std::optional<double>() << false;
    // A battery of scope Device is passed over although it comes first; 30 / 40 gives 0.75.
    QTest::newRow("a mouse's battery, then the system's")
        << List(QList{supply("Battery", "Device", 90, 100, true), supply("Battery", "", 30, 40, true)})
        << std::optional<double>(0.75) << true;
    // The type must be Battery, so the UPS at 50 / 100 is skipped and 80 / 100 counts.
    QTest::newRow("a UPS, then the system's")
        << List(QList{supply("UPS", "", 50, 100), supply("Battery", "System", 80, 100, false)})
        << std::optional<double>(0.8) << false;
    QTest::newRow("no capacity, then one") << List(QList{supply("Battery", "", {}, 100), supply("Battery", "", 1, 4)})
                                           << std::optional<double>(0.25) << false;
    // No ratio can be formed from 10 / 0, so there is no battery value, and the reported charging
    // flag is dropped with it.
    QTest::newRow("maximum of zero") << List(QList{supply("Battery", "", 10, 0, true)}) << std::optional<double>() << false;
    QTest::newRow("above the maximum") << List(QList{supply("Battery", "", 110, 100)}) << std::optional<double>(1.0)
                                       << false;
    QTest::newRow("status not reported") << List(QList{supply("Battery", "", 5, 10, std::nullopt)})
                                         << std::optional<double>(0.5) << false;
}

void LiveStateTest::battery()
{
    QFETCH(std::optional<QList<PowerSupply>>, supplies);
    QFETCH(std::optional<double>, battery);
    QFETCH(bool, charging);
    Fixture f;
    // A reading from before is always replaced.
    f.power.setSupplies(QList{supply("Battery", "", 1, 1, true)});
    auto s = f.make(true);
    s->readFigures(&f, LiveState::BatteryFigure);
    QCOMPARE(s->battery(), std::optional<double>(1.0));
    f.power.setSupplies(supplies);
    // Reads the source again at once; the clock is not advanced here, so no tick would do it.
    s->refreshBattery();
    QCOMPARE(s->battery(), battery);
    QCOMPARE(s->charging(), charging);
}

QTEST_GUILESS_MAIN(LiveStateTest)
#include "LiveStateTest.moc"
