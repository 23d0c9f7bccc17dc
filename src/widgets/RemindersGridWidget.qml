import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Zorvane.Resources
import Zorvane.Widgets

// A reminders card's body: today's progress and the first open reminders
// in timeline order, one click to complete, an add field in the two-by-two
// size, the access prompts, and the one-time offer to move the retired
// checklist's open tasks into reminders. Coming on screen starts the store.
Item {
    id: root
    property string size: "half"
    property bool shown: false
    property ReminderDockStore store: null
    property QtObject dock: null
    property color accent: Qt.rgba(0.70, 0.98, 0.28, 1)
    property string newTitle: ""

    readonly property bool isTall: size === "tall"
    readonly property string access: store ? store.access : "checking"
    readonly property int rowsShown: grid.rowsShown(size)

    function startStore() {
        if (shown && store)
            store.start()
    }
    function addReminder() {
        const title = newTitle.trim()
        if (title.length === 0)
            return
        store.addReminderFromView(title, function(saved) {
            if (saved)
                root.newTitle = ""
        })
    }

    onShownChanged: startStore()
    onStoreChanged: startStore()
    Component.onCompleted: startStore()

    RemindersGridModel {
        id: grid
        store: root.store
        dock: root.dock
    }

    component Prompt: WidgetPrompt {
        id: prompt
        property string buttonText
        signal activated()
        tall: root.isTall
        accent: root.accent
        symbol: "checkmark.circle"
        tagline: "Your tasks, right in the notch"
        fillsBelow: root.isTall
        CardLink {
            objectName: "promptButton"
            color: root.accent
            text: prompt.buttonText
            onClicked: prompt.activated()
        }
    }

    Text {
        objectName: "checking"
        visible: root.access === "checking"
        text: "Checking Reminders…"
        color: "white"
        font.pixelSize: 11
    }

    Prompt {
        objectName: "connectPrompt"
        visible: root.access === "notDetermined"
        title: "Connect Reminders"
        buttonText: "Allow access"
        onActivated: root.store.requestAccess()
    }

    Prompt {
        objectName: "offPrompt"
        visible: root.access === "denied" || root.access === "restricted" || root.access === "writeOnly"
        title: "Reminders access is off"
        buttonText: "Open Settings"
        onActivated: root.store.openPrivacySettings()
    }

    ColumnLayout {
        objectName: "reminders"
        visible: root.access === "full"
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: parent.top
        spacing: root.isTall ? 9 : 6

        Rectangle {
            objectName: "legacyBanner"
            visible: grid.pendingLegacyCount > 0
            Layout.fillWidth: true
            implicitHeight: bannerRow.implicitHeight + 10
            radius: 8
            color: Qt.rgba(1, 1, 1, 0.08)

            RowLayout {
                id: bannerRow
                anchors.fill: parent
                anchors.leftMargin: 8
                anchors.rightMargin: 8
                anchors.topMargin: 5
                anchors.bottomMargin: 5
                spacing: 6

                SymbolIcon {
                    name: "tray.and.arrow.down.fill"
                    color: root.accent
                    size: 11
                }
                Text {
                    objectName: "bannerText"
                    text: grid.legacyBannerText
                    color: "white"
                    font.pixelSize: 10
                    font.weight: Font.DemiBold
                    elide: Text.ElideRight
                    Layout.fillWidth: true
                }
                CardLink {
                    objectName: "importButton"
                    color: root.accent
                    text: grid.importing ? "Importing…" : "Import"
                    enabled: !grid.importing
                    onClicked: grid.importLegacy()
                    ToolTip.visible: importHover.hovered
                    ToolTip.text: grid.importHelp
                    HoverHandler { id: importHover }
                }
                SymbolIcon {
                    objectName: "dismissButton"
                    name: "xmark"
                    size: 8
                    font.weight: Font.Bold
                    color: Qt.rgba(1, 1, 1, 0.5)
                    opacity: grid.importing ? 0.5 : 1
                    Accessible.ignored: false
                    Accessible.role: Accessible.Button
                    Accessible.name: "Dismiss old tasks"
                    MouseArea {
                        anchors.fill: parent
                        anchors.margins: -4
                        enabled: !grid.importing
                        onClicked: grid.dismissLegacy()
                    }
                }
            }
        }

        RowLayout {
            Layout.fillWidth: true
            Text {
                objectName: "header"
                text: grid.headerText(root.store ? root.store.completedToday : 0,
                                                     root.store ? root.store.remainingToday : 0)
                color: "white"
                font.pixelSize: grid.headerFontSize(root.size)
                font.weight: Font.DemiBold
            }
            Item { Layout.fillWidth: true }
            Text {
                objectName: "todayLabel"
                visible: root.isTall
                text: "TODAY"
                color: Qt.rgba(1, 1, 1, 0.45)
                font.pixelSize: 8
                font.bold: true
            }
        }

        Rectangle {
            objectName: "progressBar"
            Layout.fillWidth: true
            implicitHeight: 4
            radius: 2
            color: Qt.rgba(1, 1, 1, 0.15)
            readonly property real value: grid.progressValue(
                root.store ? root.store.completedToday : 0, root.store ? root.store.remainingToday : 0)
            Rectangle {
                width: parent.width * parent.value
                height: parent.height
                radius: parent.radius
                color: root.accent
            }
        }

        Repeater {
            model: root.store ? root.store.rows.slice(0, root.rowsShown) : []
            delegate: RowLayout {
                required property var modelData
                objectName: "reminderRow"
                Layout.fillWidth: true
                Layout.preferredHeight: 27
                spacing: 7

                SymbolIcon {
                    objectName: "completeButton"
                    Layout.preferredWidth: 24
                    Layout.preferredHeight: 26
                    name: "circle"
                    size: 14
                    color: root.accent
                    Accessible.ignored: false
                    Accessible.role: Accessible.Button
                    Accessible.name: "Complete " + modelData.title
                    MouseArea {
                        anchors.fill: parent
                        onClicked: root.store.complete(modelData.id)
                    }
                }
                PlainText {
                    objectName: "reminderTitle"
                    Layout.fillWidth: true
                    text: modelData.title
                    color: "white"
                    font.pixelSize: 10
                    font.weight: Font.Medium
                    elide: Text.ElideRight
                    maximumLineCount: 1
                }
            }
        }

        Text {
            objectName: "footer"
            readonly property string footer: grid.footerText(root.store ? root.store.itemCount : 0, root.rowsShown)
            visible: root.rowsShown > 0 && footer.length > 0
            text: footer
            color: root.store && root.store.itemCount === 0 ? Qt.rgba(1, 1, 1, 0.55) : Qt.rgba(1, 1, 1, 0.5)
            font.pixelSize: root.store && root.store.itemCount === 0 ? 10 : 9
        }

        RowLayout {
            objectName: "addField"
            visible: root.isTall
            Layout.fillWidth: true
            spacing: 6

            TextField {
                id: field
                objectName: "newTitleField"
                Layout.fillWidth: true
                Layout.preferredHeight: 30
                leftPadding: 9
                rightPadding: 9
                placeholderText: "New reminder"
                placeholderTextColor: Qt.rgba(1, 1, 1, 0.4)
                color: "white"
                font.pixelSize: 11
                text: root.newTitle
                onTextEdited: root.newTitle = text
                onAccepted: root.addReminder()
                background: Rectangle {
                    radius: height / 2
                    color: Qt.rgba(1, 1, 1, 0.09)
                }
            }
            SymbolIcon {
                objectName: "addButton"
                Layout.preferredWidth: 30
                Layout.preferredHeight: 30
                name: "plus"
                size: 14
                color: root.accent
                Accessible.ignored: false
                Accessible.role: Accessible.Button
                Accessible.name: "Add reminder"
                MouseArea {
                    anchors.fill: parent
                    onClicked: root.addReminder()
                }
            }
        }
    }
}
