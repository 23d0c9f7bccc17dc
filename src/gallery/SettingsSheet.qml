import QtQuick
import Zorvane.Resources
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Zorvane.App
import Zorvane.Gallery
import Zorvane.Resources

// The application-wide settings, shown by the gallery window as a 600 × 680
// sheet while its "settings" flag is true. It keeps no state: every control
// reads and writes the models handed in below.
Rectangle {
    id: sheet

    // AppModel: login item, backups, "Disable all effects".
    property var appModel: null
    // AppDiagnostics: "Export diagnostics…" and "Open log folder…".
    property var diagnostics: null
    // The gallery view: its Boolean flags "settings", "whatsNew", "tour" and
    // "feedback" present this sheet and the ones the openers lead to.
    property var gallery: null
    // The update wrapper; the application's own unless a host hands another.
    property var updates: UpdateManager
    // The dock's gesture settings view, embedded under "Gestures" as it is.
    property url dockGestureSettingsSource: ""

    readonly property color ink: Qt.rgba(0.15, 0.17, 0.17, 1)
    readonly property color secondary: Qt.rgba(0.15, 0.17, 0.17, 0.6)
    readonly property color orange: Qt.rgba(0.91, 0.36, 0.17, 1)

    implicitWidth: 600
    implicitHeight: 680
    color: Qt.rgba(0.95, 0.94, 0.91, 1)

    function done() {
        sheetModel.close()
    }

    SettingsSheetModel {
        id: sheetModel
        appModel: sheet.appModel
        gallery: sheet.gallery
    }

    Shortcut {
        sequences: ["Return", "Enter"]
        enabled: sheet.visible
        onActivated: sheet.done()
    }

    component Heading: Text {
        color: sheet.ink
        font.pixelSize: 13
        font.bold: true
    }
    component Note: Text {
        Layout.fillWidth: true
        color: sheet.secondary
        font.pixelSize: 10
        wrapMode: Text.WordWrap
    }
    component Toggle: CheckToggle {
        ink: sheet.ink
        accent: sheet.orange
    }
    component LinkText: Text {
        id: link
        signal activated()
        color: sheet.orange
        font.pixelSize: 13
        font.underline: linkArea.containsMouse
        PressArea {
            id: linkArea
            anchors.fill: parent
            hoverEnabled: true
            cursorShape: Qt.PointingHandCursor
            onActivated: link.activated()
        }
        Accessible.role: Accessible.Link
        Accessible.name: text
    }
    component Separator: Rectangle {
        Layout.fillWidth: true
        implicitHeight: 1
        color: Qt.rgba(0, 0, 0, 0.1)
    }

    ScrollView {
        id: scroll
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: parent.top
        anchors.bottom: foot.top
        clip: true
        contentWidth: availableWidth
        // The column sits 30 points in from every edge, the bottom included.
        contentHeight: content.implicitHeight + 60
        ScrollBar.vertical.policy: ScrollBar.AlwaysOn

        ColumnLayout {
            id: content
            x: 30
            y: 30
            width: scroll.availableWidth - 60
            spacing: 18

            Text {
                text: "Zorvane Settings"
                color: sheet.ink
                font.pixelSize: 17
                font.weight: Font.DemiBold
            }

            Toggle {
                objectName: "launchAtLogin"
                text: "Launch at login"
                checked: sheetModel.launchAtLogin
                onToggled: {
                    sheetModel.setLaunchAtLogin(checked)
                    // The toggle shows the item's status, not the click.
                    checked = Qt.binding(() => sheetModel.launchAtLogin)
                }
            }

            Toggle {
                objectName: "automaticUpdates"
                text: "Automatically check for updates"
                enabled: sheet.updates.available && sheet.updates.canCheckForUpdates
                checked: sheet.updates.available && sheet.updates.automaticallyChecksForUpdates
                onToggled: {
                    sheet.updates.setAutomaticallyChecksForUpdates(checked)
                    checked = Qt.binding(() => sheet.updates.available && sheet.updates.automaticallyChecksForUpdates)
                }
            }

            RowLayout {
                PushButton {
                    objectName: "checkForUpdates"
                    text: "Check for Updates…"
                    enabled: sheet.updates.available && sheet.updates.canCheckForUpdates
                    onClicked: sheet.updates.checkForUpdates()
                }
                PushButton {
                    objectName: "whatsNew"
                    text: "What’s New"
                    onClicked: sheetModel.openAfterClosing("whatsNew")
                }
                PushButton {
                    objectName: "replayTour"
                    text: "Replay welcome tour"
                    onClicked: sheetModel.openAfterClosing("tour")
                }
                PushButton {
                    objectName: "sendFeedback"
                    text: "Send Feedback…"
                    onClicked: sheetModel.openAfterClosing("feedback")
                }
            }

            // Says beside the greyed-out button why it cannot be pressed.
            Text {
                objectName: "updatesByPackageManager"
                Layout.fillWidth: true
                visible: !(sheet.updates.available && sheet.updates.canCheckForUpdates)
                text: "Updates are delivered by your distribution’s package manager."
                color: sheet.ink
                font.pixelSize: 13
                wrapMode: Text.WordWrap
            }

            Toggle {
                objectName: "debugMode"
                text: "Debug mode — notch size presets"
                checked: sheetModel.debugMode
                onToggled: {
                    sheetModel.debugMode = checked
                    checked = Qt.binding(() => sheetModel.debugMode)
                }
            }

            Separator {}
            Heading { text: "Gestures" }

            // The dock's own gesture settings page, which stores its choices itself.
            Loader {
                id: dockGestureSettingsSlot
                objectName: "dockGestureSettingsSlot"
                Layout.fillWidth: true
                active: sheet.dockGestureSettingsSource.toString() !== ""
                source: sheet.dockGestureSettingsSource
            }

            Text {
                Layout.fillWidth: true
                text: "System accessibility settings are always respected. Animations pause in power-saver mode or elevated thermal conditions."
                color: sheet.secondary
                font.pixelSize: 12
                wrapMode: Text.WordWrap
            }

            Separator {}
            Heading { text: "Support" }

            RowLayout {
                spacing: 12
                LinkText {
                    objectName: "privacyLink"
                    text: "Privacy policy"
                    onActivated: sheetModel.openLink(SettingsSheetModel.Privacy)
                }
                LinkText {
                    objectName: "supportLink"
                    text: "Support & uninstall"
                    onActivated: sheetModel.openLink(SettingsSheetModel.Support)
                }
                LinkText {
                    objectName: "emailLink"
                    text: "Email support"
                    onActivated: sheetModel.openLink(SettingsSheetModel.Email)
                }
                PushButton {
                    objectName: "exportDiagnostics"
                    text: "Export diagnostics…"
                    enabled: sheet.diagnostics !== null
                    onClicked: sheet.diagnostics.exportReport()
                }
            }

            RowLayout {
                PushButton {
                    objectName: "exportSettings"
                    text: "Export settings…"
                    onClicked: sheetModel.exportSettings()
                }
                PushButton {
                    objectName: "importSettings"
                    text: "Import settings…"
                    onClicked: sheetModel.importSettings()
                }
            }

            // How the last export or import went, where the user just acted.
            PlainText {
                objectName: "backupMessage"
                Layout.fillWidth: true
                visible: text !== ""
                text: sheetModel.backupMessage
                color: sheet.ink
                font.pixelSize: 12
                wrapMode: Text.WordWrap
            }

            Note {
                text: "Settings backups include profiles, favorites, dock configuration, and archived task titles from the retired checklist. Calendars and reminders stay in their calendar and reminder folders and are not copied into these backups. Active power assertions are never included."
            }

            PushButton {
                objectName: "openLogFolder"
                text: "Open log folder…"
                font.pixelSize: 10
                enabled: sheet.diagnostics !== null
                onClicked: sheet.diagnostics.openLogFolder()
            }

            Note {
                text: "Diagnostics are created only when you request them and stay on this computer until you choose to share the file."
            }

            Separator {}
            Heading { text: "Original artwork" }
            Text {
                Layout.fillWidth: true
                text: sheetModel.artworkNote
                color: sheet.ink
                font.pixelSize: 13
                wrapMode: Text.WordWrap
            }

            Heading { text: "Privacy" }
            Text {
                Layout.fillWidth: true
                text: "No personal analytics, recordings, or hidden uploads. Mirror opens the camera only when you enable it, shows frames on-device, and never records or saves them. Calendar and Reminders are read locally from their folders; reminder changes happen only when you act. Playback talks directly to media players over MPRIS on this computer. Feedback is sent to the Zorvane team only after you press Send and includes only the fields shown in its form. System audio is opt-in and processed in memory for visualizers. Optional Agent Usage runs an open-source usage tool found on this computer only after you enable it. That tool may read existing provider sessions and contact provider usage endpoints; Zorvane does not store credentials, transcripts, or raw provider responses. Its usage snapshot stays in memory. Profiles, favorites, focus sessions, and utility data stay on this computer."
                color: sheet.ink
                font.pixelSize: 13
                wrapMode: Text.WordWrap
            }

            Heading { text: "Compatibility" }
            Text {
                Layout.fillWidth: true
                text: "A Linux X11 or XWayland desktop (built on Debian 12, Qt 6.4). Previews read the desktop background configured in GNOME or KDE Plasma locally, without screen capture. A background that is not a readable picture uses a sample background."
                color: sheet.ink
                font.pixelSize: 13
                wrapMode: Text.WordWrap
            }
        }
    }

    // The foot stays in view however far the sheet is scrolled, so "Done"
    // never needs a scroll to the end.
    Rectangle {
        id: foot
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        implicitHeight: bottomRow.implicitHeight + 28
        color: sheet.color
        Separator {
            anchors.left: parent.left
            anchors.right: parent.right
        }
        RowLayout {
            id: bottomRow
            objectName: "bottomRow"
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.verticalCenter: parent.verticalCenter
            anchors.leftMargin: 30
            anchors.rightMargin: 30
            PushButton {
                objectName: "disableAll"
                text: "Disable all effects"
                enabled: sheet.appModel !== null
                onClicked: sheet.appModel.disableAll()
            }
            Item { Layout.fillWidth: true }
            PushButton {
                objectName: "done"
                text: "Done"
                highlighted: true
                onClicked: sheet.done()
            }
        }
    }
}
