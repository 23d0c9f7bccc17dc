import QtQuick
import QtQuick.Controls.Basic
import Zorvane.App

ApplicationWindow {
    id: window
    required property var appModel
    // The settings sheet exports the diagnostics report and opens the log folder through it.
    property var diagnostics: null

    title: "Zorvane"
    width: 1180
    height: 780
    visible: false

    // Starts the updater unless something already did, and refreshes its flags.
    onVisibleChanged: if (visible) UpdateManager.start()

    menuBar: MenuBar {
        Menu {
            title: "Zorvane"
            MenuItem {
                text: "Check for Updates…"
                enabled: UpdateManager.canCheckForUpdates
                onTriggered: UpdateManager.checkForUpdates()
            }
            MenuSeparator {}
            MenuItem {
                text: "Disable All Effects"
                onTriggered: window.appModel.disableAll()
            }
        }
    }

    Shortcut {
        sequence: "Ctrl+Shift+D"
        context: Qt.ApplicationShortcut
        onActivated: window.appModel.disableAll()
    }
}
