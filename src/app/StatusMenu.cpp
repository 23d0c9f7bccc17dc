/*
 * Shows a tray icon with a menu, and opens file dialogs for its callers. The menu's content comes
 * from StatusMenuModel as a list of rows: signals of the app model and the update manager schedule
 * a rebuild, which reads the state anew and turns the visible rows into actions, and a click goes
 * through perform to the object that carries it out. The dock and audio pointers may be null;
 * their actions then only ask for a rebuild. The file chooser's methods return at once and answer
 * later through a callback.
 */
#include "StatusMenu.h"

#include "AppModel.h"
#include "AppNotifications.h"
#include "LoginItem.h"
#include "UpdateManager.h"

#include <QCoreApplication>
#include <QCursor>
#include <QDesktopServices>
#include <QFileDialog>
#include <QMenu>
#include <QPainter>
#include <QPainterPath>
#include <QTimer>
#include <QUrl>

StatusMenu::StatusMenu(AppModel& model, UpdateManager& updates, DockServices* dock, SystemAudioStatus* audio,
                       TrayPanel* panel, QObject* parent)
    : QObject(parent)
    , m_model(model)
    , m_updates(updates)
    , m_dock(dock)
    , m_audio(audio)
    , m_menu(std::make_unique<QMenu>())
{
    // Without a panel the shade stays Unknown for good; with one, the icon is drawn again in the
    // fitting ink at every change of shade.
    m_tray.setIcon(icon(trayInk(panel ? panel->shade() : PanelShade::Unknown)));
    if (panel)
        connect(panel, &TrayPanel::shadeChanged, this,
                [this](PanelShade shade) { m_tray.setIcon(icon(trayInk(shade))); });
    m_tray.setToolTip(QStringLiteral("Zorvane"));
    m_tray.setContextMenu(m_menu.get());
    connect(&m_tray, &QSystemTrayIcon::activated, this, &StatusMenu::iconActivated);

    // The braces make one list of member pointers, which compiles only while these signals all
    // have the same signature. A signal with other parameters needs a connect of its own.
    for (auto signal : {&AppModel::stateChanged, &AppModel::draftChanged, &AppModel::profilesChanged,
                        &AppModel::themePreferencesChanged,
                        &AppModel::utilityDockEnabledChanged, &AppModel::undoChanged,
                        &AppModel::loginItemStatusChanged, &AppModel::displaysChanged})
        connect(&m_model, signal, this, &StatusMenu::scheduleRebuild);
    connect(&m_updates, &UpdateManager::canCheckForUpdatesChanged, this, &StatusMenu::scheduleRebuild);
    // Called directly, not scheduled, so the menu has its rows before the icon can be shown.
    rebuild();
}

StatusMenu::~StatusMenu()
{
    // The tray icon does not own the menu. Detaching it first means the icon holds no menu while
    // the members are destroyed, in whichever order that happens.
    m_tray.setContextMenu(nullptr);
}

bool StatusMenu::show()
{
    // Shown even when there is no tray yet: Qt adds a visible icon by itself once a tray turns up.
    // The result only tells whether one is there now.
    m_tray.show();
    return QSystemTrayIcon::isSystemTrayAvailable();
}

QIcon StatusMenu::icon(const QColor& ink)
{
    // A laptop with a notch in its screen's top edge, drawn rather than loaded
    // so it needs no image plugin.
    QIcon icon;
    // One drawing on a grid of 24 units serves every size through the scale: at 48 pixels the
    // factor is 2 and the 1.6 outline becomes 3.2 pixels wide. New shapes belong in grid units,
    // not in pixels.
    for (int size : {16, 22, 24, 32, 48, 64}) {
        QPixmap pixmap(size, size);
        pixmap.fill(Qt::transparent);
        QPainter p(&pixmap);
        p.setRenderHint(QPainter::Antialiasing);
        p.scale(size / 24.0, size / 24.0);
        p.setPen(QPen(ink, 1.6));
        p.setBrush(Qt::NoBrush);
        p.drawRoundedRect(QRectF(4, 5, 16, 11), 1.5, 1.5);
        p.setPen(Qt::NoPen);
        p.setBrush(ink);
        p.drawRoundedRect(QRectF(10, 5, 4, 2.2), 0.8, 0.8);
        QPainterPath base;
        base.moveTo(1.5, 17.5);
        base.lineTo(22.5, 17.5);
        base.lineTo(21, 19.5);
        base.lineTo(3, 19.5);
        base.closeSubpath();
        p.drawPath(base);
        icon.addPixmap(pixmap);
    }
    return icon;
}

void StatusMenu::iconActivated(QSystemTrayIcon::ActivationReason reason)
{
    // Only a plain click is handled here, as the tray opens the context menu for the other button
    // itself. A menu already open is not popped up again.
    if (reason != QSystemTrayIcon::Trigger || m_menu->isVisible())
        return;
    // Below the icon where the tray tells where it is, else at the pointer.
    const QRect icon = m_tray.geometry();
    m_menu->popup(icon.isValid() ? icon.bottomLeft() : QCursor::pos());
}

void StatusMenu::scheduleRebuild()
{
    // Several signals in one turn cost one rebuild: the first sets the flag and posts the call,
    // the rest return here.
    if (m_rebuildPending)
        return;
    m_rebuildPending = true;
    // Queued because rebuild clears the menu, which deletes its actions. Run directly from a
    // click, it could delete the very action whose triggered signal is still being delivered.
    QMetaObject::invokeMethod(this, &StatusMenu::rebuild, Qt::QueuedConnection);
}

void StatusMenu::rebuild()
{
    // Cleared before the state is read, so a signal that arrives from here on posts a new rebuild
    // instead of being swallowed.
    m_rebuildPending = false;
    const auto rows = StatusMenuModel::rows(
        StatusMenuState::read(m_model, m_updates.canCheckForUpdates(), m_dock, m_audio));
    // An unchanged menu is left alone, so an open menu does not flicker.
    if (rows == m_rows && !m_menu->isEmpty())
        return;
    m_rows = rows;
    m_menu->clear();
    for (const StatusMenuRow& row : std::as_const(m_rows)) {
        if (!row.visible)
            continue;
        if (row.kind == StatusMenuRow::Kind::Separator) {
            m_menu->addSeparator();
            continue;
        }
        QAction* action = m_menu->addAction(row.label);
        action->setEnabled(row.enabled);
        // setChecked emits toggled but not triggered, so setting the tick here does not run the
        // action.
        if (row.kind == StatusMenuRow::Kind::Toggle) {
            action->setCheckable(true);
            action->setChecked(row.checked);
        }
        if (!row.shortcut.isEmpty())
            action->setShortcut(QKeySequence(row.shortcut));
        // Copied, since row refers into m_rows, which the next rebuild replaces, while the lambda
        // lives as long as the action.
        const StatusMenuAction id = row.action;
        connect(action, &QAction::triggered, this, [this, id](bool checked) { perform(id, checked); });
    }
}

// For a checkable row, checked is the state after the click, so the Set actions pass it on as the
// wanted value. The Toggle actions ignore it and let the model flip its own state.
void StatusMenu::perform(StatusMenuAction action, bool checked)
{
    switch (action) {
    case StatusMenuAction::None:
        break;
    case StatusMenuAction::OpenGallery:
        emit AppNotifications::shared().openGallery();
        break;
    case StatusMenuAction::ToggleEnabled:
        m_model.toggleEnabled();
        break;
    case StatusMenuAction::SetDockEnabled:
        m_model.setUtilityDockEnabled(checked);
        break;
    case StatusMenuAction::SetLidClosedAwake:
        if (m_dock)
            m_dock->setLidClosedAwake(checked);
        // No signal of the dock is connected in this class, so the menu has to ask for its own
        // refresh; the same goes for the audio below.
        scheduleRebuild();
        break;
    case StatusMenuAction::SetLogin:
        m_model.setLogin(checked);
        break;
    case StatusMenuAction::ApproveLoginItem:
        // The desktop's counterpart of a login-items pane is the autostart folder.
        QDesktopServices::openUrl(QUrl::fromLocalFile(XdgLoginItem::defaultAutostartFolder()));
        break;
    case StatusMenuAction::DisableAll:
        m_model.disableAll();
        break;
    case StatusMenuAction::Undo:
        m_model.undo();
        break;
    case StatusMenuAction::ToggleLamp:
        m_model.toggleLamp();
        break;
    case StatusMenuAction::DisconnectAudio:
        if (m_audio)
            m_audio->stop();
        scheduleRebuild();
        break;
    case StatusMenuAction::CheckForUpdates:
        m_updates.checkForUpdates();
        break;
    case StatusMenuAction::SendFeedback:
        emit AppNotifications::shared().openGallery();
        // On the next turn, so the gallery exists to open its form.
        QTimer::singleShot(0, &AppNotifications::shared(), [] { emit AppNotifications::shared().showFeedback(); });
        break;
    case StatusMenuAction::Quit:
        QCoreApplication::quit();
        break;
    }
}

namespace {
// Shows the dialog without blocking the event loop and answers once it closes.
void openDialog(QFileDialog* dialog, FileChooser::Done done)
{
    // The choosers create their dialogs without a parent, so closing is what frees them.
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    // The signal comes on accepting and on cancelling alike, so done gets an answer either way:
    // the first chosen path, or nullopt.
    QObject::connect(dialog, &QFileDialog::finished, dialog, [dialog, done](int result) {
        const QStringList files = dialog->selectedFiles();
        if (result == QDialog::Accepted && !files.isEmpty())
            done(files.first());
        else
            done(std::nullopt);
    });
    // Returns at once, so done runs only after the chooser method has returned. Whatever the
    // callback captures must live that long.
    dialog->open();
}
} // namespace

void WidgetFileChooser::chooseFile(const QString& message, Done done)
{
    // An empty filter means that none is set on the dialog.
    chooseFileOfType(message, QString(), std::move(done));
}

void WidgetFileChooser::chooseFileOfType(const QString& message, const QString& nameFilter, Done done)
{
    auto* dialog = new QFileDialog(nullptr, message);
    dialog->setFileMode(QFileDialog::ExistingFile);
    dialog->setAcceptMode(QFileDialog::AcceptOpen);
    if (!nameFilter.isEmpty())
        dialog->setNameFilter(nameFilter);
    openDialog(dialog, std::move(done));
}

void WidgetFileChooser::chooseSaveFile(const QString& message, const QString& proposedName,
                                       const QString& nameFilter, Done done)
{
    auto* dialog = new QFileDialog(nullptr, message);
    // AnyFile accepts a name that does not exist yet, which saving under a new name needs. Only
    // the path is handed to done; nothing is written here.
    dialog->setFileMode(QFileDialog::AnyFile);
    dialog->setAcceptMode(QFileDialog::AcceptSave);
    if (!nameFilter.isEmpty())
        dialog->setNameFilter(nameFilter);
    dialog->selectFile(proposedName);
    openDialog(dialog, std::move(done));
}

void WidgetFileChooser::chooseFolder(const QString& message, Done done)
{
    auto* dialog = new QFileDialog(nullptr, message);
    dialog->setFileMode(QFileDialog::Directory);
    dialog->setOption(QFileDialog::ShowDirsOnly);
    dialog->setAcceptMode(QFileDialog::AcceptOpen);
    openDialog(dialog, std::move(done));
}
