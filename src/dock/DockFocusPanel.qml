import QtQuick
import QtQuick.Layouts
import Zorvane.Dock
import Zorvane.Resources

// The tall focus card's body: the time in large digits, the three lengths
// while nothing runs, the start, pause or resume button and the reset button.
Item {
    id: root
    property string size: "tall"
    property bool shown: false
    property color lime: Qt.rgba(0.70, 0.98, 0.28, 1)
    property alias model: countdown

    DockFocusModel { id: countdown }

    ColumnLayout {
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: parent.top
        spacing: 8

        Text {
            objectName: "time"
            Layout.alignment: Qt.AlignHCenter
            text: countdown.panelTime
            color: "white"
            font.pixelSize: 45
            font.weight: Font.Medium
        }

        RowLayout {
            objectName: "presets"
            visible: countdown.showsPresets
            Layout.alignment: Qt.AlignHCenter
            Layout.topMargin: 18
            spacing: 7
            Repeater {
                model: countdown.presets
                DockHoverButton {
                    required property int modelData
                    readonly property bool selected: modelData === countdown.focusMinutes
                    objectName: "preset" + modelData
                    implicitWidth: Math.max(52, presetTitle.implicitWidth + 16)
                    implicitHeight: 36
                    cornerRadius: 18
                    fill: selected ? Qt.rgba(root.lime.r, root.lime.g, root.lime.b, 0.18) : Qt.rgba(1, 1, 1, 0.07)
                    Accessible.name: presetTitle.text
                    contentItem: Text {
                        id: presetTitle
                        text: countdown.presetTitle(modelData)
                        color: selected ? root.lime : Qt.rgba(1, 1, 1, 0.65)
                        font.pixelSize: 11
                        font.weight: Font.DemiBold
                        horizontalAlignment: Text.AlignHCenter
                        verticalAlignment: Text.AlignVCenter
                    }
                    onClicked: countdown.choosePreset(modelData)
                }
            }
        }

        RowLayout {
            Layout.fillWidth: true
            Layout.topMargin: 18
            spacing: 9

            DockHoverButton {
                objectName: "mainButton"
                Layout.fillWidth: true
                implicitHeight: 42
                cornerRadius: 21
                fill: root.lime
                Accessible.name: countdown.panelButtonTitle
                contentItem: Item {
                    implicitWidth: mainLabel.implicitWidth
                    implicitHeight: mainLabel.implicitHeight
                    Row {
                        id: mainLabel
                        anchors.centerIn: parent
                        spacing: 5
                        SymbolIcon {
                            anchors.verticalCenter: parent.verticalCenter
                            name: countdown.buttonSymbol
                            size: 12
                            color: "black"
                        }
                        Text {
                            objectName: "mainButtonTitle"
                            anchors.verticalCenter: parent.verticalCenter
                            text: countdown.panelButtonTitle
                            color: "black"
                            font.pixelSize: 12
                            font.bold: true
                        }
                    }
                }
                onClicked: countdown.press()
            }

            DockHoverButton {
                objectName: "resetButton"
                visible: countdown.showsReset
                implicitWidth: 42
                implicitHeight: 42
                cornerRadius: 21
                fill: Qt.rgba(1, 1, 1, 0.09)
                toolTip: "Reset timer"
                Accessible.name: toolTip
                contentItem: SymbolIcon {
                    name: "arrow.counterclockwise"
                    size: 14
                    color: "white"
                }
                onClicked: countdown.reset()
            }
        }
    }
}
