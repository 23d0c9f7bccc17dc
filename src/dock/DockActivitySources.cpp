/*
 * Stores the current track and reminder counts, announcing changes through one shared signal, and
 * forwards two commands to hooks that may be empty, in which case nothing happens.
 */
#include "DockActivitySources.h"

#include "ItemProperty.h"

DockActivitySources& DockActivitySources::shared()
{
    static DockActivitySources sources;
    return sources;
}

void DockActivitySources::setTrack(const std::optional<Track>& track)
{
    // An empty title is no track to report.
    const std::optional<Track> playable = track && !track->title.isEmpty() ? track : std::nullopt;
    ItemProperty::assign(this, m_track, playable, &DockActivitySources::changed);
}

void DockActivitySources::setReminders(int completed, int remaining)
{
    // Clamping precedes the comparison, so going from 0 to -3 emits nothing. Both counts are
    // stored before the signal, so listeners read a matching pair.
    completed = std::max(completed, 0);
    remaining = std::max(remaining, 0);
    if (completed == m_completed && remaining == m_remaining)
        return;
    m_completed = completed;
    m_remaining = remaining;
    emit changed();
}

void DockActivitySources::setPlaybackEnabled(bool enabled) const
{
    if (m_hooks.setPlaybackEnabled)
        m_hooks.setPlaybackEnabled(enabled);
}

void DockActivitySources::startCharging() const
{
    if (m_hooks.startCharging)
        m_hooks.startCharging();
}
