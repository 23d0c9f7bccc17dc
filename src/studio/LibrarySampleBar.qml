import QtQuick

// A 5-point bar of a miniature: a faint track and a capsule filled to a
// fixed share of whatever width the tile gives it.
Item {
    id: bar
    property real fraction: 0
    property color fill: Qt.rgba(0.69, 0.97, 0.26, 1)
    property real trackOpacity: 0.15

    implicitHeight: 5
    Rectangle {
        anchors.fill: parent
        radius: height / 2
        color: Qt.rgba(1, 1, 1, bar.trackOpacity)
    }
    Rectangle {
        objectName: "sampleFill"
        width: parent.width * bar.fraction
        height: parent.height
        radius: height / 2
        color: bar.fill
    }
}
