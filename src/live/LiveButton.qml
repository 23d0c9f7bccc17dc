import QtQuick
import QtQuick.Controls.Basic
import Zorvane.Live
import Zorvane.Resources

// A bordered button with an optional symbol; a prominent one is filled with
// the accent colour.
PushButton {
    id: button
    property string symbol
    property bool prominent: false
    font.pixelSize: LiveStyle.body
    leftPadding: 10
    rightPadding: 10
    topPadding: 5
    bottomPadding: 5
    Accessible.name: text
    contentItem: Row {
        spacing: 5
        SymbolIcon {
            visible: button.symbol !== ""
            name: button.symbol
            size: button.font.pixelSize
            color: label.color
            anchors.verticalCenter: parent.verticalCenter
        }
        Text {
            id: label
            text: button.text
            font: button.font
            color: button.prominent ? "white" : (button.enabled ? LiveStyle.ink : LiveStyle.tertiary)
            anchors.verticalCenter: parent.verticalCenter
        }
    }
    background: Rectangle {
        radius: 6
        opacity: button.enabled ? 1 : 0.5
        color: button.prominent ? (button.down ? Qt.darker(LiveStyle.accent, 1.15) : LiveStyle.accent)
                                : (button.down ? Qt.rgba(0, 0, 0, 0.1) : "white")
        border.color: button.prominent ? "transparent" : Qt.rgba(0, 0, 0, 0.15)
    }
}
