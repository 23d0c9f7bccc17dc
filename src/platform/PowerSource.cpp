/*
 * Reads the kernel's power supply folders into PowerSupply values and signals when udev reports a
 * change to one. supplies() lists the folders and readSupply() fills one record from each, through
 * helpers that answer nullopt for a file that is absent or fails to read, so a missing attribute
 * leaves a field empty instead of failing the record. The event class passes on no details:
 * changed() only tells that the supplies are worth reading again.
 */
#include "PowerSource.h"

#include <QDir>
#include <QFile>
#include <QSocketNotifier>

#include <libudev.h>

#include <cmath>

namespace {
std::optional<QString> readAttribute(const QString& folder, const char* name)
{
    QFile f(folder + QLatin1Char('/') + QLatin1String(name));
    if (!f.open(QIODevice::ReadOnly))
        return std::nullopt;
    // Attributes are one short line; a few hundred bytes is plenty.
    const QByteArray line = f.read(256).trimmed();
    // A read can fail after the open succeeded; unchecked, that would look like an empty
    // attribute.
    if (f.error() != QFile::NoError)
        return std::nullopt;
    return QString::fromLatin1(line);
}

std::optional<double> readNumber(const QString& folder, const char* name)
{
    const auto text = readAttribute(folder, name);
    if (!text)
        return std::nullopt;
    bool ok = false;
    const double v = text->toDouble(&ok);
    if (!ok || !std::isfinite(v))
        return std::nullopt;
    return v;
}
} // namespace

PowerSupply SysfsPowerSource::readSupply(const QString& folder)
{
    PowerSupply s;
    s.name = QFileInfo(folder).fileName();
    s.type = readAttribute(folder, "type").value_or(QString());
    s.scope = readAttribute(folder, "scope").value_or(QString());

    // Pairs in the same unit, so the share does not depend on the unit.
    const std::pair<const char*, const char*> pairs[] = {{"energy_now", "energy_full"}, {"charge_now", "charge_full"}};
    // A pair counts only when both halves can be read. With energy_now but no energy_full,
    // charge_now 2000000 and charge_full 4000000 are taken, giving a half, and units are never
    // mixed.
    for (const auto& [now, full] : pairs) {
        const auto current = readNumber(folder, now);
        const auto maximum = readNumber(folder, full);
        if (current && maximum) {
            s.currentCapacity = current;
            s.maxCapacity = maximum;
            break;
        }
    }
    // Both capacities are set together or not at all, so testing one is enough.
    if (!s.currentCapacity) {
        if (const auto percent = readNumber(folder, "capacity")) {
            s.currentCapacity = percent;
            s.maxCapacity = 100.0;
        }
    }
    if (const auto status = readAttribute(folder, "status")) {
        s.status = *status;
        s.isCharging = *status == QLatin1String("Charging");
    }
    if (const auto present = readNumber(folder, "present"))
        s.present = *present != 0;
    if (const auto online = readNumber(folder, "online"))
        s.online = *online != 0;
    // Read afresh whichever pair was chosen above, so energyNow may differ slightly from
    // currentCapacity if the level moved in between.
    s.energyNow = readNumber(folder, "energy_now");
    s.energyFull = readNumber(folder, "energy_full");
    s.powerNow = readNumber(folder, "power_now");
    s.chargeNow = readNumber(folder, "charge_now");
    s.chargeFull = readNumber(folder, "charge_full");
    s.currentNow = readNumber(folder, "current_now");
    s.timeToEmptyNow = readNumber(folder, "time_to_empty_now");
    s.timeToFullNow = readNumber(folder, "time_to_full_now");
    return s;
}

std::optional<QList<PowerSupply>> SysfsPowerSource::supplies() const
{
    const QDir dir(m_root + QStringLiteral("/class/power_supply"));
    if (!dir.exists())
        return std::nullopt;
    QList<PowerSupply> list;
    // The entries are symbolic links into the device tree.
    const QStringList names = dir.entryList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::System, QDir::Name);
    for (const QString& name : names)
        list.append(readSupply(dir.filePath(name)));
    return list;
}

// Each early return leaves m_notifier null, which is what isListening() reports; whatever was
// created by then is released in the destructor.
UdevPowerSupplyEvents::UdevPowerSupplyEvents(QObject* parent) : PowerSupplyEvents(parent)
{
    m_udev = udev_new();
    if (!m_udev)
        return;
    m_monitor = udev_monitor_new_from_netlink(m_udev, "udev");
    // The filter goes in before receiving starts, so events of other subsystems do not queue up
    // first.
    if (!m_monitor || udev_monitor_filter_add_match_subsystem_devtype(m_monitor, "power_supply", nullptr) < 0
        || udev_monitor_enable_receiving(m_monitor) < 0) {
        qInfo("Power supply events are unavailable; the battery is read on a timer.");
        return;
    }
    const int fd = udev_monitor_get_fd(m_monitor);
    if (fd < 0)
        return;
    m_notifier = new QSocketNotifier(fd, QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &UdevPowerSupplyEvents::receive);
}

UdevPowerSupplyEvents::~UdevPowerSupplyEvents()
{
    // The notifier goes first because dropping the monitor closes the descriptor it watches. Left
    // to QObject's child cleanup, it would be deleted only after that.
    delete m_notifier;
    if (m_monitor)
        udev_monitor_unref(m_monitor);
    if (m_udev)
        udev_unref(m_udev);
}

void UdevPowerSupplyEvents::receive()
{
    // Drain every queued event but report once: a charger plugged in sends
    // several supplies' changes in one burst.
    bool any = false;
    // Null means the queue is empty. Each device arrives with a reference that is ours to drop.
    while (udev_device* device = udev_monitor_receive_device(m_monitor)) {
        udev_device_unref(device);
        any = true;
    }
    if (any)
        emit changed();
}
