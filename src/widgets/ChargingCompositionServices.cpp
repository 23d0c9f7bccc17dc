#include "ChargingCompositionServices.h"

#include "ChargingLiveActivityModel.h"
#include "Clock.h"

ChargingCompositionServices::ChargingCompositionServices(ChargingLiveActivityModel& charging, Clock& clock,
                                                         QObject* parent)
    : CompositionServices(parent), m_charging(charging), m_clock(clock)
{
    m_rimShown = m_charging.rimIsVisible(m_clock.now());
    for (auto signal : {&ChargingLiveActivityModel::snapshotChanged, &ChargingLiveActivityModel::transitionChanged,
                        &ChargingLiveActivityModel::isEnabledChanged,
                        &ChargingLiveActivityModel::showWhenPluggedInChanged})
        connect(&m_charging, signal, this, &ChargingCompositionServices::evaluate);
}

bool ChargingCompositionServices::rimIsVisible(const QDateTime& at) const
{
    return m_charging.rimIsVisible(at);
}

bool ChargingCompositionServices::dockExpanded(const QString& displayID) const
{
    return m_dockExpanded && m_dockExpanded(displayID);
}

void ChargingCompositionServices::setDockExpanded(DockExpanded dockExpanded)
{
    m_dockExpanded = std::move(dockExpanded);
    emit changed();
}

void ChargingCompositionServices::evaluate()
{
    const bool shown = m_charging.rimIsVisible(m_clock.now());
    if (shown == m_rimShown)
        return;
    m_rimShown = shown;
    emit changed();
}

ChargingLiveSnapshots::ChargingLiveSnapshots(ChargingLiveActivityModel& charging, QObject* parent)
    : ChargingSnapshotSource(parent), m_charging(charging)
{
    update();
    connect(&m_charging, &ChargingLiveActivityModel::snapshotChanged, this, &ChargingLiveSnapshots::update);
}

void ChargingLiveSnapshots::update()
{
    std::optional<ChargingSnapshot> next;
    if (const auto& battery = m_charging.snapshot()) {
        static constexpr ChargingSnapshot::State states[] = {
            ChargingSnapshot::State::Charging, ChargingSnapshot::State::Charged, ChargingSnapshot::State::PluggedIn,
            ChargingSnapshot::State::Discharging, ChargingSnapshot::State::Unknown};
        next = ChargingSnapshot{double(battery->percentage), states[int(battery->state)]};
    }
    if (next == m_snapshot)
        return;
    m_snapshot = next;
    emit changed();
}
