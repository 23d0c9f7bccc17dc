/*
 * Builds small imitations of the sysfs power supply tree in a temporary folder and checks what
 * SysfsPowerSource makes of them. Each test hands the temporary root to the source, which looks
 * for class/power_supply below it, so the machine's own batteries play no part. The attributes are
 * written before supplies() is called, and the results are then checked by position in the list.
 */
#include "PowerSource.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

namespace {
void writeAttributes(const QString& folder, const QList<QPair<QString, QByteArray>>& attributes)
{
    QVERIFY(QDir().mkpath(folder));
    for (const auto& [name, value] : attributes) {
        QFile f(folder + QLatin1Char('/') + name);
        QVERIFY(f.open(QIODevice::WriteOnly));
        // The added newline means the value checks below pass only if the reader trims it: "Mains"
        // has to come back without its line end.
        f.write(value + '\n');
    }
}
} // namespace

class PowerSourceTest : public QObject {
    Q_OBJECT
private slots:
    void readsTheSupplyFolders();
    void missingClassFolderIsNoList();
};

void PowerSourceTest::readsTheSupplyFolders()
{
    QTemporaryDir root;
    const QString supplies = root.filePath("class/power_supply/");
    writeAttributes(supplies + "AC", {{"type", "Mains"}, {"online", "1"}});
    // 30000000 of 40000000 is 75 percent while capacity says 74, so the checks can tell which of
    // the two sources was used.
    writeAttributes(supplies + "BAT0", {{"type", "Battery"}, {"scope", "System"}, {"status", "Charging"},
                                        {"energy_now", "30000000"}, {"energy_full", "40000000"}, {"capacity", "74"}});
    // Batteries that report charge rather than energy, or only a percentage.
    writeAttributes(supplies + "BAT1", {{"type", "Battery"}, {"status", "Discharging"}, {"charge_now", "1500"},
                                        {"charge_full", "3000"}});
    writeAttributes(supplies + "hidpp_battery_0", {{"type", "Battery"}, {"scope", "Device"}, {"capacity", "55"}});
    writeAttributes(supplies + "odd", {{"type", "Battery"}, {"energy_now", "garbage"}, {"energy_full", "10"}});

    // The indexes below rely on the supplies coming back sorted by folder name, not in the order
    // the file system lists them.
    const auto list = SysfsPowerSource(root.path()).supplies();
    QVERIFY(list);
    QCOMPARE(list->size(), 5);
    const PowerSupply& ac = (*list)[0];
    QCOMPARE(ac.type, QStringLiteral("Mains"));
    QVERIFY(!ac.isSystemBattery());
    QVERIFY(!ac.currentCapacity);

    const PowerSupply& bat0 = (*list)[1];
    QCOMPARE(bat0.name, QStringLiteral("BAT0"));
    QVERIFY(bat0.isSystemBattery());
    // The energy pair wins over the percentage: 3e7 and 4e7 come back, not 74 and 100.
    QCOMPARE(bat0.currentCapacity, std::optional<double>(3e7));
    QCOMPARE(bat0.maxCapacity, std::optional<double>(4e7));
    QCOMPARE(bat0.isCharging, std::optional<bool>(true));

    const PowerSupply& bat1 = (*list)[2];
    QVERIFY(bat1.isSystemBattery()); // no scope reported: the system's
    QCOMPARE(bat1.currentCapacity, std::optional<double>(1500));
    QCOMPARE(bat1.maxCapacity, std::optional<double>(3000));
    QCOMPARE(bat1.isCharging, std::optional<bool>(false));

    const PowerSupply& mouse = (*list)[3];
    QVERIFY(!mouse.isSystemBattery());
    // With only a percentage to go on, capacity 55 becomes 55 out of a maximum of 100.
    QCOMPARE(mouse.currentCapacity, std::optional<double>(55));
    QCOMPARE(mouse.maxCapacity, std::optional<double>(100));
    // No status attribute was written, so charging is unknown, which differs from false.
    QVERIFY(!mouse.isCharging);

    // An unreadable pair is not half used.
    QVERIFY(!(*list)[4].currentCapacity);
    // energy_full holds a readable 10, yet it is dropped together with the unreadable energy_now.
    QVERIFY(!(*list)[4].maxCapacity);
}

void PowerSourceTest::missingClassFolderIsNoList()
{
    QTemporaryDir root;
    QVERIFY(!SysfsPowerSource(root.path()).supplies());
    QVERIFY(QDir().mkpath(root.filePath("class/power_supply")));
    // An existing but empty folder gives an empty list, while a missing one gives no value at all.
    QCOMPARE(SysfsPowerSource(root.path()).supplies(), std::optional<QList<PowerSupply>>(QList<PowerSupply>{}));
}

QTEST_GUILESS_MAIN(PowerSourceTest)
#include "PowerSourceTest.moc"
