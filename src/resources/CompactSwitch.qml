import QtQuick

// A small switch: the label leads and the track sits at the trailing edge.
ToggleSwitch {
    id: control
    property color onColor
    property color offColor: Qt.rgba(0, 0, 0, 0.18)
    property color textColor
    property real trackOpacity: 1
    property real labelRightPadding: 0
    padding: 0
    indicator: Rectangle {
        x: control.width - width
        anchors.verticalCenter: parent.verticalCenter
        implicitWidth: 26
        implicitHeight: 15
        radius: 7.5
        opacity: control.trackOpacity
        color: control.checked ? control.onColor : control.offColor
        Rectangle {
            x: control.checked ? parent.width - width - 1.5 : 1.5
            anchors.verticalCenter: parent.verticalCenter
            width: 12
            height: 12
            radius: 6
            color: "white"
        }
    }
    contentItem: Text {
        text: control.text
        font: control.font
        color: control.textColor
        verticalAlignment: Text.AlignVCenter
        rightPadding: control.labelRightPadding
    }
}
