#pragma once

#include "PowerSource.h"

#include <QDateTime>
#include <QList>
#include <QString>

#include <optional>

enum class BatteryChargeState { Charging, Charged, PluggedIn, Discharging, Unknown };

// "charging", "charged", "pluggedIn", "discharging", "unknown".
QString batteryChargeStateName(BatteryChargeState state);
bool usesExternalPower(BatteryChargeState state);

struct BatterySnapshot {
    int percentage = 0;                     // 0...100
    BatteryChargeState state = BatteryChargeState::Unknown;
    std::optional<int> estimatedMinutes;    // 1...1440: to full while charging, to empty otherwise
    bool lowPowerMode = false;
    QDateTime sampledAt;

    friend bool operator==(const BatterySnapshot&, const BatterySnapshot&) = default;
};

enum class ChargingTransitionKind { Connected, Disconnected, ChargingBegan, Charged };

struct ChargingTransition {
    ChargingTransitionKind kind = ChargingTransitionKind::Connected;
    QDateTime occurredAt;

    friend bool operator==(const ChargingTransition&, const ChargingTransition&) = default;
};

namespace BatteryReader {
// The computer's battery from the kernel's power supplies: the first by name
// of type "Battery", present, not a peripheral's ("Device" scope), with a
// usable capacity. None without such a battery.
std::optional<BatterySnapshot> read(const std::optional<QList<PowerSupply>>& supplies, const QDateTime& now,
                                    bool lowPowerMode);
// A figure's whole part; none when there is no figure or it is not a finite
// number that an int holds (a 0 W draw gives an infinite estimate).
std::optional<int> integer(std::optional<double> value);
// Minutes to full while charging, else to empty: the kernel's own estimate
// when it gives one, else worked out from the energy (or charge) and the draw.
std::optional<double> estimateMinutes(const PowerSupply& battery, bool charging);
} // namespace BatteryReader

namespace BatteryPresentationLogic {
std::optional<ChargingTransitionKind> transition(const std::optional<BatterySnapshot>& from, const BatterySnapshot& to);
bool rimIsVisible(const std::optional<BatterySnapshot>& snapshot, const std::optional<ChargingTransition>& transition,
                  const QDateTime& at, bool showWhenPluggedIn, double transitionDuration);
} // namespace BatteryPresentationLogic
