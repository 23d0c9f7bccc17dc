/*
 * Builds the tray menu's rows in two steps. StatusMenuState::read copies what the rows depend on
 * out of the model, the dock and the audio status into a plain value, and StatusMenuModel::rows
 * derives the list from that value alone. As the second step touches no live object, equal states
 * give equal lists. Actions are only named here, and whoever receives the list carries them out.
 */
#include "StatusMenuModel.h"

#include "AppModel.h"
#include "OverlayPlan.h"

StatusMenuState StatusMenuState::read(const AppModel& model, bool canCheckForUpdates, const DockServices* dock,
                                      const SystemAudioStatus* audio)
{
    StatusMenuState s;
    s.activeCount = model.activeCount();
    s.draftEnabled = model.draft().enabled;
    s.compatible = model.compatible();
    s.dockEnabled = model.utilityDockEnabled();
    // Without dock services both lid flags keep their false defaults, which hides the lid row. The
    // dock toggle still shows, because its value comes from the model.
    if (dock) {
        s.lidClosedModeAvailable = dock->lidClosedModeAvailable();
        s.keepLidClosedAwake = dock->keepLidClosedAwake();
    }
    s.loginStatus = model.loginItemStatus();
    s.canUndo = model.canUndo();
    // The lamp counts as present only when its layer is in the current composition. An appearance
    // with no lampEnabled value reads as on, and without the layer lampOn keeps its default but
    // its row is hidden.
    for (const Theme& layer : model.compositionLayerThemes()) {
        if (layer.id == OverlayRules::lampID) {
            s.lampLayer = true;
            s.lampOn = model.appearance(layer).lampEnabled.value_or(true);
        }
    }
    if (audio) {
        s.audioActive = audio->active();
        s.audioStarting = audio->starting();
    }
    s.canCheckForUpdates = canCheckForUpdates;
    return s;
}

QList<StatusMenuRow> StatusMenuModel::rows(const StatusMenuState& s)
{
    using Kind = StatusMenuRow::Kind;
    using Action = StatusMenuAction;
    // Fields not set here keep the struct's defaults of enabled, visible and unchecked, so the
    // rows below only state where they differ.
    auto row = [](Kind kind, const QString& label, Action action) {
        StatusMenuRow r;
        r.kind = kind;
        r.label = label;
        r.action = action;
        return r;
    };
    QList<StatusMenuRow> rows;

    // Only exactly 1 takes the singular: 0 gives "0 displays styled" and 2 gives "2 displays
    // styled".
    StatusMenuRow count = row(Kind::Text,
                              s.activeCount == 1 ? QStringLiteral("1 display styled")
                                                 : QStringLiteral("%1 displays styled").arg(s.activeCount),
                              Action::None);
    count.enabled = false;
    rows << count;

    rows << row(Kind::Button, QStringLiteral("Open Zorvane"), Action::OpenGallery);

    StatusMenuRow effect = row(Kind::Button, s.draftEnabled ? QStringLiteral("Disable Effect")
                                                            : QStringLiteral("Enable Effect"),
                               Action::ToggleEnabled);
    // An enabled effect can be switched off even when the model is not compatible; only switching
    // it on needs compatibility.
    effect.enabled = s.draftEnabled || s.compatible;
    rows << effect;

    StatusMenuRow dock = row(Kind::Toggle, QStringLiteral("Show Durev Dock"), Action::SetDockEnabled);
    dock.checked = s.dockEnabled;
    rows << dock;

    StatusMenuRow lid = row(Kind::Toggle, QStringLiteral("Keep Awake With Lid Closed"), Action::SetLidClosedAwake);
    lid.checked = s.keepLidClosedAwake;
    lid.visible = s.lidClosedModeAvailable;
    rows << lid;

    StatusMenuRow login = row(Kind::Toggle, QStringLiteral("Launch at Login"), Action::SetLogin);
    // A registration awaiting approval leaves this unticked and brings up the approval row below
    // instead.
    login.checked = s.loginStatus == LoginItem::Status::Enabled;
    rows << login;

    StatusMenuRow approve = row(Kind::Button, QStringLiteral("Approve Login Item…"), Action::ApproveLoginItem);
    approve.visible = s.loginStatus == LoginItem::Status::RequiresApproval;
    rows << approve;

    rows << row(Kind::Button, QStringLiteral("Disable All Effects"), Action::DisableAll);

    StatusMenuRow undo = row(Kind::Button, QStringLiteral("Undo Last Change"), Action::Undo);
    undo.enabled = s.canUndo;
    rows << undo;

    // The label names what a click will do, so a lamp that is on offers "Off".
    StatusMenuRow lamp = row(Kind::Button, s.lampOn ? QStringLiteral("Turn Durev Light Off")
                                                    : QStringLiteral("Turn Durev Light On"),
                             Action::ToggleLamp);
    lamp.visible = s.lampLayer;
    rows << lamp;

    StatusMenuRow audio = row(Kind::Button, QStringLiteral("Disconnect System Audio"), Action::DisconnectAudio);
    // Starting counts as well as active, so a capture can be disconnected before it is running.
    audio.visible = s.audioActive || s.audioStarting;
    rows << audio;

    rows << row(Kind::Separator, QString(), Action::None);

    StatusMenuRow updates = row(Kind::Button, QStringLiteral("Check for Updates…"), Action::CheckForUpdates);
    updates.enabled = s.canCheckForUpdates;
    rows << updates;

    rows << row(Kind::Button, QStringLiteral("Send Feedback…"), Action::SendFeedback);
    rows << row(Kind::Separator, QString(), Action::None);

    StatusMenuRow quit = row(Kind::Button, QStringLiteral("Quit"), Action::Quit);
    quit.shortcut = QStringLiteral("Ctrl+Q");
    rows << quit;
    return rows;
}
