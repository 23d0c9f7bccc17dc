#include "PowerSource.h"

#include <QDir>
#include <QFile>

#include <cmath>

namespace {
std::optional<QString> readAttribute(const QString& folder, const char* name)
{
    QFile f(folder + QLatin1Char('/') + QLatin1String(name));
    if (!f.open(QIODevice::ReadOnly))
        return std::nullopt;
    // Attributes are one short line; a few hundred bytes is plenty.
    const QByteArray line = f.read(256).trimmed();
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
    for (const auto& [now, full] : pairs) {
        const auto current = readNumber(folder, now);
        const auto maximum = readNumber(folder, full);
        if (current && maximum) {
            s.currentCapacity = current;
            s.maxCapacity = maximum;
            break;
        }
    }
    if (!s.currentCapacity) {
        if (const auto percent = readNumber(folder, "capacity")) {
            s.currentCapacity = percent;
            s.maxCapacity = 100.0;
        }
    }
    if (const auto status = readAttribute(folder, "status")) {
        s.isCharging = *status == QLatin1String("Charging");
        s.isDischarging = *status == QLatin1String("Discharging");
    }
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
