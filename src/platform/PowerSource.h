#pragma once

#include <QList>
#include <QMutex>
#include <QObject>
#include <QString>

class QSocketNotifier;
struct udev;
struct udev_monitor;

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
    QString status;                        // "Charging", "Discharging", "Full", "Not charging", ...
    std::optional<bool> present;           // absent when not reported
    std::optional<bool> online;            // chargers: a supply is plugged in
    // The raw figures behind estimates, in the kernel's units: µWh, µW, µAh, µA, seconds.
    std::optional<double> energyNow;
    std::optional<double> energyFull;
    std::optional<double> powerNow;
    std::optional<double> chargeNow;
    std::optional<double> chargeFull;
    std::optional<double> currentNow;
    std::optional<double> timeToEmptyNow;
    std::optional<double> timeToFullNow;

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
// percentage out of 100; charging is a "status" of "Charging". Safe to call
// from any thread.
class SysfsPowerSource : public PowerSource {
public:
    explicit SysfsPowerSource(QString sysRoot = QStringLiteral("/sys")) : m_root(std::move(sysRoot)) {}
    std::optional<QList<PowerSupply>> supplies() const override;

    static PowerSupply readSupply(const QString& folder);

private:
    QString m_root;
};

// Readers may run on a worker thread while a test changes the supplies.
class MemoryPowerSource : public PowerSource {
public:
    std::optional<QList<PowerSupply>> supplies() const override
    {
        QMutexLocker lock(&m_mutex);
        return m_supplies;
    }
    void setSupplies(std::optional<QList<PowerSupply>> supplies)
    {
        QMutexLocker lock(&m_mutex);
        m_supplies = std::move(supplies);
    }

private:
    mutable QMutex m_mutex;
    std::optional<QList<PowerSupply>> m_supplies = QList<PowerSupply>{};
};

// Tells when the kernel reports a change of any power supply (plugged in,
// unplugged, charge level moved). Delivered on the thread that made it.
class PowerSupplyEvents : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    ~PowerSupplyEvents() override = default;
    virtual bool isListening() const = 0;

signals:
    void changed();
};

// udev's "power_supply" events from the kernel's netlink socket, read through
// a socket notifier so nothing blocks. Not listening when udev is unavailable
// (a container without /run/udev); the caller falls back to its timer.
class UdevPowerSupplyEvents : public PowerSupplyEvents {
    Q_OBJECT
public:
    explicit UdevPowerSupplyEvents(QObject* parent = nullptr);
    ~UdevPowerSupplyEvents() override;
    bool isListening() const override { return m_notifier != nullptr; }

private:
    void receive();

    struct udev* m_udev = nullptr;
    struct udev_monitor* m_monitor = nullptr;
    QSocketNotifier* m_notifier = nullptr;
};

class MemoryPowerSupplyEvents : public PowerSupplyEvents {
    Q_OBJECT
public:
    using PowerSupplyEvents::PowerSupplyEvents;
    bool isListening() const override { return true; }
    void notify() { emit changed(); }
};
