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
    if (m_requiresStart && m_startCount == 0)
        return;
    if (m_automatic == on)
        return;
    m_automatic = on;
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
    if (m_canCheck == on)
        return;
    m_canCheck = on;
    emit canCheckForUpdatesChanged();
}
