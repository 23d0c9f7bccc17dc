import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Zorvane.Onboarding
import Zorvane.Resources

// This release's highlights, 500 wide; its height follows its content.
//   closeRequested(): the close button, Done or Return; the host removes the sheet.
Rectangle {
    id: sheet
    signal closeRequested()

    width: 500
    implicitHeight: layout.implicitHeight
    height: implicitHeight
    color: Qt.rgba(0.96, 0.95, 0.92, 1)

    Shortcut {
        sequences: ["Return", "Enter", StandardKey.Cancel]
        enabled: sheet.visible
        onActivated: sheet.closeRequested()
    }

    ColumnLayout {
        id: layout
        width: parent.width
        spacing: 0

        Rectangle {
            Layout.fillWidth: true
            Layout.preferredHeight: 142
            gradient: Gradient {
                orientation: Gradient.Horizontal
                GradientStop { position: 0; color: Qt.rgba(0.1, 0.12, 0.18, 1) }
                GradientStop { position: 1; color: Qt.rgba(0.28, 0.13, 0.18, 1) }
            }
            Column {
                anchors.centerIn: parent
                spacing: 8
                SymbolIcon {
                    anchors.horizontalCenter: parent.horizontalCenter
                    name: "macbook"; size: 28; color: "white"
                }
                Text {
                    anchors.horizontalCenter: parent.horizontalCenter
                    text: "What’s new in Zorvane"
                    color: "white"
                    font.pixelSize: 26
                    font.weight: Font.DemiBold
                }
                Text {
                    objectName: "versionLine"
                    anchors.horizontalCenter: parent.horizontalCenter
                    text: ReleaseHighlights.versionLine
                    color: Qt.rgba(1, 1, 1, 0.55)
                    font.pixelSize: 9
                    font.bold: true
                    font.letterSpacing: 1.8
                }
            }
            SymbolIcon {
                objectName: "closeButton"
                anchors.top: parent.top
                anchors.right: parent.right
                anchors.margins: 14
                name: "xmark.circle.fill"; size: 20; color: Qt.rgba(1, 1, 1, 0.55)
                Accessible.ignored: false
                Accessible.role: Accessible.Button
                Accessible.name: "Close"
                PressArea { anchors.fill: parent; onActivated: sheet.closeRequested() }
            }
        }

        ColumnLayout {
            Layout.fillWidth: true
            Layout.margins: 24
            spacing: 18
            Repeater {
                model: ReleaseHighlights.rows
                RowLayout {
                    required property var modelData
                    Layout.fillWidth: true
                    spacing: 14
                    Rectangle {
                        Layout.alignment: Qt.AlignTop
                        width: 34; height: 34; radius: 10
                        color: Qt.rgba(modelData.color.r, modelData.color.g, modelData.color.b, 0.12)
                        SymbolIcon {
                            anchors.centerIn: parent
                            name: modelData.icon; size: 16; color: modelData.color
                            font.weight: Font.DemiBold
                        }
                    }
                    Column {
                        Layout.fillWidth: true
                        spacing: 3
                        Text {
                            text: modelData.title
                            color: Qt.rgba(0.15, 0.17, 0.17, 1)
                            font.pixelSize: 13
                            font.weight: Font.DemiBold
                        }
                        Text {
                            width: parent.width
                            wrapMode: Text.WordWrap
                            text: modelData.detail
                            color: Qt.rgba(0.15, 0.17, 0.17, 0.6)
                            font.pixelSize: 11
                        }
                    }
                }
            }
            PushButton {
                objectName: "doneButton"
                Layout.alignment: Qt.AlignRight
                text: "Done"
                onClicked: sheet.closeRequested()
            }
        }
    }
}
