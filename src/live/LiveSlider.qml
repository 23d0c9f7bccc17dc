import QtQuick
import QtQuick.Controls.Basic
import Zorvane.Live

// A continuous slider filled in an accent colour (the live inspector's unless a host gives its own).
Slider {
    id: slider
    property color accent: LiveStyle.accent
    handle: Rectangle {
        x: slider.leftPadding + slider.visualPosition * (slider.availableWidth - width)
        y: slider.topPadding + slider.availableHeight / 2 - height / 2
        implicitWidth: 14
        implicitHeight: 14
        radius: 7
        color: "white"
        border.color: Qt.rgba(0, 0, 0, 0.2)
    }
    background: Rectangle {
        x: slider.leftPadding
        y: slider.topPadding + slider.availableHeight / 2 - height / 2
        implicitWidth: 120
        implicitHeight: 3
        width: slider.availableWidth
        height: implicitHeight
        radius: 1.5
        color: Qt.rgba(0, 0, 0, 0.12)
        Rectangle {
            width: slider.visualPosition * parent.width
            height: parent.height
            radius: 1.5
            color: slider.accent
        }
    }
}
