/*
 * Adapts the dock state to the interface the app model works with. Changes in the state and the
 * tracker's signals are passed on as notices about tabs, pointer demand and motion, while pointer
 * positions, panel registrations and imported settings travel the other way into the state.
 * Registering a display gives the state a callback that works out the hover frame anew on each
 * call, so it follows the dock as it opens and closes. Backups are written from the state and read
 * back through strict readers that refuse a whole list for one bad entry.
 */
#include "UtilityDockServices.h"

#include "DockPointerTracker.h"
#include "UtilityDockState.h"

#include <QPointer>

UtilityDockServices::UtilityDockServices(UtilityDockState& state, DockPointerTracker* tracker)
    : m_state(state), m_tracker(tracker)
{
    // The context object of these connections is the state, not this object, which is no QObject:
    // Qt ends them when the state goes, but the lambdas capture this, so the destructor has to end
    // them when this object goes first.
    m_enabledTabsConnection = QObject::connect(&state, &UtilityDockState::enabledTabsChanged, &state,
                                               [this] { enabledTabsDidChange(); });
    // A dock opened by a click or the menu needs passes to close again.
    m_expandedConnection = QObject::connect(&state, &UtilityDockState::expandedDisplaysChanged, &state,
                                            [this] { pointerDemandDidChange(); });
    // A delay started from a view (the dock's own hover-out) needs passes to be undone.
    m_taskConnection = QObject::connect(&state, &UtilityDockState::hoverTaskStarted, &state,
                                        [this] { pointerDemandDidChange(); });
    if (m_tracker) {
        m_trackerConnection = QObject::connect(m_tracker, &DockPointerTracker::overOwnWindowChanged, m_tracker,
                                               [this] { pointerDemandDidChange(); });
        m_movedConnection = QObject::connect(m_tracker, &DockPointerTracker::moved, m_tracker,
                                             [this] { pointerDidMove(); });
    }
}

UtilityDockServices::~UtilityDockServices()
{
    // Without a tracker its two handles were never assigned, and disconnecting an empty handle
    // does nothing.
    QObject::disconnect(m_enabledTabsConnection);
    QObject::disconnect(m_expandedConnection);
    QObject::disconnect(m_trackerConnection);
    QObject::disconnect(m_movedConnection);
    QObject::disconnect(m_taskConnection);
}

bool UtilityDockServices::wantsPointer() const
{
    if (!m_tracker)
        return true;
    // Over our panels their own events bring the passes; a pending collapse
    // (the dock's hover-out) is still undone by the passes while the pointer
    // rests inside the hover frame, where no event tells it so.
    if (m_tracker->overOwnWindow())
        return m_state.anyCollapsePending();
    return m_state.pointerEngaged();
}

void UtilityDockServices::shutdown()
{
    // The state stores a battery floor still waiting for its delayed write, then gives up the lid
    // hold and both power assertions.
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
    // The frame and panels are copies from this registration, while expansion, width and page are
    // read from the state at each call. Once the state is destroyed the QPointer passes null and
    // the closed frame comes back.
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
    // The height depends on the column count, so the columns come first, and on the selected page,
    // so switching pages can change the hover frame of an open dock.
    const double height = UtilityDockLayout::expandedHeight(frame.height, state->selectedPage(), columns,
                                                            panels.maxHeight);
    return OverlayRules::expandedDockHoverFrame(frame, panels, columns, height);
}

DockServices::Backup UtilityDockServices::backup() const
{
    Backup out;
    for (const DurevTodo& todo : m_state.legacyTodos())
        out.todos.append(todo.toJson());
    out.focusMinutes = m_state.focusMinutes();
    out.lidBatteryFloor = m_state.lidBatteryFloor();
    out.enabledTools = enabledTabs();
    out.pages = UtilityDock::toJson(m_state.pages());
    out.selectedPageID = m_state.selectedPageID();
    return out;
}

std::optional<QList<DurevTodo>> UtilityDockServices::readTodos(const QJsonArray& todos, QString* error)
{
    QList<DurevTodo> out;
    for (qsizetype i = 0; i < todos.size(); ++i) {
        QString why;
        auto todo = DurevTodo::fromJson(todos.at(i), &why);
        if (!todo) {
            // The index counts from zero: a bad second entry is reported as "task 1".
            if (error)
                *error = QStringLiteral("task %1: %2").arg(i).arg(why);
            return std::nullopt;
        }
        out << *todo;
    }
    return out;
}

SettingsBackup::DockReaders UtilityDockServices::readers()
{
    // These only tell whether the data parses; the parsed values are dropped, and the import
    // parses them again when it is applied.
    return {[](const QJsonArray& todos, QString* error) { return readTodos(todos, error).has_value(); },
            [](const QJsonArray& pages, QString* error) {
                return UtilityDock::pagesFromJson(pages, error).has_value();
            }};
}

SettingsBackup::DockReaders UtilityDockServices::backupReaders() const
{
    return readers();
}

void UtilityDockServices::applyImportedSettings(const QJsonArray& todos, int focusMinutes, int lidBatteryFloor,
                                                const QStringList& enabledTools)
{
    // A task list that fails to read arrives as an empty one, and the other settings are still
    // applied.
    m_state.applyImportedSettings(readTodos(todos).value_or(QList<DurevTodo>()), focusMinutes, lidBatteryFloor,
                                  enabledTools);
}

void UtilityDockServices::applyImportedLayout(const QJsonArray& pages, const std::optional<QUuid>& selectedPageID)
{
    // Pages that fail to read leave the layout and the selected page as they were.
    if (const auto read = UtilityDock::pagesFromJson(pages))
        m_state.applyImportedLayout(*read, selectedPageID);
}
