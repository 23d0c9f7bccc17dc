#pragma once

#include "LoginItem.h"

#include <QList>
#include <QString>

class AppModel;
class DockServices;

// What the menu reads of system-audio capture; the live data implements it.
class SystemAudioStatus {
public:
    virtual ~SystemAudioStatus() = default;
    virtual bool active() const = 0;
    virtual bool starting() const = 0;
    virtual void stop() = 0;
};

enum class StatusMenuAction {
    None,
    OpenGallery,
    ToggleEnabled,
    SetDockEnabled,
    SetLidClosedAwake,
    SetLogin,
    ApproveLoginItem,
    DisableAll,
    Undo,
    ToggleLamp,
    DisconnectAudio,
    CheckForUpdates,
    SendFeedback,
    Quit,
};

// One row of the tray menu. Every row is always listed, in menu order; a row
// that only shows in some states has visible false in the others.
struct StatusMenuRow {
    enum class Kind { Text, Button, Toggle, Separator };
    Kind kind = Kind::Button;
    QString label;
    QString shortcut; // portable key sequence text, empty for none
    bool enabled = true;
    bool checked = false;
    bool visible = true;
    StatusMenuAction action = StatusMenuAction::None;

    friend bool operator==(const StatusMenuRow&, const StatusMenuRow&) = default;
};

// Everything the rows depend on.
struct StatusMenuState {
    int activeCount = 0;
    bool draftEnabled = false;
    bool compatible = false;
    bool dockEnabled = true;
    bool lidClosedModeAvailable = false;
    bool keepLidClosedAwake = false;
    LoginItem::Status loginStatus = LoginItem::Status::NotRegistered;
    bool canUndo = false;
    bool lampLayer = false;      // the lamp is one of the draft's live layers
    bool lampOn = true;          // the lamp's own switch on the selected display
    bool audioActive = false;
    bool audioStarting = false;
    bool canCheckForUpdates = false;

    // Dock and audio may be missing: then their rows stay hidden.
    static StatusMenuState read(const AppModel& model, bool canCheckForUpdates, const DockServices* dock,
                                const SystemAudioStatus* audio);
};

namespace StatusMenuModel {
QList<StatusMenuRow> rows(const StatusMenuState& state);
} // namespace StatusMenuModel
