/*
 * Turns a battery reading into the texts, symbol and bar value of a card, computing them anew at
 * each call rather than caching them.
 */
#include "DockBatteryModel.h"

#include "ItemProperty.h"

#include <algorithm>

DockBattery::Labels DockBattery::labels(const std::optional<DockBatteryReading>& reading, bool batteryAbsent)
{
    // Absence counts only without a reading. It hides the bar, whereas a reading that is merely
    // outstanding keeps the bar at 0.
    if (!reading && batteryAbsent)
        return {QStringLiteral("—"), QStringLiteral("battery.100percent"), false, QStringLiteral("No battery"), 0, false};
    if (!reading)
        return {QStringLiteral("—"), QStringLiteral("battery.100percent"), false, QStringLiteral("Battery level"), 0};
    // A percentage of 130 shows as "100%" with a full bar.
    const int percent = std::clamp(reading->percentage, 0, 100);
    if (reading->charging)
        return {QString::number(percent) + QLatin1Char('%'), QStringLiteral("bolt.fill"), true,
                QStringLiteral("Charging"), percent};
    return {QString::number(percent) + QLatin1Char('%'), QStringLiteral("battery.100percent"), false,
            QStringLiteral("Battery level"), percent};
}

DockBatteryModel::DockBatteryModel(QObject* parent) : DockBatteryModel(DockBatterySource::shared(), parent) {}

DockBatteryModel::DockBatteryModel(DockBatterySource* source, QObject* parent) : QObject(parent), m_source(source)
{
    if (source)
        connect(source, &DockBatterySource::readingChanged, this, &DockBatteryModel::changed);
}

void DockBatteryModel::setShown(bool shown)
{
    // Setting true twice starts the source once; hiding does not stop it.
    if (ItemProperty::assign(this, m_shown, shown, &DockBatteryModel::shownChanged) && shown && m_source)
        m_source->start();
}

DockBattery::Labels DockBatteryModel::labels() const
{
    // The source is held weakly, so once it is destroyed the labels fall back to those without a
    // reading.
    return m_source ? DockBattery::labels(m_source->reading(), m_source->batteryAbsent()) : DockBattery::labels(std::nullopt);
}
