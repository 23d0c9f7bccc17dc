/*
 * Feeds a metric source made-up proc and sys trees and checks the memory, CPU and network figures
 * it reads from them. Each test builds its tree below a QTemporaryDir and passes that folder as
 * the root, so the machine's own figures play no part. Where no figure can be formed, the result
 * has to be an empty optional rather than a zero. The last test samples one source twice and
 * requires the second round to allocate nothing.
 */
#include "../artwork/AllocationCounter.h"

#include "MetricSource.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

namespace {
// Creates the parent folders first, since QFile does not, and replaces whatever the file held.
void write(const QString& root, const QString& relative, const QByteArray& content)
{
    const QString path = root + QLatin1Char('/') + relative;
    QVERIFY(QDir().mkpath(QFileInfo(path).path()));
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(content);
}

// An interface folder with its flags and counters; an empty counter is left out.
void writeInterface(const QString& root, const QString& name, const QByteArray& flags, const QByteArray& rx,
                    const QByteArray& tx)
{
    const QString folder = QStringLiteral("sys/class/net/") + name + QLatin1Char('/');
    write(root, folder + "flags", flags + '\n');
    if (!rx.isEmpty())
        write(root, folder + "statistics/rx_bytes", rx + '\n');
    if (!tx.isEmpty())
        write(root, folder + "statistics/tx_bytes", tx + '\n');
}

// Usage is the share that is not available: 1 - 12000000 / 16000000 = 0.25. Taking MemFree instead
// would give 0.9375, so a mix-up of the two shows.
const QByteArray meminfo = "MemTotal:       16000000 kB\n"
                           "MemFree:         1000000 kB\n"
                           "MemAvailable:   12000000 kB\n"
                           "Buffers:          200000 kB\n";
// Only the line that begins with plain cpu is the total. Its last two fields, 9 and 10, are guest
// times; they are left out of the expected sums because Linux already counts them in user and
// nice.
const QByteArray stat = "cpu  100 20 30 400 50 6 7 8 9 10\n"
                        "cpu0 50 10 15 200 25 3 3 4 4 5\n"
                        "intr 123456 0 0 0\n";
} // namespace

class MetricSourceTest : public QObject {
    Q_OBJECT
private slots:
    void memoryUsage_data();
    void memoryUsage();
    void cpuTicks_data();
    void cpuTicks();
    void networkBytesOfUpInterfaces();
    void networkWithoutInterfaces();
    void missingFilesReadAsNothing();
    void aSampleAfterTheFirstAllocatesNothing();
};

void MetricSourceTest::memoryUsage_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<std::optional<double>>("usage");
    QTest::newRow("total and available") << meminfo << std::optional<double>(0.25);
    QTest::newRow("no MemAvailable") << QByteArray("MemTotal: 100 kB\nMemFree: 50 kB\n") << std::optional<double>();
    QTest::newRow("zero total") << QByteArray("MemTotal: 0 kB\nMemAvailable: 0 kB\n") << std::optional<double>();
    // 1 - 20 / 10 would be -1, so the result is held at 0.
    QTest::newRow("more available than total") << QByteArray("MemTotal: 10 kB\nMemAvailable: 20 kB\n")
                                               << std::optional<double>(0.0);
    QTest::newRow("not a number") << QByteArray("MemTotal: lots kB\nMemAvailable: 2 kB\n") << std::optional<double>();
    QTest::newRow("key as a prefix only") << QByteArray("MemTotalX: 10 kB\nMemAvailable: 2 kB\n")
                                          << std::optional<double>();
}

void MetricSourceTest::memoryUsage()
{
    QFETCH(QByteArray, text);
    QFETCH(std::optional<double>, usage);
    QTemporaryDir root;
    write(root.path(), "proc/meminfo", text);
    QCOMPARE(ProcMetricSource(root.path().toLocal8Bit()).memoryUsage(), usage);
}

void MetricSourceTest::cpuTicks_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<std::optional<CPUTicks>>("ticks");
    // Active: user, nice, system, irq, softirq, steal; idle: idle and iowait.
    QTest::newRow("all ten fields") << stat << std::optional<CPUTicks>(CPUTicks{100 + 20 + 30 + 6 + 7 + 8, 400 + 50});
    QTest::newRow("old kernel, four fields") << QByteArray("cpu  1 2 3 4\n")
                                             << std::optional<CPUTicks>(CPUTicks{6, 4});
    // The cpu0 line has enough fields, but a single core must not be taken for the total.
    QTest::newRow("too few fields") << QByteArray("cpu  1 2 3\ncpu0 1 2 3 4\n") << std::optional<CPUTicks>();
    QTest::newRow("no total line") << QByteArray("cpu0 1 2 3 4\n") << std::optional<CPUTicks>();
    QTest::newRow("beyond 32 bits") << QByteArray("cpu  5000000000 0 0 6000000000\n")
                                    << std::optional<CPUTicks>(CPUTicks{5000000000ULL, 6000000000ULL});
}

void MetricSourceTest::cpuTicks()
{
    QFETCH(QByteArray, text);
    QFETCH(std::optional<CPUTicks>, ticks);
    QTemporaryDir root;
    write(root.path(), "proc/stat", text);
    QCOMPARE(ProcMetricSource(root.path().toLocal8Bit()).cpuTicks(), ticks);
}

void MetricSourceTest::networkBytesOfUpInterfaces()
{
    QTemporaryDir root;
    // In the flags, bit 0x1 means up and 0x8 loopback, so 0x9 is a loopback that is up and 0x1002
    // is down. Only eth0 and wlan0 count: 5000 + 6000000000 received and 700 + 300 sent. gone0 is
    // up but has no counters, and is passed over without spoiling the sum.
    writeInterface(root.path(), "lo", "0x9", "1000000", "1000000");     // loopback
    writeInterface(root.path(), "eth0", "0x1003", "5000", "700");
    writeInterface(root.path(), "wlan0", "0x1003", "6000000000", "300"); // beyond 32 bits
    writeInterface(root.path(), "eth1", "0x1002", "999", "999");        // down
    writeInterface(root.path(), "gone0", "0x1003", "", "");              // vanished meanwhile
    ProcMetricSource source(root.path().toLocal8Bit());
    QCOMPARE(source.networkBytes(), std::optional<NetworkBytes>(NetworkBytes{6000005000ULL, 1000}));

    // Interfaces come and go between samples.
    QVERIFY(QDir(root.filePath("sys/class/net/wlan0")).removeRecursively());
    writeInterface(root.path(), "usb0", "0x1003", "10", "20");
    // The same source has to notice the change: 5000 + 10 and 700 + 20, with nothing left of
    // wlan0.
    QCOMPARE(source.networkBytes(), std::optional<NetworkBytes>(NetworkBytes{5010, 720}));
}

void MetricSourceTest::networkWithoutInterfaces()
{
    QTemporaryDir root;
    ProcMetricSource source(root.path().toLocal8Bit());
    QVERIFY(!source.networkBytes()); // no folder
    QVERIFY(QDir().mkpath(root.filePath("sys/class/net")));
    QVERIFY(!source.networkBytes()); // an empty list
    writeInterface(root.path(), "lo", "0x9", "1", "1");
    // Loopback alone gives a valid total of zero, unlike the two cases above, which have no value
    // at all.
    QCOMPARE(source.networkBytes(), std::optional<NetworkBytes>(NetworkBytes{0, 0}));
}

void MetricSourceTest::missingFilesReadAsNothing()
{
    QTemporaryDir root;
    ProcMetricSource source(root.path().toLocal8Bit());
    QVERIFY(!source.memoryUsage());
    QVERIFY(!source.cpuTicks());
    write(root.path(), "proc/meminfo", "");
    QVERIFY(!source.memoryUsage());
}

void MetricSourceTest::aSampleAfterTheFirstAllocatesNothing()
{
    QTemporaryDir root;
    write(root.path(), "proc/meminfo", meminfo);
    write(root.path(), "proc/stat", stat);
    writeInterface(root.path(), "eth0", "0x1003", "5000", "700");
    writeInterface(root.path(), "lo", "0x9", "5", "5");
    ProcMetricSource source(root.path().toLocal8Bit());
    // The && chain stops at the first empty reading, so a true result proves that all three
    // metrics were read. Without it, a sample that gave up early could pass as free of
    // allocations.
    auto sample = [&source] {
        return source.memoryUsage().has_value() && source.cpuTicks().has_value() && source.networkBytes().has_value();
    };
    // This first round is not counted, so the source may allocate during it.
    QVERIFY(sample());
    const long long before = AllocationCounter::count();
    const bool ok = sample();
    // The difference is taken before the next check macro runs, so the test's own checks cannot
    // add to it.
    const long long allocations = AllocationCounter::count() - before;
    QVERIFY(ok);
    QCOMPARE(allocations, 0LL);
}

QTEST_GUILESS_MAIN(MetricSourceTest)
#include "MetricSourceTest.moc"
