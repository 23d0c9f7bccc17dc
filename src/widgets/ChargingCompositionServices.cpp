/*
 * Answers the compositions' questions about the battery rim and the dock, passing them to the
 * charging model or to a callback. Four model signals lead to evaluate(), which compares the rim's
 * visibility at the clock's now with the remembered answer and emits changed() only on a flip.
 * Dock changes emit it without such a comparison.
 */
#include "ChargingCompositionServices.h"

#include "ChargingLiveActivityModel.h"
#include "Clock.h"

ChargingCompositionServices::ChargingCompositionServices(ChargingLiveActivityModel& charging, Clock& clock,
                                                         QObject* parent)
    : CompositionServices(parent), m_charging(charging), m_clock(clock)
{
    // Taken before connecting, so the first signal is compared with the real state and not with
    // the default false.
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

