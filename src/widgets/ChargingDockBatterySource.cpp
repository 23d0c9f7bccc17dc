/*
 * Adapts the charging model to the dock's battery interface. Questions pass straight through, and
 * the model's snapshot and absence signals both go out as readingChanged(). No copy is held here,
 * so the model must outlive this object's use.
 */
#include "ChargingDockBatterySource.h"

#include "ChargingLiveActivityModel.h"

ChargingDockBatterySource::ChargingDockBatterySource(ChargingLiveActivityModel& model, QObject* parent)
    : DockBatterySource(parent), m_model(model)
{
    connect(&model, &ChargingLiveActivityModel::snapshotChanged, this, &DockBatterySource::readingChanged);
    connect(&model, &ChargingLiveActivityModel::batteryAbsentChanged, this, &DockBatterySource::readingChanged);
}

std::optional<DockBatteryReading> ChargingDockBatterySource::reading() const
{
    const auto& snapshot = m_model.snapshot();
    if (!snapshot)
        return std::nullopt;
    // Charged, plugged in and discharging all read as a battery level.
    return DockBatteryReading{snapshot->percentage, snapshot->state == BatteryChargeState::Charging};
}

bool ChargingDockBatterySource::batteryAbsent() const
{
    return m_model.batteryAbsent();
}

void ChargingDockBatterySource::start()
{
    // Harmless if monitoring already runs: the model takes one more reading but installs its
    // triggers once.
    m_model.start();
}
