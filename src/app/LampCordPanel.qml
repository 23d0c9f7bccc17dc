import QtQuick
import Zorvane.App

// Takes the pointer over the lamp cord; the cord itself is drawn by the lamp style.
Item {
    id: root
    required property LampCordControl control

    Rectangle {
        anchors.fill: parent
        // Not quite invisible, so the whole panel takes hits.
        color: Qt.rgba(1, 1, 1, 0.001)
    }
    MouseArea {
        anchors.fill: parent
        property real startY: 0
        onPressed: (mouse) => startY = mouse.y
        onPositionChanged: (mouse) => root.control.dragChanged(mouse.y - startY)
        onReleased: (mouse) => root.control.dragEnded(mouse.y - startY)
        onCanceled: root.control.dragEnded(0)
    }

    Accessible.role: Accessible.Button
    Accessible.name: "Pull lamp cord"
    Accessible.description: "Pull down to switch the notch lamp"
    Accessible.onPressAction: root.control.toggle()
}
