#include "ChargingLiveActivityModel.h"
#include "Defaults.h"
#include "PowerSource.h"

#include <QSignalSpy>
#include <QTest>

// umockdev's headers are C with GLib; keep them apart from Qt's keywords.
#undef signals
#include <umockdev.h>
#define signals Q_SIGNALS

// A battery and a charger faked by umockdev: the sysfs reader finds them at
// the real path, and a change event reaches the model through udev.
class PowerSupplyEventsTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void changeEventReadsTheBatteryAgain();

private:
    UMockdevTestbed* m_testbed = nullptr;
};

void PowerSupplyEventsTest::initTestCase()
{
    // The testbed sets UMOCKDEV_DIR, which the preloaded library redirects to.
    m_testbed = umockdev_testbed_new();
    if (!umockdev_in_mock_environment())
        QSKIP("needs umockdev-wrapper (scripts/setup-deps installs umockdev)");
}

void PowerSupplyEventsTest::cleanupTestCase()
{
    if (m_testbed)
        g_object_unref(m_testbed);
}

void PowerSupplyEventsTest::changeEventReadsTheBatteryAgain()
{
    gchar* ac = umockdev_testbed_add_device(m_testbed, "power_supply", "AC", nullptr, "type", "Mains", "online", "0",
                                            nullptr, "POWER_SUPPLY_NAME", "AC", nullptr);
    gchar* battery = umockdev_testbed_add_device(
        m_testbed, "power_supply", "BAT0", nullptr, "type", "Battery", "present", "1", "status", "Discharging",
        "energy_now", "30000000", "energy_full", "40000000", "power_now", "15000000", nullptr, "POWER_SUPPLY_NAME",
        "BAT0", nullptr);
    QVERIFY(ac && battery);

    MemoryDefaults defaults;
    SystemClock clock;
    SysfsPowerSource power;  // the real /sys, which umockdev stands in for
    UdevPowerSupplyEvents events;
    QVERIFY(events.isListening());
    ChargingLiveActivityModel model(defaults, clock, ChargingLiveActivityModel::powerSourceReader(power), nullptr,
                                    &events, false);
    QSignalSpy applied(&model, &ChargingLiveActivityModel::refreshed);
    model.start();
    QVERIFY(applied.wait(10000));
    QVERIFY(model.snapshot());
    QCOMPARE(model.percentage(), 75);
    QCOMPARE(model.stateName(), QStringLiteral("discharging"));
    QCOMPARE(model.snapshot()->estimatedMinutes, std::optional<int>(120));

    umockdev_testbed_set_attribute(m_testbed, ac, "online", "1");
    umockdev_testbed_set_attribute(m_testbed, battery, "status", "Charging");
    applied.clear();
    umockdev_testbed_uevent(m_testbed, battery, "change");
    QVERIFY(applied.wait(10000));
    QCOMPARE(model.stateName(), QStringLiteral("charging"));
    QVERIFY(model.transition());
    QCOMPARE(model.transition()->kind, ChargingTransitionKind::ChargingBegan);
    g_free(ac);
    g_free(battery);
}

QTEST_GUILESS_MAIN(PowerSupplyEventsTest)
#include "PowerSupplyEventsTest.moc"
