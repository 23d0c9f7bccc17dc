/*
 * Mirrors two flags of an Updater into members, so that readers and QML bindings get stored values
 * and a change signal. The mirrors are filled by queued reads after construction and after each
 * announcement, or directly through refresh. Requests pass through start first, so the updater has
 * been started before it is asked for anything.
 */
#include "UpdateManager.h"

#include "ItemProperty.h"

#include <QJSEngine>

UpdateManager::UpdateManager(Updater& updater, QObject* parent) : QObject(parent), m_updater(updater)
{
    // The updater may announce changes on any thread: each announcement only
    // schedules a read on this object's thread, and is dropped with it.
    connect(&m_updater, &Updater::canCheckForUpdatesChanged, this, &UpdateManager::readCanCheck, Qt::QueuedConnection);
    connect(&m_updater, &Updater::automaticallyChecksForUpdatesChanged, this, &UpdateManager::readAutomaticChecks,
            Qt::QueuedConnection);
    // The first reading, as an observation delivers its initial value.
    QMetaObject::invokeMethod(this, &UpdateManager::readCanCheck, Qt::QueuedConnection);
    QMetaObject::invokeMethod(this, &UpdateManager::readAutomaticChecks, Qt::QueuedConnection);
}

UpdateManager& UpdateManager::shared()
{
    // Declared before the manager because function statics are destroyed in reverse order, which
    // keeps the manager's reference valid to its end.
    static PackageManagerUpdater updater;
    static UpdateManager manager(updater);
    return manager;
}

UpdateManager* UpdateManager::create(QQmlEngine*, QJSEngine*)
{
    // Without this the QML engine would own the singleton and try to delete a static object when
    // the engine goes.
    QJSEngine::setObjectOwnership(&shared(), QJSEngine::CppOwnership);
    return &shared();
}

void UpdateManager::readCanCheck()
{
    ItemProperty::assign(this, m_canCheckForUpdates, m_updater.canCheckForUpdates(),
                         &UpdateManager::canCheckForUpdatesChanged);
}

void UpdateManager::readAutomaticChecks()
{
    ItemProperty::assign(this, m_automaticallyChecksForUpdates, m_updater.automaticallyChecksForUpdates(),
                         &UpdateManager::automaticallyChecksForUpdatesChanged);
}

void UpdateManager::refresh()
{
    readCanCheck();
    readAutomaticChecks();
}

void UpdateManager::start()
{
    // The flag is set before the call, so a start reached again from inside startUpdater does not
    // repeat it.
    if (!m_started) {
        m_started = true;
        m_updater.startUpdater();
    }
    refresh();
}

void UpdateManager::checkForUpdates()
{
    start();
    m_updater.checkForUpdates();
    refresh();
}

void UpdateManager::setAutomaticallyChecksForUpdates(bool on)
{
    start();
    m_updater.setAutomaticallyChecksForUpdates(on);
    // Reads the setting back from the updater instead of assuming it took the requested value.
    refresh();
}
