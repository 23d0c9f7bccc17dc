#pragma once

#include "AppModel.h"

#include <QMetaObject>

class UtilityDockState;
struct DurevTodo;

// The app model's view of the dock state.
class UtilityDockServices : public DockServices {
public:
    explicit UtilityDockServices(UtilityDockState& state);
    ~UtilityDockServices() override;

    void shutdown() override;
    QStringList enabledTabs() const override;
    Backup backup() const override;
    SettingsBackup::DockReaders backupReaders() const override;
    void applyImportedSettings(const QJsonArray& todos, int focusMinutes, int lidBatteryFloor,
                               const QStringList& enabledTools) override;
    void applyImportedLayout(const QJsonArray& pages, const std::optional<QUuid>& selectedPageID) override;

    // The backup's strict readers, usable on any thread.
    static std::optional<QList<DurevTodo>> readTodos(const QJsonArray& todos, QString* error = nullptr);
    static SettingsBackup::DockReaders readers();

private:
    UtilityDockState& m_state;
    QMetaObject::Connection m_enabledTabsConnection;
};
