#pragma once

#include "AppModel.h"

#include <QMetaObject>

class DockPointerTracker;
class UtilityDockState;
struct DurevTodo;

// The app model's view of the dock state.
class UtilityDockServices : public DockServices {
public:
    // Without a tracker the dock cannot tell when the pointer comes near and
    // wants every pointer pass.
    explicit UtilityDockServices(UtilityDockState& state, DockPointerTracker* tracker = nullptr);
    ~UtilityDockServices() override;

    void shutdown() override;
    QStringList enabledTabs() const override;
    void unregisterPanels() override;
    void updatePointer(const QPointF& location) override;
    bool providesPanels() const override { return m_providesPanels; }
    // Polling passes: while the pointer is outside the dock's panels but
    // inside a hover frame or a dock is open or about to open or close, and
    // over the panels only while a collapse is pending. Over the panels their
    // own motion, enter and leave events bring the passes.
    bool wantsPointer() const override;
    void registerPanels(const QString& displayID, const DurevFrame& frame, const DockPanelsPlan& panels,
                        std::function<void(bool)> takesPointer) override;

    // Set once the dock's views are wired into the overlay's windows.
    void setProvidesPanels(bool provides) { m_providesPanels = provides; }

    // A display's hover frame: the activation panel's frame while its dock is
    // closed, the open dock's outline with its slop while it is open; the
    // closed frame once the state is gone.
    static QRectF hoverFrame(const UtilityDockState* state, const QString& displayID, const DurevFrame& frame,
                             const DockPanelsPlan& panels);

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
    DockPointerTracker* m_tracker;
    QMetaObject::Connection m_enabledTabsConnection;
    QMetaObject::Connection m_expandedConnection;
    QMetaObject::Connection m_trackerConnection;
    QMetaObject::Connection m_movedConnection;
    QMetaObject::Connection m_taskConnection;
    bool m_providesPanels = false;
};
