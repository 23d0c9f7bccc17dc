// The keep-awake and lid-closed power modes of the dock state.
#include "UtilityDockPower.h"
#include "UtilityDockState.h"

#include "Clock.h"
#include "Defaults.h"
#include "LidSleepControl.h"
#include "PowerAssertions.h"
#include "SerialQueue.h"

#include <algorithm>
#include <cmath>

namespace {
// Often enough to stop before a battery runs flat or the heat climbs further.
constexpr int safetyIntervalMs = 15000;
} // namespace

QString DockPowerText::lidOn(int batteryFloor)
{
    return QStringLiteral("Lid-closed agent mode is active. Safety cutoff: %1% battery or serious heat.")
        .arg(batteryFloor);
}

QString DockPowerText::lidBatteryLow(int percent)
{
    return QStringLiteral("Battery reached %1%. Lid-closed mode turned off.").arg(percent);
}

std::optional<LidAwakeBatteryStatus> lidBatteryStatus(const std::optional<QList<PowerSupply>>& supplies)
{
    if (!supplies)
        return std::nullopt;
    LidAwakeBatteryStatus status;
    double current = 0;
    double maximum = 0;
    bool anyBattery = false;
    for (const PowerSupply& s : *supplies) {
        if (!s.isSystemBattery())
            continue;
        if (!s.currentCapacity || !s.maxCapacity || !(*s.maxCapacity > 0) || s.status.isEmpty())
            return std::nullopt;
        anyBattery = true;
        current += *s.currentCapacity;
        maximum += *s.maxCapacity;
        // A discharging battery means the computer runs from it.
        // "Full" and "Not charging" mean a charger is connected.
        status.discharging = status.discharging || s.status == QLatin1String("Discharging");
    }
    if (!anyBattery)
        return status;
    status.onBattery = status.discharging;
    status.percent = std::clamp(int(std::lround(current / maximum * 100)), 0, 100);
    return status;
}

LidSafetyVerdict lidSafetyVerdict(ThermalState thermal, bool thermalReadable,
                                  const std::optional<LidAwakeBatteryStatus>& battery, int batteryFloor)
{
    if (thermal == ThermalState::Serious || thermal == ThermalState::Critical)
        return {LidSafety::Hot, 0};
    if (!thermalReadable)
        return {LidSafety::HeatUnreadable, 0};
    if (!battery)
        return {LidSafety::BatteryUnreadable, 0};
    if (battery->onBattery && battery->discharging && battery->percent <= batteryFloor)
        return {LidSafety::BatteryLow, battery->percent};
    return {LidSafety::Safe, 0};
}

QString lidSafetyMessage(const LidSafetyVerdict& verdict)
{
    switch (verdict.safety) {
    case LidSafety::Safe:
        return {};
    case LidSafety::Hot:
        return DockPowerText::lidHot;
    case LidSafety::HeatUnreadable:
        return DockPowerText::lidHeatUnreadable;
    case LidSafety::BatteryLow:
        return DockPowerText::lidBatteryLow(verdict.percent);
    case LidSafety::BatteryUnreadable:
        return DockPowerText::lidBatteryUnreadable;
    }
    return {};
}

// UtilityDockState, power side

UtilityDockState::UtilityDockState(Defaults& defaults, const DockPowerServices& power, bool activatePower,
                                   QObject* parent)
    : UtilityDockState(defaults, power.clock, parent)
{
    m_power.emplace(power);
    connect(&power.assertions, &PowerAssertions::answered, this, &UtilityDockState::assertionAnswered);
    connect(&power.lid, &LidSleepControl::switched, this, &UtilityDockState::lidSwitched);
    m_powerSafetyTimer = power.clock.createTimer();
    m_powerSafetyTimer->setCallback([this] { refreshLidClosedState(true); });
    m_powerReads = std::make_unique<SerialQueue>(QStringLiteral("Dock power"));
    if (activatePower)
        restorePower();
}

bool UtilityDockState::lidFeatureAvailable() const
{
    return m_power && m_power->lid.featureAvailable();
}

void UtilityDockState::restorePower()
{
    if (m_defaults.booleanValue(keepDisplayAwakeKey).value_or(false))
        setDisplayAwake(true);
    if (m_defaults.booleanValue(keepSystemAwakeKey).value_or(false))
        setSystemAwake(true);
    // A hold of an earlier run ended with that process: there is nothing to
    // adopt, and the computer sleeps on lid close again.
    setKeepLidClosedAwake(m_power->lid.ownsActiveHold());
    if (m_defaults.booleanValue(lidHoldOwnedKey).value_or(false))
        m_defaults.setBool(lidHoldOwnedKey, false);
    setLidPermissionInstalled(m_power->lid.featureAvailable());
}

void UtilityDockState::setPowerMessage(const QString& message)
{
    m_powerMessage = message;
    emit powerMessageChanged();
}

void UtilityDockState::setLidPermissionInstalled(bool installed)
{
    if (std::exchange(m_lidPermissionInstalled, installed) != installed)
        emit lidPermissionInstalledChanged();
}

void UtilityDockState::setFocusMinutes(int minutes)
{
    setFocusMinutesValue(isFocusLength(minutes) ? minutes : 25);
    m_defaults.setInt(focusMinutesKey, m_focusMinutes);
}

void UtilityDockState::setDisplayAwake(bool on)
{
    switchAssertion(PowerAssertionKind::Display, on);
}

void UtilityDockState::setSystemAwake(bool on)
{
    switchAssertion(PowerAssertionKind::System, on);
}

void UtilityDockState::switchAssertion(PowerAssertionKind kind, bool on)
{
    const bool display = kind == PowerAssertionKind::Display;
    if (!m_power) {
        setPowerMessage(display ? DockPowerText::displayRefused : DockPowerText::systemRefused);
        return;
    }
    if (on) {
        // Answered through assertionAnswered, at once when already held.
        m_power->assertions.take(kind, display ? DockPowerText::displayName : DockPowerText::systemName);
        return;
    }
    m_power->assertions.release(kind);
    applyAssertion(kind, false);
}

void UtilityDockState::assertionAnswered(PowerAssertionKind kind, bool granted)
{
    if (granted) {
        applyAssertion(kind, true);
        return;
    }
    // The wish and its key stay as they were.
    setPowerMessage(kind == PowerAssertionKind::Display ? DockPowerText::displayRefused
                                                        : DockPowerText::systemRefused);
}

void UtilityDockState::applyAssertion(PowerAssertionKind kind, bool on)
{
    if (kind == PowerAssertionKind::Display) {
        m_keepDisplayAwake = on;
        emit keepDisplayAwakeChanged();
        m_defaults.setBool(keepDisplayAwakeKey, on);
        setPowerMessage(on ? DockPowerText::displayOn : DockPowerText::displayOff);
    } else {
        m_keepSystemAwake = on;
        emit keepSystemAwakeChanged();
        m_defaults.setBool(keepSystemAwakeKey, on);
        setPowerMessage(on ? DockPowerText::systemOn : DockPowerText::systemOff);
    }
}

void UtilityDockState::setLidClosedAwake(bool on)
{
    if (!lidFeatureAvailable()) {
        setPowerMessage(DockPowerText::lidUnavailable);
        return;
    }
    m_lidSafetyMessage.reset();
    m_power->lid.setEnabled(on);
}

void UtilityDockState::lidSwitched(bool enabled, const QString& failure)
{
    if (m_lidSafetyMessage) {
        const QString message = *std::exchange(m_lidSafetyMessage, std::nullopt);
        // A failed switch-off changes nothing; the next check tries again.
        if (!enabled && failure.isEmpty()) {
            m_defaults.setBool(lidHoldOwnedKey, false);
            setKeepLidClosedAwake(false);
            setPowerMessage(message);
        }
    } else if (failure.isEmpty()) {
        m_defaults.setBool(lidHoldOwnedKey, enabled);
        setPowerMessage(enabled ? DockPowerText::lidOn(m_lidBatteryFloor) : DockPowerText::lidOff);
        if (enabled)
            setLidPermissionInstalled(true);
    } else {
        setPowerMessage(DockPowerText::lidFailedPrefix + failure);
        // logind said no: the message says why, and the panel shows the grant missing.
        if (enabled)
            setLidPermissionInstalled(false);
    }
    setKeepLidClosedAwake(m_power->lid.ownsActiveHold());
    // The check runs only while a hold of ours can be cut off; otherwise it
    // would find nothing to do and only wake the process.
    if (!m_power->lid.ownsActiveHold())
        m_powerSafetyTimer->stop();
    else if (!m_powerSafetyTimer->isActive())
        m_powerSafetyTimer->start(safetyIntervalMs);
}

void UtilityDockState::setLidBatteryFloor(int floor)
{
    setLidBatteryFloorValue(std::clamp(floor, 10, 50));
    if (!m_floorStoreTimer) {
        m_floorStoreTimer = m_clock.createTimer();
        m_floorStoreTimer->setCallback([this] { storeLidBatteryFloor(); });
    }
    m_floorStoreTimer->start(floorStoreDelayMs);
    refreshLidClosedState(true);
}

void UtilityDockState::storeLidBatteryFloor()
{
    if (m_floorStoreTimer)
        m_floorStoreTimer->stop();
    m_defaults.setInt(lidBatteryFloorKey, m_lidBatteryFloor);
}

void UtilityDockState::refreshLidClosedState(bool enforceSafety)
{
    if (!m_power)
        return;
    setKeepLidClosedAwake(m_power->lid.ownsActiveHold());
    if (!m_keepLidClosedAwake || !enforceSafety || m_lidSafetyMessage)
        return;
    if (m_safetyReadInFlight) {
        m_safetyReadAgain = true;
        return;
    }
    m_safetyReadInFlight = true;
    PowerSource& battery = m_power->battery;
    m_powerReads->run<std::optional<LidAwakeBatteryStatus>>(
        [&battery] { return lidBatteryStatus(battery.supplies()); }, this,
        [this](std::optional<LidAwakeBatteryStatus> status) { finishSafetyCheck(status); });
}

void UtilityDockState::finishSafetyCheck(const std::optional<LidAwakeBatteryStatus>& battery)
{
    m_safetyReadInFlight = false;
    if (std::exchange(m_safetyReadAgain, false)) {
        // This reading may predate the newest floor or a change of charge.
        refreshLidClosedState(true);
        if (m_safetyReadInFlight)
            return;
    } else if (m_power->lid.ownsActiveHold() && !m_lidSafetyMessage) {
        // Heat and the floor as they are now, not as they were when the read began.
        const LidSafetyVerdict verdict = lidSafetyVerdict(
            m_power->settings.thermalState(), m_power->settings.thermalReadable(), battery, m_lidBatteryFloor);
        if (verdict.safety != LidSafety::Safe)
            disableLidModeForSafety(lidSafetyMessage(verdict));
    }
    emit lidSafetyChecked();
}

void UtilityDockState::disableLidModeForSafety(const QString& message)
{
    m_lidSafetyMessage = message;
    m_power->lid.setEnabled(false);
}

void UtilityDockState::removeLidPermission()
{
    // No rule or grant outlives the process here; what is left to remove is
    // the hold itself.
    setLidClosedAwake(false);
}

void UtilityDockState::shutdown()
{
    if (floorStorePending())
        storeLidBatteryFloor();
    m_safetyReadAgain = false;
    if (m_powerSafetyTimer)
        m_powerSafetyTimer->stop();
    if (m_power && m_power->lid.ownsActiveHold()) {
        // The answer must not write a message or the key after this point.
        disconnect(&m_power->lid, &LidSleepControl::switched, this, &UtilityDockState::lidSwitched);
        m_power->lid.setEnabled(false);
    }
    // This application holds no lid-closed setting past its own run.
    m_defaults.setBool(lidHoldOwnedKey, false);
    setKeepLidClosedAwake(false);
    if (m_power) {
        m_power->assertions.release(PowerAssertionKind::Display);
        m_power->assertions.release(PowerAssertionKind::System);
    }
}
