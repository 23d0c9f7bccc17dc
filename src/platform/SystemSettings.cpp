/*
 * Tracks heat, power saving and two desktop accessibility settings, and signals when the value
 * that callers see changes. Heat and the kernel's platform profile are read from sysfs on a timer,
 * while the power profile daemon is heard over D-Bus and the desktop keys report through
 * callbacks. The constructor takes first readings of the sysfs values before the timer starts. The
 * daemon's profile takes precedence over the kernel's, so both paths compare lowPowerMode() before
 * and after a change instead of the raw profiles.
 */
#include "SystemSettings.h"

#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusServiceWatcher>
#include <QDBusVariant>
#include <QDir>
#include <QFile>
#include <QRegularExpression>

#include <algorithm>

QString SystemSettings::thermalStateName(ThermalState state)
{
    switch (state) {
    case ThermalState::Nominal: return QStringLiteral("Nominal");
    case ThermalState::Fair: return QStringLiteral("Fair");
    case ThermalState::Serious: return QStringLiteral("Serious");
    case ThermalState::Critical: return QStringLiteral("Critical");
    }
    // Reached only by a value outside the enumerators; the switch has no default case.
    return QStringLiteral("Unknown");
}

// Rules

namespace {
// sysfs values are short; a larger read means the path is not what we expect.
std::optional<QByteArray> readSmallFile(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return std::nullopt;
    const QByteArray bytes = f.read(256);
    // A sysfs file can open and still fail on read, for instance when a sensor does not answer.
    // That must not pass for an empty file.
    if (f.error() != QFile::NoError)
        return std::nullopt;
    return bytes.trimmed();
}

std::optional<qint64> readInteger(const QString& path)
{
    const auto bytes = readSmallFile(path);
    if (!bytes)
        return std::nullopt;
    bool ok = false;
    // Empty or non-numeric text clears ok, so it yields nothing instead of 0.
    const qint64 v = bytes->toLongLong(&ok);
    return ok ? std::optional<qint64>(v) : std::nullopt;
}
} // namespace

// The result is the most severe trip point the temperature has reached. At 75000 with a passive
// trip at 70000 and a critical one at 100000, the critical trip is skipped and the zone is
// Serious. A zone without a temperature counts as Nominal here; isThermalZoneReadable() tells
// whether that can be relied on.
ThermalState SystemSettingsRules::thermalStateOf(const ThermalZone& zone)
{
    if (!zone.milliCelsius)
        return ThermalState::Nominal;
    ThermalState state = ThermalState::Nominal;
    for (const ThermalTrip& trip : zone.trips) {
        // Firmware fills unused trips with 0 or negative placeholders.
        if (trip.milliCelsius <= 0 || *zone.milliCelsius < trip.milliCelsius)
            continue;
        // A trip of a type not named below stays Nominal and so cannot raise the result.
        ThermalState reached = ThermalState::Nominal;
        if (trip.type == QLatin1String("critical") || trip.type == QLatin1String("hot"))
            reached = ThermalState::Critical;
        else if (trip.type == QLatin1String("passive"))
            reached = ThermalState::Serious;
        else if (trip.type == QLatin1String("active"))
            reached = ThermalState::Fair;
        // Trips may come in any order, so the maximum is kept. This needs the ThermalState values
        // to rise with severity.
        state = std::max(state, reached);
    }
    return state;
}

bool SystemSettingsRules::isThermalZoneReadable(const ThermalZone& zone)
{
    // A missing temperature matters only where there are trips to compare it with; a zone without
    // trips is Nominal at any temperature.
    return zone.unreadableTrips == 0 && (zone.milliCelsius || zone.trips.isEmpty());
}

// A missing thermal folder gives an empty list, which readThermal() turns into Nominal and
// readable.
QList<SystemSettingsRules::ThermalZone> SystemSettingsRules::readThermalZones(const QString& sysRoot)
{
    QList<ThermalZone> zones;
    const QDir dir(sysRoot + QStringLiteral("/class/thermal"));
    const QStringList names = dir.entryList({QStringLiteral("thermal_zone*")}, QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name);
    // The type file identifies a trip, and its captured number leads to the matching temperature
    // file: trip_point_3_type pairs with trip_point_3_temp.
    static const QRegularExpression tripFile(QStringLiteral("^trip_point_(\\d+)_type$"));
    for (const QString& name : names) {
        const QDir zoneDir(dir.filePath(name));
        ThermalZone zone;
        zone.milliCelsius = readInteger(zoneDir.filePath(QStringLiteral("temp")));
        for (const QString& file : zoneDir.entryList(QDir::Files | QDir::System)) {
            const auto match = tripFile.match(file);
            if (!match.hasMatch())
                continue;
            const auto type = readSmallFile(zoneDir.filePath(file));
            const auto temp = readInteger(zoneDir.filePath(QStringLiteral("trip_point_%1_temp").arg(match.captured(1))));
            // Half a trip is useless, so one unreadable file drops the pair. It is counted because
            // the dropped trip might have been the one reached.
            if (type && temp)
                zone.trips << ThermalTrip{QString::fromLatin1(*type), *temp};
            else
                ++zone.unreadableTrips;
        }
        zones << zone;
    }
    return zones;
}

std::optional<QString> SystemSettingsRules::readPlatformProfile(const QString& sysRoot)
{
    const auto bytes = readSmallFile(sysRoot + QStringLiteral("/firmware/acpi/platform_profile"));
    // An empty file is treated like an absent one, so an empty string never stands for a profile.
    if (!bytes || bytes->isEmpty())
        return std::nullopt;
    return QString::fromLatin1(*bytes);
}

bool SystemSettingsRules::isLowPowerProfile(const QString& profile)
{
    // The daemon says "power-saver" and the kernel's platform profile "low-power"; one test serves
    // both sources.
    return profile == QLatin1String("power-saver") || profile == QLatin1String("low-power");
}

// LinuxSystemSettings

LinuxSystemSettings::LinuxSystemSettings(Clock& clock, QObject* parent)
    : LinuxSystemSettings(clock, QDBusConnection::systemBus(), Options(), parent)
{
}

LinuxSystemSettings::LinuxSystemSettings(Clock& clock, QDBusConnection bus, Options options, QObject* parent)
    : SystemSettings(parent), m_clock(clock), m_bus(std::move(bus)), m_options(std::move(options))
{
    // Both values are read before polling starts, so the first poll() compares against real
    // readings and does not announce the starting state as a change.
    readThermal();
    m_platformProfile = SystemSettingsRules::readPlatformProfile(m_options.sysRoot);

    // Sysfs has no change notification worth using for these; a few small
    // reads every few seconds are cheap.
    m_pollTimer = m_clock.createTimer();
    m_pollTimer->setCallback([this] { poll(); });
    // The lower limit of 100 ms keeps a zero or negative interval from turning the poll into a
    // busy loop.
    m_pollTimer->start(std::max(m_options.pollIntervalMs, 100));

    // The daemon moved to a new name in later releases; either may answer.
    m_daemonNames = {
        {QStringLiteral("net.hadess.PowerProfiles"), QStringLiteral("/net/hadess/PowerProfiles"), QStringLiteral("net.hadess.PowerProfiles")},
        {QStringLiteral("org.freedesktop.UPower.PowerProfiles"), QStringLiteral("/org/freedesktop/UPower/PowerProfiles"), QStringLiteral("org.freedesktop.UPower.PowerProfiles")},
    };
    if (m_bus.isConnected()) {
        m_daemonWatcher = new QDBusServiceWatcher(this);
        m_daemonWatcher->setConnection(m_bus);
        for (const DaemonName& name : m_daemonNames) {
            m_daemonWatcher->addWatchedService(name.service);
            // Bound to the service name, so only the daemon itself is heard.
            m_bus.connect(name.service, name.path, QStringLiteral("org.freedesktop.DBus.Properties"),
                          QStringLiteral("PropertiesChanged"), this,
                          SLOT(daemonPropertiesChanged(QString, QVariantMap, QStringList)));
        }
        // Either event asks both names again, so when one daemon leaves, another that still
        // answers is picked up, and if none does the kernel's profile applies.
        connect(m_daemonWatcher, &QDBusServiceWatcher::serviceRegistered, this, &LinuxSystemSettings::queryDaemon);
        connect(m_daemonWatcher, &QDBusServiceWatcher::serviceUnregistered, this, &LinuxSystemSettings::queryDaemon);
        queryDaemon();
    }

    // The third field inverts the setting: animations being enabled means that motion is not
    // reduced. High contrast is taken over as it stands.
    m_gnomeKeys.push_back({QStringLiteral("org.gnome.desktop.interface"), QStringLiteral("enable-animations"), true, &m_reduceMotion, {}});
    m_gnomeKeys.push_back({QStringLiteral("org.gnome.desktop.a11y.interface"), QStringLiteral("high-contrast"), false, &m_reduceTransparency, {}});
    if (!m_options.desktopSettingsLater)
        readDesktopSettings();
}

void LinuxSystemSettings::readDesktopSettings()
{
    if (m_desktopSettingsRead)
        return;
    // Set before the loop so that a repeated call does not replace the sources and their
    // callbacks.
    m_desktopSettingsRead = true;
    for (GnomeKey& key : m_gnomeKeys) {
        // The callback keeps a pointer to the entry, so entries must stay at their addresses from
        // here on. The constructor adds both before it can call this method.
        GnomeKey* followed = &key;
        key.source = std::make_unique<DesktopSettingKey>(key.schema, key.key,
                                                         [this, followed](bool value) { setGnomeValue(*followed, value); });
        // The first value takes the same route as later changes, so accessibilityChanged is
        // emitted when it differs from the current setting. That matters when the read is deferred
        // and listeners are already connected.
        if (const auto value = key.source->value())
            setGnomeValue(key, *value);
    }
}

LinuxSystemSettings::~LinuxSystemSettings() = default;

bool LinuxSystemSettings::lowPowerMode() const
{
    // Once the daemon has given a profile, the kernel's is ignored even if it says "low-power". It
    // counts again when setDaemonProfile() receives nothing.
    if (m_daemonProfile)
        return SystemSettingsRules::isLowPowerProfile(*m_daemonProfile);
    return m_platformProfile && SystemSettingsRules::isLowPowerProfile(*m_platformProfile);
}

void LinuxSystemSettings::poll()
{
    const ThermalState thermal = m_thermal;
    const bool readable = m_thermalReadable;
    readThermal();
    // A change in readability alone is announced too, since the same Nominal may then mean either
    // a cool machine or an unknown one.
    if (thermal != m_thermal || readable != m_thermalReadable)
        emit thermalStateChanged();
    const bool before = lowPowerMode();
    m_platformProfile = SystemSettingsRules::readPlatformProfile(m_options.sysRoot);
    // Moving from "balanced" to "performance" changes the profile but not the mode, so it stays
    // silent, as does a kernel change while a daemon profile is set.
    if (lowPowerMode() != before)
        emit powerStateChanged();
}

void LinuxSystemSettings::readThermal()
{
    // Both members are rebuilt from their neutral values on each read, so heat that has passed
    // does not linger. The hottest zone decides the state, and one unreadable zone makes the whole
    // reading unreadable.
    m_thermal = ThermalState::Nominal;
    m_thermalReadable = true;
    for (const SystemSettingsRules::ThermalZone& zone : SystemSettingsRules::readThermalZones(m_options.sysRoot)) {
        m_thermal = std::max(m_thermal, SystemSettingsRules::thermalStateOf(zone));
        m_thermalReadable = m_thermalReadable && SystemSettingsRules::isThermalZoneReadable(zone);
    }
}

void LinuxSystemSettings::queryDaemon()
{
    // Answers to an older query (the daemon restarted meanwhile) are dropped.
    const quint64 generation = ++m_daemonGeneration;
    // The counter and flag are shared by the callbacks of this one query and live on after the
    // function returns, until the last callback is destroyed.
    auto pending = std::make_shared<int>(int(m_daemonNames.size()));
    auto answered = std::make_shared<bool>(false);
    for (const DaemonName& name : m_daemonNames) {
        QDBusMessage call = QDBusMessage::createMethodCall(name.service, name.path,
                                                           QStringLiteral("org.freedesktop.DBus.Properties"),
                                                           QStringLiteral("Get"));
        call << name.interface << QStringLiteral("ActiveProfile");
        // The call is asynchronous, so an absent or slow daemon does not block the caller; after
        // 5000 ms it finishes with an error.
        auto* watcher = new QDBusPendingCallWatcher(m_bus.asyncCall(call, 5000), this);
        connect(watcher, &QDBusPendingCallWatcher::finished, this, [this, watcher, generation, pending, answered] {
            watcher->deleteLater();
            if (generation != m_daemonGeneration)
                return;
            --*pending;
            const QDBusPendingReply<QDBusVariant> reply = *watcher;
            // If the first name fails, the counter drops from 2 to 1 and nothing happens yet; a
            // string from the second then sets the profile. If both fail, the counter reaches 0
            // with no answer and the profile is cleared. Waiting for the last reply keeps one
            // absent name from wiping out the other's answer.
            if (!reply.isError() && reply.value().variant().typeId() == QMetaType::QString) {
                *answered = true;
                setDaemonProfile(reply.value().variant().toString());
            } else if (*pending == 0 && !*answered) {
                setDaemonProfile(std::nullopt);
            }
        });
    }
}

void LinuxSystemSettings::daemonPropertiesChanged(const QString& interface, const QVariantMap& changed, const QStringList& invalidated)
{
    const bool ours = std::any_of(m_daemonNames.begin(), m_daemonNames.end(),
                                  [&](const DaemonName& n) { return n.interface == interface; });
    // PropertiesChanged covers every interface of the object, so changes to unrelated ones are
    // ignored.
    if (!ours)
        return;
    const auto it = changed.constFind(QStringLiteral("ActiveProfile"));
    // A sender may include the new value or merely list the property as invalidated. In the second
    // case it has to be fetched.
    if (it != changed.constEnd() && it->typeId() == QMetaType::QString)
        setDaemonProfile(it->toString());
    else if (invalidated.contains(QStringLiteral("ActiveProfile")))
        queryDaemon();
}

// Listeners hear only of a change in the resulting mode: going from no profile to "balanced" is
// silent if the kernel's profile was not a low-power one either.
void LinuxSystemSettings::setDaemonProfile(std::optional<QString> profile)
{
    const bool before = lowPowerMode();
    m_daemonProfile = std::move(profile);
    if (lowPowerMode() != before)
        emit powerStateChanged();
}

void LinuxSystemSettings::setGnomeValue(GnomeKey& key, bool value)
{
    // For enable-animations, false arrives and true is stored as reduced motion. The comparison
    // uses the inverted value, because that is what the target holds.
    const bool effective = key.invert ? !value : value;
    if (*key.target == effective)
        return;
    *key.target = effective;
    emit accessibilityChanged();
}
