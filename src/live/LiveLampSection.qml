import QtQuick
import Zorvane.Resources
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Zorvane.Live

// The notch light: its switch and how the cord and clicks work.
ColumnLayout {
    required property LiveControlsModel controls
    spacing: 10
    LiveSectionHeader { title: "DUREV LIGHT"; symbol: "lightbulb.max" }
    ToggleSwitch {
        id: lamp
        objectName: "lampSwitch"
        Layout.fillWidth: true
        text: "Lamp on"
        font.pixelSize: LiveStyle.body
        checked: controls.lampOn
        onToggled: controls.setLampOn(checked)
        padding: 0
        indicator: Rectangle {
            x: lamp.width - width
            anchors.verticalCenter: parent.verticalCenter
            implicitWidth: 26
            implicitHeight: 15
            radius: 7.5
            color: lamp.checked ? LiveStyle.accent : Qt.rgba(0, 0, 0, 0.18)
            Rectangle {
                x: lamp.checked ? parent.width - width - 1.5 : 1.5
                anchors.verticalCenter: parent.verticalCenter
                width: 12
                height: 12
                radius: 6
                color: "white"
            }
        }
        contentItem: Text {
            text: lamp.text
            font: lamp.font
            color: LiveStyle.ink
            verticalAlignment: Text.AlignVCenter
        }
    }
    LiveCaption {
        text: "Move near the notch to drop its cord. Pull it down, click the notch, or use this switch. The rest of the overlay lets clicks through."
    }
}
