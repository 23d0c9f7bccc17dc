#include "UtilityDockServices.h"

#include "UtilityDockState.h"

UtilityDockServices::UtilityDockServices(UtilityDockState& state) : m_state(state)
{
    m_enabledTabsConnection = QObject::connect(&state, &UtilityDockState::enabledTabsChanged, &state,
                                               [this] { enabledTabsDidChange(); });
}

UtilityDockServices::~UtilityDockServices()
{
    QObject::disconnect(m_enabledTabsConnection);
}

void UtilityDockServices::shutdown()
{
    m_state.shutdown();
}

QStringList UtilityDockServices::enabledTabs() const
{
    QStringList out;
    for (UtilityDock::Tab t : m_state.enabledTabs())
        out << UtilityDock::rawValue(t);
    return out;
}
