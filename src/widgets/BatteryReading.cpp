/*
 * Reduces the kernel's list of power supplies to one battery snapshot, then judges snapshots for
 * the charging display. BatteryReader::read() picks the battery, settles its charge state and
 * passes the result of estimateMinutes() through integer() before storing it. The snapshot's state
 * then drives transition(), which compares two readings, and rimIsVisible(), which also weighs a
 * recent transition. Nothing is remembered between calls: the earlier snapshot, the last
 * transition and the current time all come from the caller.
 */
#include "BatteryReading.h"

#include <cmath>
#include <limits>

QString batteryChargeStateName(BatteryChargeState state)
{
    switch (state) {
    case BatteryChargeState::Charging: return QStringLiteral("charging");
    case BatteryChargeState::Charged: return QStringLiteral("charged");
    case BatteryChargeState::PluggedIn: return QStringLiteral("pluggedIn");
    case BatteryChargeState::Discharging: return QStringLiteral("discharging");
    case BatteryChargeState::Unknown: break;
    }
    return QStringLiteral("unknown");
}

// Unknown counts as not external, so a step from Charging to Unknown is reported by transition()
// as Disconnected.
bool usesExternalPower(BatteryChargeState state)
{
    return state == BatteryChargeState::Charging || state == BatteryChargeState::Charged
        || state == BatteryChargeState::PluggedIn;
}

namespace BatteryReader {

std::optional<int> integer(std::optional<double> value)
{
    if (!value || !std::isfinite(*value))
        return std::nullopt;
    // Truncation comes before the range check, and the check before the cast, because converting a
    // double that int cannot hold is undefined behaviour. 89.9 becomes 89.
    const double whole = std::trunc(*value);
    if (whole < double(std::numeric_limits<int>::min()) || whole > double(std::numeric_limits<int>::max()))
        return std::nullopt;
    return int(whole);
}

std::optional<double> estimateMinutes(const PowerSupply& battery, bool charging)
{
    // The kernel's figure is in seconds, so 5400 gives 90 minutes.
    const auto& kernel = charging ? battery.timeToFullNow : battery.timeToEmptyNow;
    if (kernel)
        return *kernel / 60.0;
    // Energy over power (µWh / µW), else charge over current (µAh / µA): hours.
    const std::pair<const std::optional<double>*, const std::optional<double>*> pairs[] = {
        {&battery.energyNow, &battery.powerNow}, {&battery.chargeNow, &battery.currentNow}};
    const std::optional<double>* fulls[] = {&battery.energyFull, &battery.chargeFull};
    // Energy is tried first. A pair that lacks either figure, or the full figure while charging,
    // is passed over for the charge pair.
    for (int i = 0; i < 2; ++i) {
        const auto& [now, rate] = pairs[i];
        if (!*now || !*rate)
            continue;
        // Some drivers report the draw as a negative figure while discharging.
        const double draw = std::abs(**rate);
        if (charging) {
            if (!*fulls[i])
                continue;
            // With 50 Wh full, 30 Wh now and a 10 W draw this gives 2 hours, so 120 minutes. A
            // zero draw gives a non-finite result, which integer() later turns into none.
            return (**fulls[i] - **now) / draw * 60.0;
        }
        return **now / draw * 60.0;
    }
    return std::nullopt;
}

std::optional<BatterySnapshot> read(const std::optional<QList<PowerSupply>>& supplies, const QDateTime& now,
                                    bool lowPowerMode)
{
    if (!supplies)
        return std::nullopt;
    // Chargers are gathered in a pass of their own, since the battery may stand before them in the
    // list and the second loop returns at the first usable battery.
    bool onAC = false;
    bool chargerReported = false;
    for (const PowerSupply& s : *supplies) {
        if (s.type == QLatin1String("Mains") || s.type == QLatin1String("USB")) {
            // Set even when the charger says it is offline. That is enough to call the battery
            // Discharging below when its own status does not say so.
            if (s.online)
                chargerReported = true;
            if (s.online.value_or(false))
                onAC = true;
        }
    }
    for (const PowerSupply& s : *supplies) {
        // A battery that does not report "present" is taken as there.
        if (!s.isSystemBattery() || !s.present.value_or(true))
            continue;
        // The greater-than-zero test keeps the division below from a zero or negative capacity.
        if (!s.currentCapacity || !s.maxCapacity || !std::isfinite(*s.currentCapacity)
            || !std::isfinite(*s.maxCapacity) || !(*s.maxCapacity > 0))
            continue;

        // Rounding comes before the full test, so 49.8 of 50, or 99.6 %, counts as 100 and as
        // full.
        const double rawLevel = std::round(*s.currentCapacity / *s.maxCapacity * 100.0);
        const bool full = s.status == QLatin1String("Full") || rawLevel >= 100;
        const bool charging = s.status == QLatin1String("Charging");

        BatterySnapshot snapshot;
        // The order matters: a Charging status wins even at 100 % or with no charger online, and
        // Charged needs a charger that is online.
        if (charging)
            snapshot.state = BatteryChargeState::Charging;
        else if (onAC)
            snapshot.state = full ? BatteryChargeState::Charged : BatteryChargeState::PluggedIn;
        else if (chargerReported || s.status == QLatin1String("Discharging"))
            snapshot.state = BatteryChargeState::Discharging;
        else
            snapshot.state = BatteryChargeState::Unknown;

        // Estimates under one minute or over a day are dropped, leaving the field empty: 0.5
        // truncates to 0 and fails the lower bound.
        if (const auto minutes = integer(estimateMinutes(s, charging)); minutes && *minutes >= 1 && *minutes <= 1440)
            snapshot.estimatedMinutes = minutes;
        // A worn gauge can read above its maximum, so 104 is shown as 100.
        snapshot.percentage = int(std::clamp(rawLevel, 0.0, 100.0));
        snapshot.lowPowerMode = lowPowerMode;
        snapshot.sampledAt = now;
        return snapshot;
    }
    return std::nullopt;
}

} // namespace BatteryReader

namespace BatteryPresentationLogic {

std::optional<ChargingTransitionKind> transition(const std::optional<BatterySnapshot>& from, const BatterySnapshot& to)
{
    // The first reading only sets a baseline, so starting up with the charger in announces
    // nothing.
    if (!from)
        return std::nullopt;
    const bool wasExternal = usesExternalPower(from->state);
    const bool isExternal = usesExternalPower(to.state);
    // Plugging in yields a single kind: Discharging to Charging is ChargingBegan, while
    // Discharging to Charged or PluggedIn is Connected.
    if (!wasExternal && isExternal)
        return to.state == BatteryChargeState::Charging ? ChargingTransitionKind::ChargingBegan
                                                        : ChargingTransitionKind::Connected;
    if (wasExternal && !isExternal)
        return ChargingTransitionKind::Disconnected;
    // Past the two tests above, both readings are on the same side of the plug, so this catches
    // PluggedIn or Charged turning to Charging.
    if (to.state == BatteryChargeState::Charging && from->state != BatteryChargeState::Charging)
        return ChargingTransitionKind::ChargingBegan;
    if (to.state == BatteryChargeState::Charged && from->state != BatteryChargeState::Charged)
        return ChargingTransitionKind::Charged;
    return std::nullopt;
}

bool rimIsVisible(const std::optional<BatterySnapshot>& snapshot, const std::optional<ChargingTransition>& transition,
                  const QDateTime& at, bool showWhenPluggedIn, double transitionDuration)
{
    if (!snapshot)
        return false;
    if (snapshot->state == BatteryChargeState::Charging || snapshot->state == BatteryChargeState::Charged)
        return true;
    if (snapshot->state == BatteryChargeState::PluggedIn && showWhenPluggedIn)
        return true;
    if (!transition)
        return false;
    // The window is half open: with a duration of 3 s, 2.999 s after the transition still shows
    // the rim and 3 s does not. A transition dated after the given time gives a negative figure
    // and shows nothing.
    const double elapsed = double(transition->occurredAt.msecsTo(at)) / 1000.0;
    return elapsed >= 0 && elapsed < transitionDuration;
}

} // namespace BatteryPresentationLogic
