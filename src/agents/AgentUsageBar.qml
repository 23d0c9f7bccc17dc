import QtQuick

// A track spanning the width with the used share filled over it.
Item {
    id: bar
    property real used: 0
    property color color: "white"
    implicitHeight: 5

    Rectangle {
        anchors.fill: parent
        radius: height / 2
        color: Qt.rgba(1, 1, 1, 0.13)
    }
    Rectangle {
        objectName: "usageFill"
        anchors.left: parent.left
        height: parent.height
        width: Math.max(0, bar.width * bar.used)
        radius: height / 2
        color: bar.color
    }
}
