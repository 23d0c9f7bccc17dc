/*
 * Implements the in-memory updater: start, check and automatic-check requests are recorded, and a
 * flag is signalled only when its value really changes.
 */
#include "Updater.h"

void MemoryUpdater::startUpdater()
{
    ++m_startCount;
    m_calls << QStringLiteral("start");
    if (m_canCheckWhenStarted && !m_canCheck)
        setCanCheckForUpdates(true);
}

void MemoryUpdater::setAutomaticallyChecksForUpdates(bool on)
{
    m_calls << (on ? QStringLiteral("automatic:on") : QStringLiteral("automatic:off"));
    // The request is already recorded above; before a required start, neither the flag nor its
    // signal changes.
    if (m_requiresStart && m_startCount == 0)
        return;
    if (std::exchange(m_automatic, on) != on)
        emit automaticallyChecksForUpdatesChanged();
}

void MemoryUpdater::checkForUpdates()
{
    m_calls << QStringLiteral("check");
    if (m_requiresStart && m_startCount == 0)
        return;
    ++m_checkCount;
}

void MemoryUpdater::setCanCheckForUpdates(bool on)
{
    if (std::exchange(m_canCheck, on) != on)
        emit canCheckForUpdatesChanged();
}
