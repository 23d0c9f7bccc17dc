import QtQuick
import QtQuick.Layouts
import Zorvane.Live

// The event ripple: a test ripple on demand.
ColumnLayout {
    required property LiveControlsModel controls
    spacing: 10
    LiveSectionHeader { title: "EVENT RIPPLE"; symbol: "bell.badge" }
    LiveButton {
        objectName: "rippleButton"
        text: "Send test ripple"
        symbol: "dot.radiowaves.left.and.right"
        onClicked: controls.sendTestRipple()
    }
    LiveCaption {
        text: "This explicit trigger is ready for future integrations. Zorvane does not read other apps\u2019 notifications."
    }
}
