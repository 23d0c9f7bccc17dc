/*
 * Checks how LiveState handles a lamp's reveal, pull and delayed retraction, along with music
 * intros and notification ripples. Tests set up in-memory sources and a manual clock, send
 * requests to the state, then read its maps back by display. Time enters in two ways: lampReveal,
 * isPreviewingMusic and tick are handed a date, while delayed work such as a retraction waits for
 * clock.advance. Nothing sleeps, so deadlines can be checked to the millisecond.
 */
#include "LiveState.h"

#include <QSignalSpy>
#include <QTest>

namespace {
// The state is declared last because it works on the four members above it: they have to exist
// before it and outlive it.
struct Fixture {
    MemoryDefaults defaults;
    ManualClock clock;
    MemoryPowerSource power;
    MemoryMetricSource metrics;
    LiveState state{defaults, clock, power, metrics, false};

    // Counts from the clock's present time, so the same ms names a later instant once the clock
    // has been advanced.
    QDateTime at(qint64 ms) const { return clock.now().addMSecs(ms); }
};

const QString display = QStringLiteral("display-1");
} // namespace

// Qt Test runs the private slots as tests, except that a slot ending in _data only supplies the
// rows for its namesake. Each test builds its own state, so their order does not matter.
class LiveInteractionTest : public QObject {
    Q_OBJECT
private slots:
    void revealSpring_data();
    void revealSpring();
    void retractionInterruptingAReveal();
    void pointerReturningCancelsTheRetraction();
    void retractionCountsFromTheFirstRequest();
    void retractionEndsTheNearbyStateAndThePull();
    void leavingADisplayWithoutAnEntry();
    void emptyDisplayIDIsIgnored();
    void clearingForgetsAndCancels();
    void lampPull_data();
    void lampPull();
    void stateGoneBeforeItsTasks();
    void musicIntros();
    void musicIntroExpiresOnTheClock();
    void ripplesKeepTheNewestPulse();
};

void LiveInteractionTest::revealSpring_data()
{
    QTest::addColumn<qint64>("ms");
    QTest::addColumn<double>("value");
    QTest::newRow("start") << qint64(0) << 0.0;
    QTest::newRow("before the start") << qint64(-200) << 0.0;
    // The reveal swings well past 1 before it comes back. The two rows below agree because the
    // settled value is held at 1.0046 and not snapped to 1.
    QTest::newRow("overshoot") << qint64(181) << 1.1746;
    QTest::newRow("settled") << qint64(520) << 1.0046;
    QTest::newRow("long after") << qint64(5000) << 1.0046;
}

void LiveInteractionTest::revealSpring()
{
    QFETCH(qint64, ms);
    QFETCH(double, value);
    Fixture f;
    f.state.setLampNearby(true, display, f.at(0));
    QVERIFY(qAbs(f.state.lampReveal(display, f.at(ms)) - value) < 0.001);
}

void LiveInteractionTest::retractionInterruptingAReveal()
{
    Fixture f;
    f.state.setLampNearby(true, display, f.at(0));
    const double at100 = f.state.lampReveal(display, f.at(100));
    QVERIFY(qAbs(at100 - 0.85) < 0.02);
    // The retraction has to begin from wherever the reveal had got to, about 0.85. Beginning from
    // the full reveal would make the lamp jump as the pointer leaves.
    f.state.setLampNearby(false, display, f.at(100));
    const auto t = f.state.lampRevealTransitions().value(display);
    QCOMPARE(t.start, at100);
    QCOMPARE(t.target, 0.0);
    QCOMPARE(f.state.lampReveal(display, f.at(100)), at100); // no jump
    QVERIFY(f.state.lampReveal(display, f.at(300)) < at100);
    // By now 420 ms of retraction have passed and the value must be exactly 0. QCOMPARE compares
    // doubles relatively, so against 0 even a tiny remainder would fail.
    QCOMPARE(f.state.lampReveal(display, f.at(520)), 0.0);
}

void LiveInteractionTest::pointerReturningCancelsTheRetraction()
{
    Fixture f;
    f.state.setLampNearby(true, display, f.at(0));
    // Kept to show that a second call for a lamp already nearby leaves the transition as it was. A
    // fresh one would play the reveal again.
    const auto transition = f.state.lampRevealTransitions().value(display);
    f.state.scheduleLampRetraction(display, 1.4);
    QVERIFY(f.state.lampRetractionPending(display));
    f.clock.advance(1000);
    f.state.setLampNearby(true, display, f.clock.now());
    QVERIFY(!f.state.lampRetractionPending(display));
    // This reaches 6 s, far beyond the 1.4 s delay, so a retraction that was still queued would
    // have run.
    f.clock.advance(5000);
    QVERIFY(f.state.lampNearby().value(display));
    QCOMPARE(f.state.lampRevealTransitions().value(display), transition);
}

void LiveInteractionTest::retractionCountsFromTheFirstRequest()
{
    Fixture f;
    const QDateTime start = f.clock.now();
    f.state.setLampNearby(true, display, start);
    // The pointer pass asks again every 50 ms while the pointer is away.
    for (int i = 0; i < 27; ++i) {
        // The 27 rounds end at 1350 ms, just short of the 1.4 s counted from the first request. If
        // each request restarted the delay, this polling would put the retraction off for as long
        // as the pointer stayed away.
        f.state.scheduleLampRetraction(display, 1.4);
        f.clock.advance(50);
    }
    QVERIFY(f.state.lampNearby().value(display));
    // This request comes at 1350 ms, and the next 50 ms reach the deadline at 1400. Had it
    // restarted the delay, the retraction would wait until 2750 ms.
    f.state.scheduleLampRetraction(display, 1.4);
    f.clock.advance(50);
    QVERIFY(!f.state.lampNearby().value(display));
    QCOMPARE(f.state.lampRevealTransitions().value(display).date, start.addMSecs(1400));
    QVERIFY(!f.state.lampRetractionPending(display));
}

void LiveInteractionTest::retractionEndsTheNearbyStateAndThePull()
{
    Fixture f;
    f.state.setLampNearby(true, display, f.at(0));
    f.state.setLampPull(20, display);
    f.state.scheduleLampRetraction(display, qQNaN()); // counts as no delay
    // Moves no time, but gives work that is already due its chance to run.
    f.clock.advance(0);
    // The default of true makes a missing entry fail as well: the display must be stored as not
    // nearby, whereas its pull is removed altogether.
    QVERIFY(!f.state.lampNearby().value(display, true));
    QVERIFY(!f.state.lampPull().contains(display));
    QCOMPARE(f.state.lampRevealTransitions().value(display).target, 0.0);
    // Not near: nothing to retract.
    f.state.scheduleLampRetraction(display, 1.4);
    QVERIFY(!f.state.lampRetractionPending(display));
}

void LiveInteractionTest::leavingADisplayWithoutAnEntry()
{
    Fixture f;
    f.state.setLampPull(12, QStringLiteral("other"));
    f.state.setLampNearby(false, display, f.at(0));
    // Leaving a display that was never entered still records it, with a transition that goes
    // nowhere, from 0 to 0.
    QCOMPARE(f.state.lampRevealTransitions().value(display), (LiveState::LampRevealTransition{0, 0, f.at(0)}));
    QCOMPARE(f.state.lampNearby().value(display, true), false);
    QCOMPARE(f.state.lampPull().value(QStringLiteral("other")), 12.0);
}

void LiveInteractionTest::emptyDisplayIDIsIgnored()
{
    Fixture f;
    QSignalSpy changed(&f.state, &LiveState::lampChanged);
    f.state.setLampNearby(true, QString(), f.at(0));
    f.state.setLampPull(10, QString());
    // With a delay of 0, a retraction accepted for the empty ID would be due by the time the clock
    // advances.
    f.state.scheduleLampRetraction(QString(), 0);
    f.clock.advance(10);
    QVERIFY(f.state.lampNearby().isEmpty());
    QVERIFY(f.state.lampPull().isEmpty());
    QCOMPARE(changed.count(), 0);
}

void LiveInteractionTest::clearingForgetsAndCancels()
{
    Fixture f;
    const QString other = QStringLiteral("preview-") + display;
    for (const QString& id : {display, other}) {
        f.state.setLampNearby(true, id, f.at(0));
        f.state.setLampPull(5, id);
        f.state.scheduleLampRetraction(id, 1.4);
    }
    f.state.previewMusic(display, 57, f.at(0));

    // Given an ID, clearing touches that display alone, while std::nullopt further down empties
    // the lamp's maps.
    f.state.clearLampInteraction(display);
    QVERIFY(!f.state.lampNearby().contains(display));
    QVERIFY(!f.state.lampRevealTransitions().contains(display));
    QVERIFY(!f.state.lampRetractionPending(display));
    QVERIFY(f.state.lampNearby().contains(other));

    f.state.clearLampInteraction(std::nullopt);
    QVERIFY(f.state.lampNearby().isEmpty());
    QVERIFY(f.state.lampPull().isEmpty());
    QVERIFY(f.state.lampRevealTransitions().isEmpty());
    QVERIFY(!f.state.lampRetractionPending(other));
    QVERIFY(f.state.musicIntros().contains(display)); // intros are not the lamp's
    // The cancelled retractions never run.
    f.clock.advance(2000);
    QVERIFY(f.state.lampNearby().isEmpty());
}

void LiveInteractionTest::lampPull_data()
{
    QTest::addColumn<double>("before");
    QTest::addColumn<double>("pull");
    QTest::addColumn<double>("stored");
    // A pull is kept from 0 to 34, so 40 is cut to 34 and the -3 below is raised to 0.
    QTest::newRow("beyond the cord") << 0.0 << 40.0 << 34.0;
    QTest::newRow("negative") << 10.0 << -3.0 << 0.0;
    // A change of 0.05 is dropped and the old 10 stays, while the 0.2 of the last row is large
    // enough to be stored.
    QTest::newRow("too small a change") << 10.0 << 10.05 << 10.0;
    QTest::newRow("not a number") << 10.0 << qQNaN() << 0.0;
    QTest::newRow("a real change") << 10.0 << 10.2 << 10.2;
}

void LiveInteractionTest::lampPull()
{
    QFETCH(double, before);
    QFETCH(double, pull);
    QFETCH(double, stored);
    Fixture f;
    f.state.setLampPull(before, display);
    f.state.setLampPull(pull, display);
    // A display without an entry reads as 0 here, so the rows expecting 0 accept either a stored 0
    // or no entry.
    QCOMPARE(f.state.lampPull().value(display, 0.0), stored);
}

void LiveInteractionTest::stateGoneBeforeItsTasks()
{
    MemoryDefaults defaults;
    ManualClock clock;
    MemoryPowerSource power;
    MemoryMetricSource metrics;
    {
        // The inner scope destroys the state while its retraction, intro and ripple are still
        // pending on the clock, which lives on.
        LiveState state(defaults, clock, power, metrics, true);
        state.setLampNearby(true, display, clock.now());
        state.scheduleLampRetraction(display, 1.4);
        state.previewMusic(display, 58, clock.now());
        state.triggerNotificationRipple(clock.now());
    }
    clock.advance(10'000); // nothing runs against the gone state
    QCOMPARE(clock.activeTimerCount(), 0);
}

void LiveInteractionTest::musicIntros()
{
    Fixture f;
    f.state.previewMusic(display, 57, f.at(0));
    // The end is exclusive: at 2999 ms the intro still plays, at 3000 it does not. The design
    // number has to match too.
    QVERIFY(f.state.isPreviewingMusic(display, 57, f.at(2999)));
    QVERIFY(!f.state.isPreviewingMusic(display, 58, f.at(0)));
    QVERIFY(!f.state.isPreviewingMusic(display, 57, f.at(3000)));

    f.clock.advance(1000);
    f.state.previewMusic(display, 57, f.clock.now());
    f.clock.advance(2500); // the first intro's task finds it replaced
    // The clock stands at 3500 ms. The first intro was due to end at 3000, but its replacement
    // began at 1000 and runs to 4000, so the older task must leave the newer entry alone.
    QVERIFY(f.state.musicIntros().contains(display));
    f.clock.advance(500);
    QVERIFY(!f.state.musicIntros().contains(display));

    f.state.previewMusic(display, 64, f.clock.now());
    // This call must leave no intro for the display, although 64 was requested just before.
    f.state.previewMusic(display, 60, f.clock.now()); // not a music design
    QVERIFY(!f.state.musicIntros().contains(display));
}

void LiveInteractionTest::musicIntroExpiresOnTheClock()
{
    Fixture f;
    // An intro dated in the past has already ended: the next tick drops it.
    f.state.previewMusic(display, 63, f.at(-2700));
    f.state.previewMusic(QStringLiteral("other"), 63, f.at(0));
    QSignalSpy changed(&f.state, &LiveState::musicIntrosChanged);
    // Only the date passed in moves; the clock stands still, so no timed task can do the removal.
    // At 400 ms the first intro is 3.1 s old and the other 0.4 s, so just one entry goes.
    f.state.tick(f.at(400));
    QVERIFY(!f.state.musicIntros().contains(display));
    QVERIFY(f.state.musicIntros().contains(QStringLiteral("other")));
    QCOMPARE(changed.count(), 1);
    f.state.tick(f.at(800)); // nothing expired: no notification
    QCOMPARE(changed.count(), 1);
}

void LiveInteractionTest::ripplesKeepTheNewestPulse()
{
    Fixture f;
    f.state.triggerNotificationRipple(f.clock.now());
    f.clock.advance(1000);
    const QDateTime second = f.clock.now();
    f.state.triggerNotificationRipple(second);
    f.clock.advance(1500); // the first ripple's end
    // The second pulse is 1.5 s old here and must survive the end of the first. It is gone once it
    // is 2 s old.
    QCOMPARE(f.state.notificationPulse(), std::optional<QDateTime>(second));
    f.clock.advance(500);
    QVERIFY(!f.state.notificationPulse());
}

// Runs the tests under QCoreApplication, so no display is needed. The moc file is included after
// it because a Q_OBJECT class defined in a .cpp file needs its generated code in the same file.
QTEST_GUILESS_MAIN(LiveInteractionTest)
#include "LiveInteractionTest.moc"
