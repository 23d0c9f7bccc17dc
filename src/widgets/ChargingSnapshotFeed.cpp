/*
 * Keeps a reduced copy of the charging model's reading, percentage and state only, for the live
 * styles. On snapshotChanged(), update() converts the reading again and compares it with the copy,
 * so differences in other fields end there. snapshot() returns the copy without asking the model.
 */
#include "ChargingSnapshotFeed.h"

#include "ChargingLiveActivityModel.h"

// Converting at construction makes an earlier reading available at once, without waiting for a
// signal.
ChargingSnapshotFeed::ChargingSnapshotFeed(ChargingLiveActivityModel& model, QObject* parent)
    : ChargingSnapshotSource(parent), m_model(model), m_snapshot(convert(model))
{
    connect(&m_model, &ChargingLiveActivityModel::snapshotChanged, this, &ChargingSnapshotFeed::update);
}

std::optional<ChargingSnapshot> ChargingSnapshotFeed::snapshot() const
{
    return m_snapshot;
}

void ChargingSnapshotFeed::update()
{
    const std::optional<ChargingSnapshot> next = convert(m_model);
    if (next == m_snapshot)
        return;
    // Stored before the signal, so a listener that calls snapshot() gets the new value.
    m_snapshot = next;
    emit changed();
}

std::optional<ChargingSnapshot> ChargingSnapshotFeed::convert(const ChargingLiveActivityModel& model)
{
    const std::optional<BatterySnapshot>& battery = model.snapshot();
    if (!battery)
        return std::nullopt;
    ChargingSnapshot out;
    out.percentage = battery->percentage;
    switch (battery->state) {
    case BatteryChargeState::Charging: out.state = ChargingSnapshot::State::Charging; break;
    case BatteryChargeState::Charged: out.state = ChargingSnapshot::State::Charged; break;
    case BatteryChargeState::PluggedIn: out.state = ChargingSnapshot::State::PluggedIn; break;
    case BatteryChargeState::Discharging: out.state = ChargingSnapshot::State::Discharging; break;
    case BatteryChargeState::Unknown: out.state = ChargingSnapshot::State::Unknown; break;
    }
    return out;
}
