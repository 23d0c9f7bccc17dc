/*
 * Turns the model's settings into one backup file and back again. Export encodes a snapshot first,
 * asks for a path, then writes in the background; import asks for a path, reads and decodes in the
 * background, and hands a successful result to the model. A cancelled dialog ends either path
 * silently, while a finished job sets the message and then emits backupFinished with it. Dock data
 * passes through m_dock, which may be absent. A file that cannot be read or decoded leaves the
 * current settings untouched.
 */
#include "AppModel.h"

#include "AtomicFile.h"
#include "Defaults.h"
#include "FileChooser.h"
#include "FilePresenter.h"
#include "RegularFile.h"

#include <QLoggingCategory>

#include <algorithm>

Q_LOGGING_CATEGORY(lcBackup, "zorvane.backup")

SettingsBackup AppModel::backup() const
{
    SettingsBackup out;
    out.profiles = m_profiles;
    out.themePreferences = m_themePreferences;
    out.favorites = m_favorites.values();
    // The set yields its values in no fixed order, so sorting gives equal favorites the same list
    // in each backup.
    std::sort(out.favorites.begin(), out.favorites.end());
    out.utilityDockEnabled = m_utilityDockEnabled;
    const DockServices::Backup dock = m_dock ? m_dock->backup() : DockServices::Backup();
    out.todos = dock.todos;
    out.focusMinutes = dock.focusMinutes;
    out.lidBatteryFloor = dock.lidBatteryFloor;
    out.enabledTools = dock.enabledTools;
    out.dockPages = dock.pages;
    out.selectedDockPageID = dock.selectedPageID;
    return out;
}

void AppModel::exportSettings()
{
    if (!m_fileChooser)
        return;
    // The state as it is when the user asks, not when the dialog closes.
    const QByteArray bytes = backup().encode();
    m_fileChooser->chooseSaveFile(exportPrompt, backupFileName, backupNameFilter,
                                  [this, bytes](std::optional<QString> path) {
        if (!path || path->isEmpty())
            return;
        const QString target = *path;
        // The job works on captured copies only; the model is touched in the second callback,
        // where an empty error string means success.
        inBackground([target, bytes] { return AtomicFile::write(target, bytes); },
                     [this, target](const QString& error) {
            setMessage(error.isEmpty() ? exportedMessage : exportFailedPrefix + error);
            emit backupFinished(m_message);
            if (error.isEmpty() && m_files)
                m_files->reveal(target);
        });
    });
}

void AppModel::importSettings()
{
    if (!m_fileChooser)
        return;
    m_fileChooser->chooseFileOfType(importPrompt, backupNameFilter, [this](std::optional<QString> path) {
        if (!path || path->isEmpty())
            return;
        // Fetched before the job starts, so the background code needs neither the model nor its
        // dock.
        const SettingsBackup::DockReaders readers = m_dock ? m_dock->backupReaders() : SettingsBackup::DockReaders();
        inBackground(
            [source = *path, readers]() -> std::optional<SettingsBackup> {
                // A FIFO or device chosen here would hold the model's one
                // worker, and every later export and the quit behind it.
                const RegularFile::Contents file = RegularFile::read(source, SettingsBackup::sizeLimit);
                QString error = file.reason();
                std::optional<SettingsBackup> decoded;
                // Decoding runs only after a successful read, so the logged reason comes from
                // whichever of the two steps failed.
                if (file.ok())
                    decoded = SettingsBackup::decode(file.bytes, readers, &error);
                if (!decoded)
                    qCInfo(lcBackup) << "settings backup refused:" << error;
                return decoded;
            },
            [this](const std::optional<SettingsBackup>& decoded) {
                if (decoded)
                    applyBackup(*decoded);
                else
                    setMessage(importRefusedMessage);
                emit backupFinished(m_message);
            });
    });
}

void AppModel::applyBackup(const SettingsBackup& backup)
{
    m_profiles.clear();
    for (auto it = backup.profiles.constBegin(); it != backup.profiles.constEnd(); ++it)
        m_profiles.insert(it.key(), it->sanitized());
    // The imported dictionaries replace the stored ones whole, unreadable entries included.
    m_unreadableProfiles = {};
    m_profilesUnreadable = false;
    m_standIns.clear();

    m_themePreferences.clear();
    for (auto display = backup.themePreferences.constBegin(); display != backup.themePreferences.constEnd();
         ++display) {
        // The entry is created before its designs are checked, so a display whose designs are all
        // unknown here still ends up with an empty map.
        auto& values = m_themePreferences[display.key()];
        for (auto it = display->constBegin(); it != display->constEnd(); ++it) {
            // A preference of a design this build does not have could never be shown.
            if (Theme::find(it.key()))
                values.insert(it.key(), it->sanitized());
        }
    }
    m_unreadablePreferences.clear();

    m_favorites.clear();
    for (int id : backup.favorites) {
        if (Theme::find(id))
            m_favorites.insert(id);
    }

    // The dock switch and the favorites go to m_defaults right here, apart from the persist() call
    // further down.
    m_utilityDockEnabled = backup.utilityDockEnabled;
    m_defaults.setBool(dockEnabledKey, m_utilityDockEnabled);
    emit utilityDockEnabledChanged();
    storeFavorites();

    if (m_dock) {
        m_dock->applyImportedSettings(backup.todos, backup.focusMinutes, backup.lidBatteryFloor,
                                      backup.enabledTools);
        // Pages are optional in a backup: without them the current dock layout stays, though the
        // settings above are still applied.
        if (backup.dockPages)
            m_dock->applyImportedLayout(*backup.dockPages, backup.selectedDockPageID);
    }
    persist();

    // The draft is a copy, so it has to be reloaded from the new profiles. If the backup has no
    // profile for the selected display, the draft stays as it was.
    if (const auto selected = m_profiles.constFind(m_selectedDisplay); selected != m_profiles.constEnd()) {
        m_draft = *selected;
        emit draftChanged();
    }
    emit profilesChanged();
    emit themePreferencesChanged();
    emit stateChanged();
    render();
    setMessage(importedMessage);
}
