/*
 * Checks how battery figures become a snapshot, and what is then derived from snapshots. Reading
 * tests write a small sysfs tree into a temporary folder and go through SysfsPowerSource and
 * BatteryReader, so parsing and selection are tested together. The transition and rim tests skip
 * the files and build snapshots directly. One fixed time is passed in throughout, so time windows
 * can be tested to the millisecond. Each _data slot supplies the rows for the slot of the same
 * name.
 */
#include "BatteryReading.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <cmath>
#include <limits>

using Supplies = QMap<QString, QMap<QString, QByteArray>>;
// Lets the type be stored in a QVariant, which the test tables rely on. The macro has to stand at
// global scope, outside the namespace below.
Q_DECLARE_METATYPE(BatteryChargeState)
Q_DECLARE_METATYPE(std::optional<ChargingTransitionKind>)

namespace {
const QDateTime kNow(QDate(2026, 3, 1), QTime(9, 0), Qt::UTC);

// Writes the supplies as the kernel lays them out and reads them back.
std::optional<BatterySnapshot> readFixture(const Supplies& supplies, bool lowPower = false)
{
    // The folder is deleted when this function returns, so everything has to be read before then.
    QTemporaryDir root;
    for (auto it = supplies.begin(); it != supplies.end(); ++it) {
        const QString folder = root.filePath("class/power_supply/" + it.key());
        QDir().mkpath(folder);
        for (auto a = it->begin(); a != it->end(); ++a) {
            // One file per attribute, for example class/power_supply/BAT0/capacity holding 64 and
            // a line break. The file closes at the end of each pass, so its content is written out
            // before the reader looks.
            QFile f(folder + '/' + a.key());
            if (f.open(QIODevice::WriteOnly))
                f.write(a.value() + '\n');
        }
    }
    return BatteryReader::read(SysfsPowerSource(root.path()).supplies(), kNow, lowPower);
}

// Snapshots made here differ in their state alone, so a transition between two of them can come
// from nothing else.
BatterySnapshot snapshotIn(BatteryChargeState state)
{
    BatterySnapshot s;
    s.percentage = 50;
    s.state = state;
    s.sampledAt = kNow;
    return s;
}

// A mains supply with power; kACOffline below is the same supply unplugged.
const QMap<QString, QByteArray> kACOnline{{"type", "Mains"}, {"online", "1"}};
const QMap<QString, QByteArray> kACOffline{{"type", "Mains"}, {"online", "0"}};
} // namespace

class BatteryReadingTest : public QObject {
    Q_OBJECT
private slots:
    void readsTheSystemBattery_data();
    void readsTheSystemBattery();
    void noBatteryGivesNoSnapshot_data();
    void noBatteryGivesNoSnapshot();
    void integerDropsTheFractionAndRefusesWhatAnIntCannotHold_data();
    void integerDropsTheFractionAndRefusesWhatAnIntCannotHold();
    void transitions_data();
    void transitions();
    void rimVisibility_data();
    void rimVisibility();
};

void BatteryReadingTest::readsTheSystemBattery_data()
{
    QTest::addColumn<Supplies>("supplies");
    QTest::addColumn<int>("percentage");
    QTest::addColumn<BatteryChargeState>("state");
    QTest::addColumn<int>("estimate");  // -1: none
    using S = BatteryChargeState;

    // BAT0 wins over BAT1 although it is written second. 30000000 of 40000000 is 75 %, and
    // 30000000 / 10000000 is 3 hours, so 180 minutes.
    QTest::newRow("two batteries: the first by name")
        << Supplies{{"BAT1", {{"type", "Battery"}, {"status", "Discharging"}, {"capacity", "20"}}},
                    {"BAT0", {{"type", "Battery"}, {"present", "1"}, {"status", "Discharging"}, {"energy_now", "30000000"},
                              {"energy_full", "40000000"}, {"power_now", "10000000"}}},
                    {"AC", kACOffline}}
        << 75 << S::Discharging << 180;
    // AAA_mouse sorts before BAT0, so taking the first battery by name would give 10. The scope
    // Device rules it out.
    QTest::newRow("a mouse's battery is passed over")
        << Supplies{{"BAT0", {{"type", "Battery"}, {"status", "Discharging"}, {"capacity", "64"}}},
                    {"AAA_mouse", {{"type", "Battery"}, {"scope", "Device"}, {"capacity", "10"}}}}
        << 64 << S::Discharging << -1;
    // BAT0 comes first by name and has a capacity, but present is 0, so BAT1 supplies the 80.
    QTest::newRow("an absent battery is passed over")
        << Supplies{{"BAT0", {{"type", "Battery"}, {"present", "0"}, {"capacity", "10"}}},
                    {"BAT1", {{"type", "Battery"}, {"present", "1"}, {"status", "Discharging"}, {"capacity", "80"}}}}
        << 80 << S::Discharging << -1;
    // BAT0 has neither a capacity nor figures to work one out. BAT1 shows that charge and current
    // serve as well as energy and power: 1000 / 4000 is 25 %, and 1000 / 500 is 2 hours.
    QTest::newRow("a battery missing its figures is passed over")
        << Supplies{{"BAT0", {{"type", "Battery"}, {"status", "Discharging"}}},
                    {"BAT1", {{"type", "Battery"}, {"status", "Discharging"}, {"charge_now", "1000"}, {"charge_full", "4000"},
                              {"current_now", "500"}}}}
        << 25 << S::Discharging << 120;
    // No share can be worked out of a full capacity of 0, so the battery counts as one without
    // figures.
    QTest::newRow("a full capacity of 0 is passed over")
        << Supplies{{"BAT0", {{"type", "Battery"}, {"energy_now", "5"}, {"energy_full", "0"}}},
                    {"BAT1", {{"type", "Battery"}, {"status", "Discharging"}, {"capacity", "33"}}}}
        << 33 << S::Discharging << -1;
    // The level still stands at 75 %; only the time is missing, as it would mean dividing by 0.
    QTest::newRow("0 W gives no estimate")
        << Supplies{{"BAT0", {{"type", "Battery"}, {"status", "Discharging"}, {"energy_now", "30000000"},
                              {"energy_full", "40000000"}, {"power_now", "0"}}}}
        << 75 << S::Discharging << -1;
    // The kernel gives seconds: 5430 / 60 is 90.5, and the fraction is dropped.
    QTest::newRow("charging takes the kernel's time to full")
        << Supplies{{"AC", kACOnline},
                    {"BAT0", {{"type", "Battery"}, {"status", "Charging"}, {"capacity", "40"}, {"time_to_full_now", "5430"}}}}
        << 40 << S::Charging << 90;
    // What counts is the energy still missing: (40000000 - 20000000) / 40000000 is half an hour.
    QTest::newRow("charging works the time to full out of energy and power")
        << Supplies{{"AC", kACOnline},
                    {"BAT0", {{"type", "Battery"}, {"status", "Charging"}, {"energy_now", "20000000"},
                              {"energy_full", "40000000"}, {"power_now", "40000000"}}}}
        << 50 << S::Charging << 30;
    // The battery's own status outranks a charger that reports itself offline.
    QTest::newRow("charging whatever the chargers say")
        << Supplies{{"AC", kACOffline}, {"BAT0", {{"type", "Battery"}, {"status", "Charging"}, {"capacity", "40"}}}}
        << 40 << S::Charging << -1;
    // This row and the next differ by one percent, which fixes the limit: with the status Not
    // charging, 100 is charged and 99 is merely plugged in.
    QTest::newRow("level 100 on mains, not charging: charged")
        << Supplies{{"AC", kACOnline}, {"BAT0", {{"type", "Battery"}, {"status", "Not charging"}, {"capacity", "100"}}}}
        << 100 << S::Charged << -1;
    QTest::newRow("level 99 on mains, not charging: plugged in")
        << Supplies{{"AC", kACOnline}, {"BAT0", {{"type", "Battery"}, {"status", "Not charging"}, {"capacity", "99"}}}}
        << 99 << S::PluggedIn << -1;
    // The status Full is enough at 96 %, below the level that Not charging needs, and the supply
    // online is of type USB rather than Mains.
    QTest::newRow("status Full on a USB charger: charged")
        << Supplies{{"ucsi-source", {{"type", "USB"}, {"online", "1"}}},
                    {"BAT0", {{"type", "Battery"}, {"status", "Full"}, {"capacity", "96"}}}}
        << 96 << S::Charged << -1;
    // 101 / 100 would be 101 %. It is cut to 100, and the cut value still counts as full.
    QTest::newRow("capacities 101 of 100: clamped and full")
        << Supplies{{"AC", kACOnline},
                    {"BAT0", {{"type", "Battery"}, {"status", "Not charging"}, {"energy_now", "101"}, {"energy_full", "100"}}}}
        << 100 << S::Charged << -1;
    // Without a status the state is not assumed to be discharging, even though no charger is
    // there.
    QTest::newRow("no charger and no status: unknown")
        << Supplies{{"BAT0", {{"type", "Battery"}, {"capacity", "50"}}}} << 50 << S::Unknown << -1;
    // 86400 / 60 is 1440 minutes, one whole day and the longest estimate kept. The next row is one
    // minute longer and loses it.
    QTest::newRow("an estimate of 1440 minutes is kept")
        << Supplies{{"BAT0", {{"type", "Battery"}, {"status", "Discharging"}, {"capacity", "90"},
                              {"time_to_empty_now", "86400"}}}}
        << 90 << S::Discharging << 1440;
    QTest::newRow("1441 minutes give none")
        << Supplies{{"BAT0", {{"type", "Battery"}, {"status", "Discharging"}, {"capacity", "90"},
                              {"time_to_empty_now", "86460"}}}}
        << 90 << S::Discharging << -1;
    // 59 seconds come to 0 whole minutes, which is reported as no estimate rather than as 0.
    QTest::newRow("under a minute gives none")
        << Supplies{{"BAT0", {{"type", "Battery"}, {"status", "Discharging"}, {"capacity", "1"},
                              {"time_to_empty_now", "59"}}}}
        << 1 << S::Discharging << -1;
    // Some drivers report the draw of a discharging battery with a minus sign. 10000000 / 5000000
    // is 2 hours.
    QTest::newRow("a negative draw reads as its size")
        << Supplies{{"BAT0", {{"type", "Battery"}, {"status", "Discharging"}, {"energy_now", "10000000"},
                              {"energy_full", "40000000"}, {"power_now", "-5000000"}}}}
        << 25 << S::Discharging << 120;
}

void BatteryReadingTest::readsTheSystemBattery()
{
    QFETCH(Supplies, supplies);
    QFETCH(int, percentage);
    QFETCH(BatteryChargeState, state);
    QFETCH(int, estimate);
    // Low power is switched on here because the default is false; the check below then shows that
    // the flag is passed through.
    const auto snapshot = readFixture(supplies, true);
    QVERIFY(snapshot);
    QCOMPARE(snapshot->percentage, percentage);
    // Names are compared instead of the enum values, so a failure prints readable text.
    QCOMPARE(batteryChargeStateName(snapshot->state), batteryChargeStateName(state));
    // Turns the table's -1 into an empty optional; 0 or more would be expected as a real estimate.
    QCOMPARE(snapshot->estimatedMinutes, estimate < 0 ? std::nullopt : std::optional<int>(estimate));
    QVERIFY(snapshot->lowPowerMode);
    QCOMPARE(snapshot->sampledAt, kNow);
}

void BatteryReadingTest::noBatteryGivesNoSnapshot_data()
{
    QTest::addColumn<Supplies>("supplies");
    QTest::newRow("only chargers") << Supplies{{"AC", kACOnline}};
    QTest::newRow("only a mouse") << Supplies{{"hidpp_battery_0", {{"type", "Battery"}, {"scope", "Device"}, {"capacity", "5"}}}};
    // Text that is not a number counts as a missing figure, and with no other battery there is no
    // snapshot.
    QTest::newRow("figures unreadable")
        << Supplies{{"BAT0", {{"type", "Battery"}, {"energy_now", "lots"}, {"energy_full", "more"}}}};
    // Not even the class folder exists in this case, since readFixture() creates folders only for
    // the supplies it is given.
    QTest::newRow("nothing at all") << Supplies{};
}

void BatteryReadingTest::noBatteryGivesNoSnapshot()
{
    QFETCH(Supplies, supplies);
    QVERIFY(!readFixture(supplies));
    // Covers the case of no list of supplies at all, as opposed to an empty one. It does not
    // depend on the row.
    QVERIFY(!BatteryReader::read(std::nullopt, kNow, false));
}

void BatteryReadingTest::integerDropsTheFractionAndRefusesWhatAnIntCannotHold_data()
{
    QTest::addColumn<std::optional<double>>("value");
    QTest::addColumn<std::optional<int>>("expected");
    QTest::newRow("fraction dropped") << std::optional<double>(3.9) << std::optional<int>(3);
    // Rounding down would give -2; the fraction is cut towards 0 instead.
    QTest::newRow("negative fraction dropped towards 0") << std::optional<double>(-1.5) << std::optional<int>(-1);
    // Converting a double that does not fit into an int is undefined in C++, so infinity, NaN and
    // 1e12 have to be refused before the conversion. The largest int is 2147483647.
    QTest::newRow("infinite") << std::optional<double>(std::numeric_limits<double>::infinity()) << std::optional<int>();
    QTest::newRow("not a number") << std::optional<double>(qQNaN()) << std::optional<int>();
    QTest::newRow("beyond an int") << std::optional<double>(1e12) << std::optional<int>();
    QTest::newRow("none") << std::optional<double>() << std::optional<int>();
}

void BatteryReadingTest::integerDropsTheFractionAndRefusesWhatAnIntCannotHold()
{
    QFETCH(std::optional<double>, value);
    QFETCH(std::optional<int>, expected);
    QCOMPARE(BatteryReader::integer(value), expected);
}

void BatteryReadingTest::transitions_data()
{
    QTest::addColumn<BatteryChargeState>("from");
    QTest::addColumn<BatteryChargeState>("to");
    QTest::addColumn<std::optional<ChargingTransitionKind>>("expected");
    using S = BatteryChargeState;
    using K = ChargingTransitionKind;
    // An empty optional of the column's exact type, as a bare std::nullopt would not match the
    // column.
    const std::optional<K> none;
    QTest::newRow("discharging to charging") << S::Discharging << S::Charging << std::optional(K::ChargingBegan);
    QTest::newRow("unknown to charging") << S::Unknown << S::Charging << std::optional(K::ChargingBegan);
    // The end state alone does not decide. Charged reached from Discharging means a charger was
    // connected, while from Charging or PluggedIn, further down, it means that the battery became
    // full.
    QTest::newRow("plugging in a full battery") << S::Discharging << S::Charged << std::optional(K::Connected);
    QTest::newRow("unknown to plugged in") << S::Unknown << S::PluggedIn << std::optional(K::Connected);
    // Charging, Charged and PluggedIn count as being on power. Leaving them for Discharging or
    // Unknown is a disconnection.
    QTest::newRow("charging to discharging") << S::Charging << S::Discharging << std::optional(K::Disconnected);
    QTest::newRow("charged to unknown") << S::Charged << S::Unknown << std::optional(K::Disconnected);
    QTest::newRow("plugged in to discharging") << S::PluggedIn << S::Discharging << std::optional(K::Disconnected);
    // Power was there before, but the start of charging is still reported.
    QTest::newRow("plugged in to charging") << S::PluggedIn << S::Charging << std::optional(K::ChargingBegan);
    QTest::newRow("charged to charging") << S::Charged << S::Charging << std::optional(K::ChargingBegan);
    QTest::newRow("charging to charged") << S::Charging << S::Charged << std::optional(K::Charged);
    QTest::newRow("plugged in to charged") << S::PluggedIn << S::Charged << std::optional(K::Charged);
    // Both states are on power and nothing begins or fills up, so there is nothing to report; the
    // same holds for the next row.
    QTest::newRow("charged to plugged in") << S::Charged << S::PluggedIn << none;
    QTest::newRow("charging to plugged in") << S::Charging << S::PluggedIn << none;
    // Unknown and Discharging both count as off power, so moving between them, either way, is no
    // event.
    QTest::newRow("discharging to unknown") << S::Discharging << S::Unknown << none;
    QTest::newRow("unknown to discharging") << S::Unknown << S::Discharging << none;
    QTest::newRow("charging stays") << S::Charging << S::Charging << none;
    QTest::newRow("charged stays") << S::Charged << S::Charged << none;
}

void BatteryReadingTest::transitions()
{
    QFETCH(BatteryChargeState, from);
    QFETCH(BatteryChargeState, to);
    QFETCH(std::optional<ChargingTransitionKind>, expected);
    // The earlier snapshot goes first; swapping the two would turn a connection into a
    // disconnection.
    QCOMPARE(BatteryPresentationLogic::transition(snapshotIn(from), snapshotIn(to)), expected);
    // The first reading never makes one.
    QCOMPARE(BatteryPresentationLogic::transition(std::nullopt, snapshotIn(to)), std::nullopt);
}

void BatteryReadingTest::rimVisibility_data()
{
    QTest::addColumn<std::optional<BatteryChargeState>>("state");  // none: no snapshot
    QTest::addColumn<bool>("pluggedInSwitch");
    QTest::addColumn<int>("transitionAgeMs");  // below -10000: no transition
    QTest::addColumn<bool>("visible");
    using S = BatteryChargeState;
    // Far below the -10000 that rimVisibility() tests against, so it cannot be mistaken for the
    // age of -1 in the last row.
    const int noTransition = -100000;
    // The transition is 0 ms old and the switch is on, yet without a snapshot the rim stays
    // hidden.
    QTest::newRow("no snapshot, even in a window") << std::optional<S>() << true << 0 << false;
    QTest::newRow("charging") << std::optional(S::Charging) << false << noTransition << true;
    QTest::newRow("charged") << std::optional(S::Charged) << false << noTransition << true;
    QTest::newRow("plugged in, switch on") << std::optional(S::PluggedIn) << true << noTransition << true;
    // The switch matters for PluggedIn: off hides the rim, but a recent transition still shows it,
    // as the next row has it.
    QTest::newRow("plugged in, switch off") << std::optional(S::PluggedIn) << false << noTransition << false;
    QTest::newRow("plugged in, switch off, in the window") << std::optional(S::PluggedIn) << false << 3999 << true;
    QTest::newRow("discharging, no transition") << std::optional(S::Discharging) << true << noTransition << false;
    QTest::newRow("unplugged just now") << std::optional(S::Discharging) << true << 0 << true;
    QTest::newRow("unplugged 3.999 s ago") << std::optional(S::Discharging) << true << 3999 << true;
    // The window is open at its end: 3999 ms still shows the rim and 4000 ms no longer does.
    QTest::newRow("unplugged exactly 4 s ago") << std::optional(S::Discharging) << true << 4000 << false;
    // An age of -1 puts the transition 1 ms after the current time, which does not count as being
    // inside the window.
    QTest::newRow("a date before the transition") << std::optional(S::Unknown) << true << -1 << false;
}

void BatteryReadingTest::rimVisibility()
{
    QFETCH(std::optional<BatteryChargeState>, state);
    QFETCH(bool, pluggedInSwitch);
    QFETCH(int, transitionAgeMs);
    QFETCH(bool, visible);
    std::optional<BatterySnapshot> snapshot;
    if (state)
        snapshot = snapshotIn(*state);
    std::optional<ChargingTransition> transition;
    // The age is subtracted from the fixed time: 3999 places the transition at 08:59:56.001, and
    // -1 at 09:00:00.001.
    if (transitionAgeMs > -10000)
        transition = ChargingTransition{ChargingTransitionKind::Disconnected, kNow.addMSecs(-transitionAgeMs)};
    // The last argument is the length of the window in seconds, while the table gives ages in
    // milliseconds.
    QCOMPARE(BatteryPresentationLogic::rimIsVisible(snapshot, transition, kNow, pluggedInSwitch, 4), visible);
}

// Creates a QCoreApplication, which is enough here because nothing is drawn.
QTEST_GUILESS_MAIN(BatteryReadingTest)
#include "BatteryReadingTest.moc"
