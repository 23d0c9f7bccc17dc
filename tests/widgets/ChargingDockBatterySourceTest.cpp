/*
 * Checks how ChargingDockBatterySource turns the charging model's snapshot into the dock card's
 * reading. The model gets a reader that returns the row's snapshot; the source is empty until
 * start() makes the model read, and the result then arrives through the event loop.
 */
#include "ChargingDockBatterySource.h"
#include "ChargingLiveActivityModel.h"
#include "Defaults.h"

#include <QSignalSpy>
#include <QTest>

using Snapshot = std::optional<BatterySnapshot>;
using Reading = std::optional<DockBatteryReading>;

class ChargingDockBatterySourceTest : public QObject {
    Q_OBJECT
private slots:
    void readsTheChargingModel_data();
    void readsTheChargingModel();
};

// Only the Charging state sets the reading's flag. Charged, plugged in, discharging and unknown
// all give a plain level, so 100 percent charged becomes {100, false}.
void ChargingDockBatterySourceTest::readsTheChargingModel_data()
{
    QTest::addColumn<Snapshot>("snapshot");
    QTest::addColumn<Reading>("reading");
    auto snapshot = [](int percent, BatteryChargeState state) {
        BatterySnapshot s;
        s.percentage = percent;
        s.state = state;
        return Snapshot(s);
    };
    QTest::newRow("no battery") << Snapshot() << Reading();
    QTest::newRow("charging") << snapshot(72, BatteryChargeState::Charging) << Reading(DockBatteryReading{72, true});
    QTest::newRow("charged is a level") << snapshot(100, BatteryChargeState::Charged)
                                        << Reading(DockBatteryReading{100, false});
    QTest::newRow("plugged in is a level") << snapshot(80, BatteryChargeState::PluggedIn)
                                           << Reading(DockBatteryReading{80, false});
    QTest::newRow("discharging") << snapshot(35, BatteryChargeState::Discharging)
                                 << Reading(DockBatteryReading{35, false});
    QTest::newRow("unknown") << snapshot(50, BatteryChargeState::Unknown) << Reading(DockBatteryReading{50, false});
}

void ChargingDockBatterySourceTest::readsTheChargingModel()
{
    QFETCH(Snapshot, snapshot);
    QFETCH(Reading, reading);
    MemoryDefaults defaults;
    ManualClock clock;
    int reads = 0;
    ChargingLiveActivityModel model(
        defaults, clock,
        [&reads, snapshot](const QDateTime& now, bool) {
            ++reads;
            // The captured snapshot is const inside the lambda, so a copy is stamped with the time
            // of the reading.
            Snapshot s = snapshot;
            if (s)
                s->sampledAt = now;
            return s;
        },
        nullptr, nullptr, false);
    ChargingDockBatterySource source(model);
    QCOMPARE(source.reading(), Reading());
    // Unknown until read, so the card does not claim there is no battery.
    QVERIFY(!source.batteryAbsent());

    // Starting from the card reads the battery.
    QSignalSpy refreshed(&model, &ChargingLiveActivityModel::refreshed);
    QSignalSpy changed(&source, &DockBatterySource::readingChanged);
    source.start();
    QVERIFY(refreshed.wait(10000));
    QCOMPARE(source.reading(), reading);
    QCOMPARE(source.batteryAbsent(), !snapshot);
    // One signal for the row without a battery too: its reading stays empty, but absence has gone
    // from unknown to known.
    QCOMPARE(changed.count(), 1);
    // Starting the source has started the model's own monitoring.
    QVERIFY(model.isMonitoring());
}

QTEST_GUILESS_MAIN(ChargingDockBatterySourceTest)
#include "ChargingDockBatterySourceTest.moc"
