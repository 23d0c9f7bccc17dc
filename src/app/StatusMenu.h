#pragma once

#include "FileChooser.h"
#include "StatusMenuModel.h"
#include "TrayPanel.h"

#include <QIcon>
#include <QObject>
#include <QSystemTrayIcon>

#include <memory>

class AppModel;
class DockServices;
class QMenu;
class UpdateManager;

// The tray icon and its menu, which only shows the rows of StatusMenuModel and
// hands the chosen row's action to the model. Desktops with a
// StatusNotifierItem host get one; elsewhere Qt falls back to the XEmbed tray.
class StatusMenu : public QObject {
    Q_OBJECT
public:
    // The icon's ink follows the panel when one is given, else stays light.
    StatusMenu(AppModel& model, UpdateManager& updates, DockServices* dock, SystemAudioStatus* audio,
               TrayPanel* panel = nullptr, QObject* parent = nullptr);
    ~StatusMenu() override;

    // False when the desktop has no tray; the application runs on without one.
    bool show();

    QMenu* menu() const { return m_menu.get(); }
    const QList<StatusMenuRow>& rows() const { return m_rows; }
    const QSystemTrayIcon& trayIcon() const { return m_tray; }
    static QIcon icon(const QColor& ink);

public slots:
    // Changes of one turn of the event loop share one rebuild.
    void scheduleRebuild();
    void rebuild();
    void perform(StatusMenuAction action, bool checked);
    // A plain click on the icon opens the menu beside it, as the context
    // menu's click does: tray users expect one click to reach Zorvane.
    void iconActivated(QSystemTrayIcon::ActivationReason reason);

private:
    AppModel& m_model;
    UpdateManager& m_updates;
    DockServices* m_dock;
    SystemAudioStatus* m_audio;
    std::unique_ptr<QMenu> m_menu;
    QSystemTrayIcon m_tray;
    QList<StatusMenuRow> m_rows;
    bool m_rebuildPending = false;
};

// The toolkit's own open and save dialogs, shown without blocking the event loop.
class WidgetFileChooser : public FileChooser {
public:
    void chooseFile(const QString& message, Done done) override;
    void chooseFileOfType(const QString& message, const QString& nameFilter, Done done) override;
    void chooseSaveFile(const QString& message, const QString& proposedName, const QString& nameFilter,
                        Done done) override;
    void chooseFolder(const QString& message, Done done) override;
};
