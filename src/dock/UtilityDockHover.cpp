// Opening and closing each display's dock from the pointer, the notch's
// activation target and the dock view, after their delays.

#include "UtilityDockState.h"

#include "Clock.h"

#include <cmath>

QStringList UtilityDockState::expandedDisplayIDs() const
{
    QStringList out(m_expandedDisplays.cbegin(), m_expandedDisplays.cend());
    out.sort();
    return out;
}

bool UtilityDockState::hoverContains(const QRectF& frame, const QPointF& point)
{
    const QRectF grown = frame.adjusted(-hoverMargin, -hoverMargin, hoverMargin, hoverMargin);
    // QRectF::contains counts the far edges as inside; the rule does not, so
    // two frames that touch never both claim the pointer.
    return point.x() >= grown.left() && point.x() < grown.right() && point.y() >= grown.top() &&
           point.y() < grown.bottom();
}

void UtilityDockState::setFrameProvider(const QString& displayID, FrameProvider provider)
{
    m_frameProviders.insert(displayID, std::move(provider));
}

void UtilityDockState::setResizeHandler(const QString& displayID, ResizeHandler handler)
{
    m_resizeHandlers.insert(displayID, std::move(handler));
}

void UtilityDockState::updatePointer(const QPointF& point)
{
    // A handler may re-enter and change the providers: walk a copy.
    const QHash<QString, FrameProvider> providers = m_frameProviders;
    m_pointerInside = false;
    for (auto it = providers.cbegin(); it != providers.cend(); ++it) {
        const QString& id = it.key();
        const bool inside = it.value() && hoverContains(it.value()(), point);
        m_pointerInside = m_pointerInside || inside;
        // Every tick: an open dock lets clicks through as soon as the pointer
        // leaves it, before it closes.
        callResizeHandler(id, inside && m_expandedDisplays.contains(id));
        if (inside) {
            scheduleExpand(id, pointerExpandDelay);
        } else {
            m_expandTasks.remove(id);
            scheduleCollapse(id, pointerCollapseDelay);
        }
    }
}

void UtilityDockState::scheduleExpand(const QString& displayID, double delay)
{
    m_collapseTasks.remove(displayID);
    if (m_expandedDisplays.contains(displayID) || m_expandTasks.contains(displayID))
        return;
    startTask(m_expandTasks, displayID, delay, &UtilityDockState::expand);
}

void UtilityDockState::scheduleCollapse(const QString& displayID, double delay)
{
    if (!m_expandedDisplays.contains(displayID) || m_collapseTasks.contains(displayID))
        return;
    startTask(m_collapseTasks, displayID, delay, &UtilityDockState::finishCollapse);
}

void UtilityDockState::expand(const QString& displayID)
{
    m_expandTasks.remove(displayID);
    m_collapseTasks.remove(displayID);
    if (m_expandedDisplays.contains(displayID))
        return;
    setExpanded(displayID, true);
    callResizeHandler(displayID, true);
}

void UtilityDockState::collapse(const QString& displayID)
{
    m_expandTasks.remove(displayID);
    m_collapseTasks.remove(displayID);
    if (!m_expandedDisplays.contains(displayID))
        return;
    setExpanded(displayID, false);
    callResizeHandler(displayID, false);
}

void UtilityDockState::collapseAll()
{
    m_expandTasks.clear();
    m_collapseTasks.clear();
    const QSet<QString> wereOpen = std::exchange(m_expandedDisplays, {});
    if (!wereOpen.isEmpty())
        emit expandedDisplaysChanged();
    for (const QString& id : wereOpen)
        callResizeHandler(id, false);
}

void UtilityDockState::unregisterPanels()
{
    m_expandTasks.clear();
    m_collapseTasks.clear();
    m_resizeHandlers.clear();
    m_frameProviders.clear();
    m_pointerInside = false;
    if (!m_expandedDisplays.isEmpty()) {
        m_expandedDisplays.clear();
        emit expandedDisplaysChanged();
    }
}

void UtilityDockState::startTask(QHash<QString, quint64>& tasks, const QString& displayID, double delay,
                                 void (UtilityDockState::*step)(const QString&))
{
    const quint64 generation = ++m_taskGeneration;
    tasks.insert(displayID, generation);
    // A delay that is not a number or negative runs on the next turn.
    const int ms = std::isfinite(delay) && delay > 0 ? int(std::min(std::llround(delay * 1000), 86'400'000LL)) : 0;
    QHash<QString, quint64>* owner = &tasks;
    // Bound to this object: a state that is gone runs nothing.
    m_clock.singleShot(ms, this, [this, owner, displayID, generation, step] {
        const auto it = owner->constFind(displayID);
        if (it == owner->constEnd() || *it != generation)
            return;
        owner->erase(it);
        (this->*step)(displayID);
    });
    emit hoverTaskStarted();
}

void UtilityDockState::finishCollapse(const QString& displayID)
{
    if (!m_expandedDisplays.contains(displayID))
        return;
    setExpanded(displayID, false);
    callResizeHandler(displayID, false);
}

void UtilityDockState::callResizeHandler(const QString& displayID, bool takesPointer)
{
    const auto it = m_resizeHandlers.constFind(displayID);
    if (it == m_resizeHandlers.constEnd() || !*it)
        return;
    // A copy: the handler may replace the entry while it runs.
    const ResizeHandler handler = *it;
    handler(takesPointer);
}

void UtilityDockState::setExpanded(const QString& displayID, bool expanded)
{
    if (expanded)
        m_expandedDisplays.insert(displayID);
    else
        m_expandedDisplays.remove(displayID);
    emit expandedDisplaysChanged();
}
