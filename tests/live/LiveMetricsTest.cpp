/*
 * Checks how LiveState turns raw memory, processor and network readings into published figures,
 * and the arithmetic beneath them. Readers register the figures they need with readFigures, which
 * samples new ones at once; after that, advancing the manual clock takes a sample each second.
 * Memory is published as read, but processor usage and network rates come from the difference
 * between two samples, so the first one only sets a baseline. Tests therefore change the source
 * first and advance the clock second. The table-driven tests at the end call the static helpers
 * directly.
 */
#include "LiveState.h"
#include "SystemMetrics.h"

#include <QSignalSpy>
#include <QTest>

#include <cmath>

namespace {
// Counts what is read of the machine.
class CountingMetricSource : public MemoryMetricSource {
public:
    // The comma operator counts the call first and then returns the value the test has set, so
    // failed readings are counted too.
    std::optional<double> memoryUsage() override { return ++reads[0], memory; }
    std::optional<CPUTicks> cpuTicks() override { return ++reads[1], cpu; }
    std::optional<NetworkBytes> networkBytes() override { return ++reads[2], network; }
    QList<int> reads{0, 0, 0};  // memory, processor, network
};

// The state comes last so that it is destroyed before the sources it reads. The pointer lets the
// constructor fill those sources before the state is created.
struct Fixture {
    MemoryDefaults defaults;
    ManualClock clock;
    MemoryPowerSource power;
    MemoryMetricSource metrics;
    std::unique_ptr<LiveState> state;

    Fixture()
    {
        // These values must be in place before readFigures, because it samples at once and they
        // become the baseline of later differences.
        metrics.memory = 0.5;
        metrics.cpu = CPUTicks{1000, 3000};
        metrics.network = NetworkBytes{10'000, 2'000};
        state = std::make_unique<LiveState>(defaults, clock, power, metrics, true);
        // A reader on screen shows every figure.
        state->readFigures(this, LiveState::AllFigures);
    }
};
} // namespace

// The tests with a _data partner need no clock or sources; the others drive a LiveState through
// time.
class LiveMetricsTest : public QObject {
    Q_OBJECT
private slots:
    void firstAndSecondSample();
    void onlyFiguresShownAreSampled();
    void equalProcessorCountersGiveNoUsage();
    void failedReadingsChangeNothing();
    void historiesKeepTheLast24();
    void counterGoingBackSkipsOneSecond();
    void sampleNotLaterThanThePriorOne();
    void networkVisible();
    void boundedAppend_data();
    void boundedAppend();
    void cpuUsage_data();
    void cpuUsage();
    void networkSpikeLevel_data();
    void networkSpikeLevel();
};

void LiveMetricsTest::firstAndSecondSample()
{
    Fixture f;
    LiveState& s = *f.state;
    QCOMPARE(s.memoryUsage(), std::optional<double>(0.5));
    // One sample gives a memory figure but no difference yet, so usage is empty, the rate is 0 and
    // the history has no entry.
    QVERIFY(!s.cpuUsage());
    QCOMPARE(s.networkDown(), 0.0);
    QVERIFY(s.networkDownHistory().isEmpty());

    f.metrics.cpu = CPUTicks{1300, 3700};
    f.metrics.network = NetworkBytes{12'048, 2'512};
    f.metrics.memory = 0.6;
    f.clock.advance(1000);
    // The first counter is active time and the second idle: 300 more active and 700 more idle
    // ticks give 300 / 1000 = 0.3.
    QCOMPARE(s.cpuUsage(), std::optional<double>(0.3));
    QCOMPARE(s.networkDown(), 2048.0);
    QCOMPARE(s.networkUp(), 512.0);
    QCOMPARE(s.networkDownHistory(), QList<double>{2048.0});
    QCOMPARE(s.networkUpHistory(), QList<double>{512.0});
    QCOMPARE(s.networkSampleDate(), f.clock.now());
    QCOMPARE(s.memoryUsage(), std::optional<double>(0.6));
}

void LiveMetricsTest::onlyFiguresShownAreSampled()
{
    MemoryDefaults defaults;
    ManualClock clock;
    MemoryPowerSource power;
    CountingMetricSource metrics;
    metrics.memory = 0.5;
    metrics.cpu = CPUTicks{1000, 3000};
    metrics.network = NetworkBytes{10'000, 2'000};
    LiveState state(defaults, clock, power, metrics, true);
    // Only the addresses of these two are used, to tell one reader from another.
    const int ring = 1, inspector = 2;
    clock.advance(5000);
    // With no reader registered, five seconds pass without a single reading.
    QCOMPARE(metrics.reads, (QList{0, 0, 0}));

    state.readFigures(&ring, LiveState::MemoryFigure);
    QCOMPARE(metrics.reads, (QList{1, 0, 0}));  // at once
    QCOMPARE(state.memoryUsage(), std::optional<double>(0.5));
    state.readFigures(&inspector, LiveState::MemoryFigure | LiveState::NetworkFigure);
    QCOMPARE(metrics.reads, (QList{1, 0, 1}));  // only what was not read yet
    clock.advance(2000);
    // Both figures gain one reading per second. Memory is wanted by two readers yet is read just
    // once each time, since the requests are merged.
    QCOMPARE(metrics.reads, (QList{3, 0, 3}));
    QCOMPARE(state.figuresRead(), LiveState::MemoryFigure | LiveState::NetworkFigure);

    // Read again after a pause, the network's rate spans no second of it.
    state.readFigures(&inspector, 0);
    metrics.network = NetworkBytes{1'000'000, 2'000};
    clock.advance(10'000);
    QCOMPARE(metrics.reads, (QList{13, 0, 3}));
    const QList<double> history = state.networkDownHistory();
    // Starting again takes a reading at once and uses it only as a new baseline. Measured from the
    // old 10'000 bytes, the ten-second gap would have put a false 99'000 bytes/s into the history.
    state.readFigures(&inspector, LiveState::NetworkFigure);
    QCOMPARE(state.networkDownHistory(), history);
    metrics.network = NetworkBytes{1'001'000, 2'000};
    clock.advance(1000);
    QCOMPARE(state.networkDown(), 1000.0);

    state.readFigures(&ring, 0);
    state.readFigures(&inspector, 0);
    QCOMPARE(state.figuresRead(), 0);
    // This copy keeps its counts when the source's own list changes later.
    const QList<int> before = metrics.reads;
    QSignalSpy changed(&state, &LiveState::metricsChanged);
    clock.advance(5000);
    QCOMPARE(metrics.reads, before);
    QCOMPARE(changed.count(), 0);
}

void LiveMetricsTest::equalProcessorCountersGiveNoUsage()
{
    Fixture f;
    f.metrics.cpu = CPUTicks{1100, 3100};
    f.clock.advance(1000);
    QVERIFY(f.state->cpuUsage());
    // With equal counters the total difference is 0 and there is nothing to divide by. The earlier
    // usage is withdrawn, not kept.
    f.clock.advance(1000); // no tick passed
    QVERIFY(!f.state->cpuUsage());
}

void LiveMetricsTest::failedReadingsChangeNothing()
{
    Fixture f;
    f.metrics.cpu = CPUTicks{1100, 3100};
    f.clock.advance(1000);
    const auto usage = f.state->cpuUsage();
    f.metrics.memory.reset();
    f.metrics.cpu.reset();
    f.metrics.network.reset();
    f.clock.advance(1000);
    QVERIFY(!f.state->memoryUsage()); // published as nothing
    // Unlike memory, processor usage keeps its last value when a reading fails.
    QCOMPARE(f.state->cpuUsage(), usage);
    // The prior counters stayed: the next rate spans both seconds.
    f.metrics.network = NetworkBytes{10'000 + 4'000, 2'000};
    f.clock.advance(1000);
    // The last good counters were taken two seconds earlier, so 4000 bytes give 4000 / 2 = 2000
    // bytes/s.
    QCOMPARE(f.state->networkDown(), 2000.0);
}

void LiveMetricsTest::historiesKeepTheLast24()
{
    Fixture f;
    quint64 down = 10'000;
    for (int i = 1; i <= 25; ++i) {
        // Second i adds i * 100 bytes, so the rates run 100, 200 up to 2500. That makes 25 rates,
        // one more than is kept, and the values show which one went.
        down += i * 100;
        f.metrics.network = NetworkBytes{down, 2'000};
        f.clock.advance(1000);
    }
    const QList<double> history = f.state->networkDownHistory();
    QCOMPARE(history.size(), 24);
    QCOMPARE(history.first(), 200.0); // the first second's rate was dropped
    QCOMPARE(history.last(), 2500.0);
}

void LiveMetricsTest::counterGoingBackSkipsOneSecond()
{
    Fixture f;
    f.metrics.network = NetworkBytes{11'000, 2'100};
    f.clock.advance(1000);
    QCOMPARE(f.state->networkDownHistory().size(), 1);
    const QDateTime sampled = f.state->networkSampleDate();
    // Only the received counter falls, yet the whole sample is skipped: the sent bytes add no rate
    // either, and the sample date stays.
    f.metrics.network = NetworkBytes{500, 2'200}; // a counter wrapped
    f.clock.advance(1000);
    QCOMPARE(f.state->networkDownHistory().size(), 1);
    QCOMPARE(f.state->networkDown(), 1000.0);
    QCOMPARE(f.state->networkSampleDate(), sampled);
    f.metrics.network = NetworkBytes{1'500, 2'300}; // measured from the wrapped counters
    f.clock.advance(1000);
    // The skipped sample still became the baseline, in counters and in time: 1500 - 500 bytes over
    // one second is 1000. Had the older time been kept, the result would be 500.
    QCOMPARE(f.state->networkDownHistory(), (QList<double>{1000.0, 1000.0}));
    QCOMPARE(f.state->networkUpHistory(), (QList<double>{100.0, 100.0}));
}

void LiveMetricsTest::sampleNotLaterThanThePriorOne()
{
    Fixture f;
    f.metrics.network = NetworkBytes{20'000, 2'000};
    const QDateTime at = f.state->networkSampleDate();
    // The counter has grown by 10'000 bytes but the interval is 0, so no rate can be formed and
    // the history must stay empty.
    f.state->refreshMetrics(f.clock.now()); // no time passed since construction
    QVERIFY(f.state->networkDownHistory().isEmpty());
    QCOMPARE(f.state->networkSampleDate(), at);
}

void LiveMetricsTest::networkVisible()
{
    Fixture f;
    QVERIFY(!f.state->networkVisible());
    f.metrics.network = NetworkBytes{10'511, 2'000};
    f.clock.advance(1000);
    // 511 bytes/s received is just too little to show the network. Below, 512 sent is enough
    // although nothing more is received.
    QVERIFY(!f.state->networkVisible());
    f.metrics.network = NetworkBytes{10'511, 2'512}; // 512 bytes sent in a second
    f.clock.advance(1000);
    QVERIFY(f.state->networkVisible());
}

void LiveMetricsTest::boundedAppend_data()
{
    QTest::addColumn<QList<double>>("history");
    QTest::addColumn<double>("value");
    QTest::addColumn<int>("limit");
    QTest::addColumn<QList<double>>("expected");
    QTest::newRow("below the limit") << QList<double>{1} << 2.0 << 3 << QList<double>{1, 2};
    QTest::newRow("drops the oldest") << QList<double>{1, 2, 3} << 4.0 << 3 << QList<double>{2, 3, 4};
    // More than one entry may have to go: six values with a limit of 2 leave the newest two.
    QTest::newRow("over-long history is cut") << QList<double>{1, 2, 3, 4, 5} << 6.0 << 2 << QList<double>{5, 6};
    // An unusable value is stored as 0 and not left out, so the sample still takes its place in
    // the history.
    QTest::newRow("negative is 0") << QList<double>{} << -1.0 << 3 << QList<double>{0};
    QTest::newRow("not a number is 0") << QList<double>{} << qQNaN() << 3 << QList<double>{0};
    QTest::newRow("infinite is 0") << QList<double>{} << qInf() << 3 << QList<double>{0};
}

void LiveMetricsTest::boundedAppend()
{
    QFETCH(QList<double>, history);
    QFETCH(double, value);
    QFETCH(int, limit);
    QFETCH(QList<double>, expected);
    // Changes the list in place, which is why the fetched history is compared afterwards.
    LiveState::append(value, history, limit);
    QCOMPARE(history, expected);
}

void LiveMetricsTest::cpuUsage_data()
{
    QTest::addColumn<CPUTicks>("previous");
    QTest::addColumn<CPUTicks>("current");
    QTest::addColumn<std::optional<double>>("usage");
    // 25 active ticks out of 25 + 75 make 0.25.
    QTest::newRow("a quarter busy") << CPUTicks{100, 100} << CPUTicks{125, 175} << std::optional<double>(0.25);
    QTest::newRow("no time passed") << CPUTicks{100, 100} << CPUTicks{100, 100} << std::optional<double>();
    // A counter that went back makes the difference meaningless, so there is no usage even when
    // the other one grew.
    QTest::newRow("active went back") << CPUTicks{100, 100} << CPUTicks{99, 200} << std::optional<double>();
    QTest::newRow("idle went back") << CPUTicks{100, 100} << CPUTicks{200, 99} << std::optional<double>();
    QTest::newRow("fully busy") << CPUTicks{0, 0} << CPUTicks{50, 0} << std::optional<double>(1.0);
}

void LiveMetricsTest::cpuUsage()
{
    QFETCH(CPUTicks, previous);
    QFETCH(CPUTicks, current);
    QFETCH(std::optional<double>, usage);
    QCOMPARE(SystemMetrics::cpuUsage(previous, current), usage);
}

void LiveMetricsTest::networkSpikeLevel_data()
{
    QTest::addColumn<double>("rate");
    QTest::addColumn<double>("level");
    QTest::newRow("zero") << 0.0 << 0.0;
    QTest::newRow("not a number") << qQNaN() << 0.0;
    QTest::newRow("negative") << -50.0 << 0.0;
    // Infinity counts as an invalid rate and gives 0, while a merely huge one such as 1 GB/s is
    // capped at 1.
    QTest::newRow("infinite") << qInf() << 0.0;
    // The scale is logarithmic and starts at 0.32 of the value for 50 MB/s. For 280 bytes/s the
    // ratio is about 0.318, so the level is 0; it begins to rise at roughly 290.
    QTest::newRow("below the floor") << 280.0 << 0.0;
    QTest::newRow("50 MB/s") << 5e7 << 1.0;
    QTest::newRow("1 GB/s") << 1e9 << 1.0;
    // Dividing by 0.68, which is 1 - 0.32, stretches what lies above the floor so that 50 MB/s
    // reaches exactly 1. Here the ratio is about 0.52, which becomes 0.29 and, after the exponent,
    // a level near 0.26.
    QTest::newRow("10 kB/s") << 1e4 << std::pow((std::log1p(1e4) / std::log1p(5e7) - 0.32) / 0.68, 1.1);
}

void LiveMetricsTest::networkSpikeLevel()
{
    QFETCH(double, rate);
    QFETCH(double, level);
    // The margin is absolute because a relative comparison leaves no room for rounding where 0 is
    // expected.
    QVERIFY(qAbs(SystemMetrics::networkSpikeLevel(rate) - level) < 1e-12);
}

// Defines main for these tests, so they must be built as a program of their own.
QTEST_GUILESS_MAIN(LiveMetricsTest)
#include "LiveMetricsTest.moc"
