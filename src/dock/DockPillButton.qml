import QtQuick
import QtQuick.Controls.Basic

// A dock button: its own fill in a rounded shape that brightens under the
// pointer and gives a little when pressed.
AbstractButton {
    id: control
    property color fill: "transparent"
    property real radius: height / 2
    property string toolTipText

    hoverEnabled: true
    scale: down ? 0.97 : 1
    Behavior on scale { NumberAnimation { duration: 90 } }

    background: Rectangle {
        radius: control.radius
        color: control.fill
        Rectangle {
            anchors.fill: parent
            radius: parent.radius
            color: Qt.rgba(1, 1, 1, control.hovered ? 0.08 : 0)
            border.width: control.hovered ? 1 : 0
            border.color: Qt.rgba(1, 1, 1, 0.1)
        }
    }

    ToolTip.visible: toolTipText.length > 0 && hovered
    ToolTip.text: toolTipText
    ToolTip.delay: 600
}
