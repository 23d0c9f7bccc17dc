/*
 * Checks a hand-driven clock and the conversion between dates and seconds counted from 1 January
 * 2001 UTC. The timer tests create timers from a ManualClock, then call advance(), which runs
 * whatever falls due on the way, so no real time passes. The last test feeds table rows through
 * the conversion in both directions.
 */
#include "Clock.h"

#include <QTest>

class ClockTest : public QObject {
    Q_OBJECT
private slots:
    void manualTimersFireInOrder();
    void repeatingTimerFiresEachInterval();
    void singleShotSkipsDestroyedContext();
    void timerStoppedFromItsCallback();
    void referenceDate_data();
    void referenceDate();
};


void ClockTest::manualTimersFireInOrder()
{
    ManualClock clock;
    QStringList fired;
    auto a = clock.createTimer();
    a->setSingleShot(true);
    a->setCallback([&] { fired << QStringLiteral("a@%1").arg(clock.monotonicMs()); });
    auto b = clock.createTimer();
    b->setSingleShot(true);
    b->setCallback([&] { fired << QStringLiteral("b@%1").arg(clock.monotonicMs()); });
    a->start(300);
    b->start(80);
    clock.singleShot(80, nullptr, [&] { fired << QStringLiteral("shot@%1").arg(clock.monotonicMs()); });
    clock.advance(79);
    QVERIFY(fired.isEmpty());
    clock.advance(1000);
    // b and the one-shot are both due at 80, and b was started first, so it runs first. Callbacks
    // see their own due time, not the 1079 at which advance() ends.
    QCOMPARE(fired, QStringList({"b@80", "shot@80", "a@300"}));
    QCOMPARE(clock.monotonicMs(), 1079);
    QVERIFY(!a->isActive());
}

void ClockTest::repeatingTimerFiresEachInterval()
{
    ManualClock clock;
    int ticks = 0;
    auto t = clock.createTimer();
    t->setCallback([&] { ++ticks; });
    t->start(50);
    clock.advance(1000);
    // 1000 / 50 = 20, so the tick due exactly at the end of the advance counts.
    QCOMPARE(ticks, 20);
    t->stop();
    clock.advance(1000);
    QCOMPARE(ticks, 20);
}

void ClockTest::singleShotSkipsDestroyedContext()
{
    ManualClock clock;
    bool ran = false;
    auto* context = new QObject;
    clock.singleShot(600, context, [&] { ran = true; });
    delete context;
    clock.advance(600);
    QVERIFY(!ran);
}

void ClockTest::timerStoppedFromItsCallback()
{
    ManualClock clock;
    int ticks = 0;
    auto t = clock.createTimer();
    t->setCallback([&] { if (++ticks == 3) t->stop(); });
    t->start(10);
    // Ten ticks fit into 100 ms. Stopping inside the third must cancel the other seven within the
    // same advance().
    clock.advance(100);
    QCOMPARE(ticks, 3);
}

void ClockTest::referenceDate_data()
{
    QTest::addColumn<QDateTime>("when");
    QTest::addColumn<double>("seconds");
    QTest::newRow("the reference itself") << QDateTime(QDate(2001, 1, 1), QTime(0, 0), Qt::UTC) << 0.0;
    QTest::newRow("a day later") << QDateTime(QDate(2001, 1, 2), QTime(0, 0), Qt::UTC) << 86400.0;
    // 31 years with 8 leap days are 11323 days, times 86400 seconds.
    QTest::newRow("unix epoch") << QDateTime(QDate(1970, 1, 1), QTime(0, 0), Qt::UTC) << -978307200.0;
}

void ClockTest::referenceDate()
{
    QFETCH(QDateTime, when);
    QFETCH(double, seconds);
    QCOMPARE(Clock::secondsSinceReferenceDate(when), seconds);
    QCOMPARE(Clock::fromSecondsSinceReferenceDate(seconds), when);
}

QTEST_GUILESS_MAIN(ClockTest)
#include "ClockTest.moc"
