import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Zorvane.Resources
import Zorvane.Studio

// The content of a widget's settings sheet: a fixed header over the kind's
// settings page, which scrolls below it. It depends only on the kind, so
// every widget of a kind opens the same page.
Rectangle {
    id: sheet
    property QtObject dock: null
    property string widgetID: ""
    property color accent: Qt.rgba(0.94, 0.39, 0.20, 1)
    property color ink: Qt.rgba(0.13, 0.16, 0.18, 1)
    property color paper: Qt.rgba(0.95, 0.94, 0.91, 1)
    readonly property alias inspector: inspector

    signal done()

    implicitWidth: 620
    implicitHeight: 580
    color: paper
    focus: true
    Keys.onReturnPressed: sheet.done()
    Keys.onEnterPressed: sheet.done()

    WidgetInspector {
        id: inspector
        dock: sheet.dock
        widgetID: sheet.widgetID
    }

    // The sheet was opened for a widget of the selected page; a widget that
    // left it since keeps its page on screen until Done.
    property string kind: ""
    Binding on kind {
        when: inspector.kind !== ""
        value: inspector.kind
        restoreMode: Binding.RestoreNone
    }

    ColumnLayout {
        anchors.fill: parent
        spacing: 0

        RowLayout {
            objectName: "header"
            Layout.fillWidth: true
            Layout.margins: 22
            spacing: 12
            SymbolIcon {
                name: inspector.icon
                size: 20
                color: sheet.accent
            }
            ColumnLayout {
                spacing: 2
                Text {
                    objectName: "sheetTitle"
                    text: inspector.title !== "" ? inspector.title + " settings" : ""
                    font.pixelSize: 20
                    font.weight: Font.DemiBold
                    font.family: "serif"
                    color: sheet.ink
                }
                Text {
                    text: "Changes apply to the live dock immediately."
                    font.pixelSize: 11
                    color: Qt.rgba(sheet.ink.r, sheet.ink.g, sheet.ink.b, 0.6)
                }
            }
            Item { Layout.fillWidth: true }
            PushButton {
                objectName: "doneButton"
                text: "Done"
                font.pixelSize: 12
                onClicked: sheet.done()
            }
        }

        Rectangle {
            Layout.fillWidth: true
            implicitHeight: 1
            color: Qt.rgba(sheet.ink.r, sheet.ink.g, sheet.ink.b, 0.12)
        }

        ScrollView {
            id: scroller
            objectName: "pageScroller"
            Layout.fillWidth: true
            Layout.fillHeight: true
            clip: true
            contentWidth: availableWidth
            contentHeight: settingsPage.implicitHeight + 48
            ScrollBar.vertical.policy: ScrollBar.AlwaysOn

            DockWidgetSettingsView {
                id: settingsPage
                objectName: "settingsPage"
                x: 24
                y: 24
                width: scroller.availableWidth - 48
                kind: sheet.kind
                dock: sheet.dock
                accent: sheet.accent
                ink: sheet.ink
            }
        }
    }
}
