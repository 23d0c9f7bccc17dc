#include "UtilityDockServices.h"

#include "UtilityDockState.h"

#include <QPointer>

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

void UtilityDockServices::unregisterPanels()
{
    m_state.unregisterPanels();
}

void UtilityDockServices::updatePointer(const QPointF& location)
{
    m_state.updatePointer(location);
}

void UtilityDockServices::registerPanels(const QString& displayID, const DurevFrame& frame,
                                         const DockPanelsPlan& panels, std::function<void(bool)> takesPointer)
{
    const QPointer<UtilityDockState> state(&m_state);
    m_state.setFrameProvider(displayID,
                             [state, displayID, frame, panels] { return hoverFrame(state, displayID, frame, panels); });
    m_state.setResizeHandler(displayID, std::move(takesPointer));
}

QRectF UtilityDockServices::hoverFrame(const UtilityDockState* state, const QString& displayID,
                                       const DurevFrame& frame, const DockPanelsPlan& panels)
{
    if (!state || !state->isExpanded(displayID))
        return panels.activationFrame;
    const int columns = UtilityDock::columns(state->dockWidth());
    const double height = UtilityDockLayout::expandedHeight(frame.height, state->selectedPage(), columns,
                                                            panels.maxHeight);
    return OverlayRules::expandedDockHoverFrame(frame, panels, columns, height);
}
