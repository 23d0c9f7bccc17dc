#pragma once

#include "Clock.h"
#include "DesktopSettingKey.h"

#include <QDBusConnection>
#include <QList>
#include <QObject>
#include <QString>

#include <memory>
#include <optional>
#include <vector>

class QDBusMessage;
class QDBusServiceWatcher;

enum class ThermalState { Nominal, Fair, Serious, Critical };

// The system's energy and display preferences that make the application draw
// less: a power-saving mode, heat, and the desktop's accessibility choices.
class SystemSettings : public QObject {
    Q_OBJECT
public:
    explicit SystemSettings(QObject* parent = nullptr) : QObject(parent) {}
    ~SystemSettings() override = default;

    virtual bool lowPowerMode() const = 0;
    // The worst state over the sensors that could be read.
    virtual ThermalState thermalState() const = 0;
    // False while a sensor that has trip points cannot be read, so heat it
    // would report could go unseen.
    virtual bool thermalReadable() const = 0;
    virtual bool reduceMotion() const = 0;
    virtual bool reduceTransparency() const = 0;

    // "Nominal", "Fair", "Serious" or "Critical".
    static QString thermalStateName(ThermalState state);

signals:
    void powerStateChanged();
    void thermalStateChanged();
    void accessibilityChanged();
};

namespace SystemSettingsRules {
struct ThermalTrip {
    QString type;         // "active", "passive", "hot", "critical"
    qint64 milliCelsius;
};
struct ThermalZone {
    std::optional<qint64> milliCelsius;  // absent when the sensor could not be read
    QList<ThermalTrip> trips;
    int unreadableTrips = 0;             // trip points whose type or temperature could not be read
};

// Fans running (an active trip reached) is fair, throttling (passive) is
// serious, and a hot or critical trip is critical.
ThermalState thermalStateOf(const ThermalZone& zone);
// A zone without trip points never reports heat, so only a zone with some
// needs its temperature and every trip point read.
bool isThermalZoneReadable(const ThermalZone& zone);
// Every thermal_zone* of <sysRoot>/class/thermal.
QList<ThermalZone> readThermalZones(const QString& sysRoot);

// The firmware's platform profile (<sysRoot>/firmware/acpi/platform_profile).
std::optional<QString> readPlatformProfile(const QString& sysRoot);
// power-profiles-daemon's "power-saver" or the firmware's "low-power".
bool isLowPowerProfile(const QString& profile);

} // namespace SystemSettingsRules

// Linux sources:
// - low power: power-profiles-daemon's active profile on the system bus,
//   followed through PropertiesChanged; without the daemon, the firmware's
//   platform profile, polled;
// - thermal state: the trip points under /sys/class/thermal, polled;
// - reduce motion: GNOME's enable-animations switched off;
// - reduce transparency: GNOME's high-contrast setting, whose users ask for
//   solid surfaces;
// the GNOME settings are read and followed through GSettings in process;
// without the schema they read as off.
class LinuxSystemSettings : public SystemSettings {
    Q_OBJECT
public:
    struct Options {
        QString sysRoot = QStringLiteral("/sys");
        int pollIntervalMs = 5000;
        // The GNOME keys load the settings store; at start-up they can wait
        // for readDesktopSettings() until the first picture is on screen.
        bool desktopSettingsLater = false;
    };

    LinuxSystemSettings(Clock& clock, QDBusConnection bus, Options options, QObject* parent = nullptr);
    LinuxSystemSettings(Clock& clock, QObject* parent = nullptr);
    ~LinuxSystemSettings() override;

    bool lowPowerMode() const override;
    ThermalState thermalState() const override { return m_thermal; }
    bool thermalReadable() const override { return m_thermalReadable; }
    bool reduceMotion() const override { return m_reduceMotion; }
    bool reduceTransparency() const override { return m_reduceTransparency; }

    // Starts reading and following the GNOME keys, once.
    void readDesktopSettings();

    // The daemon's active profile, when it has answered.
    std::optional<QString> daemonProfile() const { return m_daemonProfile; }

private slots:
    void daemonPropertiesChanged(const QString& interface, const QVariantMap& changed, const QStringList& invalidated);

private:
    struct DaemonName {
        QString service;
        QString path;
        QString interface;
    };
    struct GnomeKey {
        QString schema;
        QString key;
        bool invert;          // enable-animations off means reduce motion
        bool* target;
        std::unique_ptr<DesktopSettingKey> source;
    };

    void poll();
    void readThermal();
    void queryDaemon();
    void setDaemonProfile(std::optional<QString> profile);
    void setGnomeValue(GnomeKey& key, bool value);

    Clock& m_clock;
    QDBusConnection m_bus;
    Options m_options;
    std::unique_ptr<ClockTimer> m_pollTimer;
    QDBusServiceWatcher* m_daemonWatcher = nullptr;
    QList<DaemonName> m_daemonNames;
    quint64 m_daemonGeneration = 0;

    std::optional<QString> m_daemonProfile;
    std::optional<QString> m_platformProfile;
    ThermalState m_thermal = ThermalState::Nominal;
    bool m_thermalReadable = true;
    bool m_reduceMotion = false;
    bool m_reduceTransparency = false;
    bool m_desktopSettingsRead = false;
    std::vector<GnomeKey> m_gnomeKeys;
};

class MemorySystemSettings : public SystemSettings {
    Q_OBJECT
public:
    using SystemSettings::SystemSettings;

    bool lowPowerMode() const override { return m_lowPower; }
    ThermalState thermalState() const override { return m_thermal; }
    bool thermalReadable() const override { return m_thermalReadable; }
    bool reduceMotion() const override { return m_reduceMotion; }
    bool reduceTransparency() const override { return m_reduceTransparency; }

    void setLowPowerMode(bool on)
    {
        m_lowPower = on;
        emit powerStateChanged();
    }
    void setThermalState(ThermalState s)
    {
        m_thermal = s;
        emit thermalStateChanged();
    }
    void setThermalReadable(bool readable)
    {
        m_thermalReadable = readable;
        emit thermalStateChanged();
    }
    void setReduceMotion(bool on)
    {
        m_reduceMotion = on;
        emit accessibilityChanged();
    }
    void setReduceTransparency(bool on)
    {
        m_reduceTransparency = on;
        emit accessibilityChanged();
    }

private:
    bool m_lowPower = false;
    ThermalState m_thermal = ThermalState::Nominal;
    bool m_thermalReadable = true;
    bool m_reduceMotion = false;
    bool m_reduceTransparency = false;
};
