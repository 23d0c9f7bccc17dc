import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Zorvane.Resources
import Zorvane.Studio

// The studio's left column: its header with the mode button, the stage and
// a hint. Locked (the wide layout) it fills its column and shrinks the stage
// to fit; unlocked it shows the stage at its natural size.
ColumnLayout {
    id: column
    required property DockStudioModel studio
    property bool locked: false
    property bool onScreen: true
    property color accent: Qt.rgba(0.94, 0.39, 0.20, 1)
    property color ink: Qt.rgba(0.13, 0.16, 0.18, 1)
    readonly property color secondary: Qt.rgba(ink.r, ink.g, ink.b, 0.6)
    readonly property real stageScale: holder.scaleFactor

    spacing: 9

    RowLayout {
        Layout.fillWidth: true
        spacing: 6
        Text {
            text: "LIVE PREVIEW"
            font.pixelSize: 10
            font.bold: true
            font.letterSpacing: 1.5
            color: column.ink
        }
        Item { Layout.fillWidth: true }
        Rectangle {
            width: 7
            height: 7
            radius: 3.5
            color: Qt.rgba(0.20, 0.78, 0.35, 1)
        }
        Text {
            text: "Actual dock · live data"
            font.pixelSize: 10
            color: column.secondary
        }
        PushButton {
            id: modeButton
            objectName: "modeButton"
            text: column.studio.editingWidgets ? "Try controls" : "Edit layout"
            font.pixelSize: 10
            font.weight: Font.DemiBold
            padding: 4
            leftPadding: 8
            rightPadding: 8
            ToolTip.visible: hovered
            ToolTip.delay: 800
            ToolTip.text: column.studio.editingWidgets ? "Temporarily use the controls in this live preview"
                                                        : "Return to drag-and-drop editing"
            contentItem: Text {
                text: modeButton.text
                font: modeButton.font
                color: column.ink
            }
            background: Rectangle {
                radius: 6
                color: modeButton.down ? Qt.rgba(0, 0, 0, 0.12) : Qt.rgba(1, 1, 1, 0.9)
                border.color: Qt.rgba(0, 0, 0, 0.14)
            }
            onClicked: column.studio.editingWidgets = !column.studio.editingWidgets
        }
    }

    Item {
        id: holder
        objectName: "stageHolder"
        readonly property real scaleFactor: column.locked ? column.studio.stageScale(width, height) : 1
        Layout.fillWidth: true
        Layout.fillHeight: column.locked
        Layout.preferredHeight: column.locked ? -1 : stage.height
        Layout.preferredWidth: column.locked ? -1 : stage.width
        StudioStage {
            id: stage
            studio: column.studio
            accent: column.accent
            onScreen: column.onScreen
            x: column.locked ? (holder.width - width) / 2 : 0
            scale: holder.scaleFactor
            transformOrigin: Item.Top
            // Shrunk as a whole picture: the software renderer draws each
            // translucent rounded rectangle from pieces, which a fractional
            // scale leaves dark seams between (lines across the cards' and
            // the tab bar's corners).
            layer.enabled: scale < 1
            layer.smooth: true
        }
    }

    RowLayout {
        Layout.fillWidth: true
        spacing: 5
        SymbolIcon {
            name: "hand.draw"
            size: 10
            color: column.secondary
        }
        Text {
            objectName: "previewHint"
            Layout.fillWidth: true
            text: column.studio.editingWidgets
                  ? "Select a widget to show its controls. Drag to arrange or drop into an empty cell to stack."
                  : "Live controls are active here. Choose Edit layout to move or resize widgets again."
            font.pixelSize: 10
            color: column.secondary
            wrapMode: Text.WordWrap
        }
    }
}
