#include "ChargingSnapshotFeed.h"

#include "ChargingLiveActivityModel.h"

ChargingSnapshotFeed::ChargingSnapshotFeed(ChargingLiveActivityModel& model, QObject* parent)
    : ChargingSnapshotSource(parent), m_model(model)
{
    connect(&m_model, &ChargingLiveActivityModel::snapshotChanged, this, &ChargingSnapshotSource::changed);
}

std::optional<ChargingSnapshot> ChargingSnapshotFeed::snapshot() const
{
    const std::optional<BatterySnapshot>& battery = m_model.snapshot();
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
