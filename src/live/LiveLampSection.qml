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
    CompactSwitch {
        objectName: "lampSwitch"
        Layout.fillWidth: true
        text: "Lamp on"
        font.pixelSize: LiveStyle.body
        checked: controls.lampOn
        onToggled: controls.setLampOn(checked)
        onColor: LiveStyle.accent
        textColor: LiveStyle.ink
    }
    LiveCaption {
        text: "Move near the notch to drop its cord. Pull it down, click the notch, or use this switch. The rest of the overlay lets clicks through."
    }
}
