#pragma once

#include <QList>
#include <QString>

#include <optional>

// One entry of the kernel's power-supply class: a battery, a charger, or a
// peripheral's battery (a mouse, a headset).
struct PowerSupply {
    QString name;                          // the folder name, "BAT0"
    QString type;                          // "Battery", "Mains", "USB", ...
    QString scope;                         // "System", "Device" or empty when not reported
    std::optional<double> currentCapacity; // same unit as maxCapacity
    std::optional<double> maxCapacity;
    std::optional<bool> isCharging;        // absent when the status is not reported
    // Running from this battery ("Discharging"); "Full" and "Not charging"
    // mean the charger is connected. Absent when the status is not reported.
    std::optional<bool> isDischarging;

    // The computer's own battery: peripherals report their batteries with the
    // "Device" scope.
    bool isSystemBattery() const { return type == QLatin1String("Battery") && scope != QLatin1String("Device"); }

    friend bool operator==(const PowerSupply&, const PowerSupply&) = default;
};

class PowerSource {
public:
    virtual ~PowerSource() = default;
    // Every power supply in the kernel's order; nullopt when the list itself
    // cannot be read.
    virtual std::optional<QList<PowerSupply>> supplies() const = 0;
};

// Reads <root>/class/power_supply. The charge comes from "energy_now" and
// "energy_full", else "charge_now" and "charge_full", else the "capacity"
// percentage out of 100; charging is a "status" of "Charging".
class SysfsPowerSource : public PowerSource {
public:
    explicit SysfsPowerSource(QString sysRoot = QStringLiteral("/sys")) : m_root(std::move(sysRoot)) {}
    std::optional<QList<PowerSupply>> supplies() const override;

    static PowerSupply readSupply(const QString& folder);

private:
    QString m_root;
};

class MemoryPowerSource : public PowerSource {
public:
    std::optional<QList<PowerSupply>> supplies() const override { return m_supplies; }
    void setSupplies(std::optional<QList<PowerSupply>> supplies) { m_supplies = std::move(supplies); }

private:
    std::optional<QList<PowerSupply>> m_supplies = QList<PowerSupply>{};
};
