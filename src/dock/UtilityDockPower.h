#pragma once

#include "PowerSource.h"
#include "SystemSettings.h"

#include <QList>
#include <QString>

#include <optional>

class Clock;
class LidSleepControl;
class PowerAssertions;

// What the dock's power modes act through.
struct DockPowerServices {
    PowerAssertions& assertions;
    LidSleepControl& lid;
    PowerSource& battery;
    SystemSettings& settings;
    Clock& clock;
};

// The computer's battery as the lid-closed safety check sees it.
struct LidAwakeBatteryStatus {
    bool onBattery = false;
    bool discharging = false;
    int percent = 100; // 0...100

    friend bool operator==(const LidAwakeBatteryStatus&, const LidAwakeBatteryStatus&) = default;
};

// The system batteries together; no battery at all is mains power. nullopt
// when the list, a battery's charge or its status cannot be read: the check
// then cannot tell that running on is safe.
std::optional<LidAwakeBatteryStatus> lidBatteryStatus(const std::optional<QList<PowerSupply>>& supplies);

enum class LidSafety { Safe, Hot, HeatUnreadable, BatteryLow, BatteryUnreadable };

struct LidSafetyVerdict {
    LidSafety safety = LidSafety::Safe;
    int percent = 0; // the battery reading, for BatteryLow
    friend bool operator==(const LidSafetyVerdict&, const LidSafetyVerdict&) = default;
};

// Heat first, then a discharging battery at or below the floor. A reading
// that failed counts as unsafe: running on unwatched is what the check is
// there to prevent.
LidSafetyVerdict lidSafetyVerdict(ThermalState thermal, bool thermalReadable,
                                  const std::optional<LidAwakeBatteryStatus>& battery, int batteryFloor);
// The sentence shown when the verdict switches lid-closed mode off; empty when safe.
QString lidSafetyMessage(const LidSafetyVerdict& verdict);

namespace DockPowerText {
inline const QString displayName = QStringLiteral("Zorvane · Keep screen on");
inline const QString systemName = QStringLiteral("Zorvane · Agent awake");
inline const QString displayOn = QStringLiteral("Display sleep is paused.");
inline const QString displayOff = QStringLiteral("Display sleep follows the desktop's settings.");
inline const QString displayRefused = QStringLiteral("Linux did not allow the display assertion.");
inline const QString systemOn = QStringLiteral("Idle system sleep is paused.");
inline const QString systemOff = QStringLiteral("System sleep follows Linux settings.");
inline const QString systemRefused = QStringLiteral("Linux did not allow the system assertion.");
inline const QString lidUnavailable = QStringLiteral("Lid-closed mode is unavailable in this build.");
inline const QString lidFailedPrefix = QStringLiteral("Lid-closed mode failed: ");
inline const QString lidOff = QStringLiteral("Normal lid-close sleep is restored.");
QString lidOn(int batteryFloor);
inline const QString lidHot = QStringLiteral("Computer temperature is high. Lid-closed mode turned off.");
QString lidBatteryLow(int percent);
inline const QString lidHeatUnreadable =
    QStringLiteral("The temperature could not be read. Lid-closed mode turned off.");
inline const QString lidBatteryUnreadable =
    QStringLiteral("The battery could not be read. Lid-closed mode turned off.");
} // namespace DockPowerText
