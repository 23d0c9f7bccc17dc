import QtQuick
import Zorvane.Resources
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Zorvane.Studio

// The dock studio: the live dock on its stage beside the editor column of
// tabs, the selected widget and the library. Two columns from 900 × 520,
// one scrolling column below. It stores nothing: every edit is a call on
// the dock's model, whose refusals come back as the one overflow alert.
Rectangle {
    id: root

    // AppModel: the selected display and the draft give the preview's notch.
    property var appModel: null
    // UtilityDockState; the application's own when none is handed in.
    property var dock: null
    readonly property alias studio: studioModel

    readonly property color paper: Qt.rgba(0.95, 0.94, 0.91, 1)
    readonly property color ink: Qt.rgba(0.13, 0.16, 0.18, 1)
    readonly property color accent: Qt.rgba(0.94, 0.39, 0.20, 1)
    readonly property color secondary: Qt.rgba(ink.r, ink.g, ink.b, 0.6)
    // Live cards poll and the dots tick only while the studio can be seen.
    readonly property bool onScreen: visible && Window.window !== null && Window.window.visible
                                     && Window.window.visibility !== Window.Minimized
    readonly property bool wide: studioModel.wideLayout(width, height)

    color: paper

    // The inspector card and the settings sheet come from their own files;
    // each is handed the inputs it declares.
    function handInputs(item, widgetID) {
        const inputs = {
            dock: () => studioModel.dock,
            widgetID: widgetID,
            accent: () => root.accent,
            ink: () => root.ink,
            paper: () => root.paper
        }
        for (const key in inputs) {
            if (key in item)
                item[key] = Qt.binding(inputs[key])
        }
    }

    DockStudioModel {
        id: studioModel
        appModel: root.appModel
        dock: root.dock
    }

    component Heading: Item {
        implicitHeight: Math.max(titles.implicitHeight, dockSwitch.implicitHeight)
        Column {
            id: titles
            anchors.bottom: parent.bottom
            spacing: 3
            Text {
                text: "DUREV DOCK STUDIO"
                font.pixelSize: 10
                font.bold: true
                font.letterSpacing: 2.2
                color: root.accent
            }
            Text {
                text: "Make the notch yours."
                font.pixelSize: 26
                font.weight: Font.DemiBold
                font.family: "serif"
                color: root.ink
            }
            Text {
                text: "Arrange widgets and see the live dock as you edit."
                font.pixelSize: 12
                color: root.secondary
            }
        }
        ToggleSwitch {
            id: dockSwitch
            objectName: "showDockSwitch"
            anchors.right: parent.right
            anchors.bottom: parent.bottom
            text: "Show Durev Dock"
            font.pixelSize: 12
            font.weight: Font.DemiBold
            checked: root.appModel ? root.appModel.utilityDockEnabled : false
            enabled: root.appModel !== null
            onToggled: root.appModel.setUtilityDockEnabled(checked)
        }
    }

    component EditorColumn: ColumnLayout {
        id: editor
        property bool fillsHeight: false
        spacing: 15
        StudioTabsCard {
            Layout.fillWidth: true
            studio: studioModel
            ink: root.ink
        }
        // The selected widget's inspector, while it names a widget of the
        // selected tab.
        Loader {
            id: inspector
            objectName: "inspectorCard"
            Layout.fillWidth: true
            visible: active && status === Loader.Ready
            active: studioModel.inspectorShown
            source: studioModel.hostedView("WidgetInspectorCard.qml")
            onLoaded: root.handInputs(item, () => studioModel.selectedWidgetID)
            Connections {
                target: inspector.item
                ignoreUnknownSignals: true
                function onRemoved() { studioModel.selectedWidgetID = "" }
                function onSettingsRequested(widgetID) { studioModel.configureWidget(widgetID) }
            }
        }
        WidgetLibrary {
            Layout.fillWidth: true
            Layout.fillHeight: editor.fillsHeight
            studio: studioModel
            accent: root.accent
            ink: root.ink
            paper: root.paper
            fillsHeight: editor.fillsHeight
            onScreen: root.onScreen
        }
    }

    Component {
        id: wideLayout
        Item {
            ColumnLayout {
                objectName: "wideLayout"
                width: Math.min(parent.width - 48, 1400)
                x: (parent.width - width) / 2
                y: 14
                height: parent.height - 28
                spacing: 12
                Heading { Layout.fillWidth: true }
                RowLayout {
                    Layout.fillWidth: true
                    Layout.fillHeight: true
                    spacing: 14
                    StudioPreviewColumn {
                        objectName: "previewColumn"
                        Layout.preferredWidth: studioModel.previewColumnWidth(root.width)
                        Layout.fillWidth: false
                        Layout.fillHeight: true
                        Layout.alignment: Qt.AlignTop
                        studio: studioModel
                        locked: true
                        onScreen: root.onScreen
                        accent: root.accent
                        ink: root.ink
                    }
                    EditorColumn {
                        objectName: "editorColumn"
                        Layout.fillWidth: true
                        Layout.fillHeight: true
                        Layout.alignment: Qt.AlignTop
                        fillsHeight: true
                    }
                }
            }
        }
    }

    Component {
        id: narrowLayout
        ColumnLayout {
            objectName: "narrowLayout"
            spacing: 12
            Heading {
                Layout.fillWidth: true
                Layout.leftMargin: 20
                Layout.rightMargin: 20
                Layout.topMargin: 20
            }
            Flickable {
                id: scroller
                Layout.fillWidth: true
                Layout.fillHeight: true
                Layout.bottomMargin: 20
                contentWidth: width
                contentHeight: stack.height
                boundsBehavior: Flickable.StopAtBounds
                clip: true
                ScrollBar.vertical: ScrollBar { policy: ScrollBar.AsNeeded }
                ColumnLayout {
                    id: stack
                    x: 20
                    width: scroller.width - 40
                    spacing: 18
                    StudioPreviewColumn {
                        objectName: "previewColumn"
                        Layout.fillWidth: true
                        studio: studioModel
                        locked: false
                        onScreen: root.onScreen
                        accent: root.accent
                        ink: root.ink
                    }
                    EditorColumn {
                        objectName: "editorColumn"
                        Layout.fillWidth: true
                    }
                }
            }
        }
    }

    Loader {
        anchors.fill: parent
        sourceComponent: root.wide ? wideLayout : narrowLayout
    }

    // The overflow alert: shown while the dock has a notice, whatever closes it.
    Popup {
        id: overflowAlert
        objectName: "overflowAlert"
        anchors.centerIn: parent
        width: 300
        modal: true
        focus: true
        padding: 18
        visible: studioModel.noticeShown
        closePolicy: Popup.CloseOnEscape
        onClosed: if (studioModel.noticeShown) studioModel.dismissLayoutNotice()
        background: Rectangle {
            radius: 12
            color: "white"
            border.color: Qt.rgba(0, 0, 0, 0.12)
        }
        contentItem: Column {
            spacing: 10
            Text {
                width: overflowAlert.availableWidth
                text: "This tab needs more room"
                font.pixelSize: 13
                font.bold: true
                color: root.ink
                wrapMode: Text.WordWrap
            }
            Text {
                objectName: "overflowMessage"
                width: overflowAlert.availableWidth
                text: studioModel.noticeText
                font.pixelSize: 11
                color: root.ink
                wrapMode: Text.WordWrap
            }
            Row {
                anchors.right: parent.right
                spacing: 8
                PushButton {
                    objectName: "overflowCancel"
                    text: "Cancel"
                    onClicked: studioModel.dismissLayoutNotice()
                }
                PushButton {
                    objectName: "overflowAction"
                    text: studioModel.noticeActionTitle
                    highlighted: true
                    onClicked: studioModel.useNewTabForOverflow()
                }
            }
        }
    }

    // The selected widget's settings, 620 × 580, open while a widget is chosen
    // for it; Escape closes it like its own "Done".
    Popup {
        id: settingsSheet
        objectName: "settingsSheet"
        anchors.centerIn: parent
        width: 620
        height: 580
        modal: true
        focus: true
        padding: 0
        visible: studioModel.settingsWidgetID !== ""
        closePolicy: Popup.CloseOnEscape
        onClosed: studioModel.closeSettings()
        background: Rectangle {
            radius: 12
            color: root.paper
            border.color: Qt.rgba(0, 0, 0, 0.12)
        }
        contentItem: Loader {
            id: sheetContent
            objectName: "settingsSheetContent"
            active: settingsSheet.visible
            source: studioModel.hostedView("WidgetSettingsSheet.qml")
            onLoaded: root.handInputs(item, () => studioModel.settingsWidgetID)
            Connections {
                target: sheetContent.item
                ignoreUnknownSignals: true
                function onDone() { studioModel.closeSettings() }
            }
        }
    }
}
