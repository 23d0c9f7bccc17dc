import QtQuick
import QtQuick.Templates as T

// A dock button that lights up faintly under the pointer and gives a little
// when pressed; `fill` paints the button's own shape.
T.AbstractButton {
    id: control
    property real cornerRadius: 11
    property color fill: "transparent"
    property string toolTip: ""

    implicitWidth: Math.max(implicitBackgroundWidth + leftInset + rightInset,
                            implicitContentWidth + leftPadding + rightPadding)
    implicitHeight: Math.max(implicitBackgroundHeight + topInset + bottomInset,
                             implicitContentHeight + topPadding + bottomPadding)
    hoverEnabled: true
    padding: 0
    scale: pressed ? 0.975 : hovered ? 1.012 : 1.0
    Behavior on scale { NumberAnimation { duration: control.pressed ? 80 : 120; easing.type: Easing.OutQuad } }

    // The hover light lies beneath the button's own fill and the outline
    // above it, so an opaque fill hides the light but not the outline.
    background: Item {
        Rectangle {
            anchors.fill: parent
            radius: control.cornerRadius
            color: Qt.rgba(1, 1, 1, control.hovered ? 0.075 : 0)
            Behavior on color { ColorAnimation { duration: 120; easing.type: Easing.OutQuad } }
        }
        Rectangle {
            anchors.fill: parent
            radius: control.cornerRadius
            color: control.fill
        }
        Rectangle {
            anchors.fill: parent
            radius: control.cornerRadius
            color: "transparent"
            border.width: 1
            border.color: Qt.rgba(1, 1, 1, control.hovered ? 0.13 : 0)
            Behavior on border.color { ColorAnimation { duration: 120; easing.type: Easing.OutQuad } }
        }
    }

    DockToolTip { text: control.toolTip; shown: control.hovered }
}
