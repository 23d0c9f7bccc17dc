import QtQuick
import Zorvane.App

// Covers the notch and a little below it: a click switches the lamp.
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
        onClicked: root.control.toggle()
    }

    Accessible.role: Accessible.Button
    Accessible.name: "Toggle notch lamp"
    Accessible.description: "Click to switch the notch lamp"
    Accessible.onPressAction: root.control.toggle()
}
