import QtQuick
import Zorvane.Resources
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Zorvane.Widgets

// The three switches of the charging model; the pane keeps no state of its own.
ColumnLayout {
    id: root
    required property ChargingLiveActivityModel model
    property bool onDarkBackground: false

    spacing: 10

    ToggleSwitch {
        objectName: "chargingAnimation"
        text: "Charging animation"
        checked: root.model.isEnabled
        palette.windowText: root.onDarkBackground ? "white" : "black"
        palette.dark: "#34c759"  // the track while on
        onToggled: {
            root.model.setEnabled(checked)
            // A toggle replaces the binding; bring it back so the model leads.
            checked = Qt.binding(() => root.model.isEnabled)
        }
    }
    ToggleSwitch {
        objectName: "showTimeEstimate"
        text: "Show time estimate"
        checked: root.model.showEstimate
        palette.windowText: root.onDarkBackground ? "white" : "black"
        palette.dark: "#34c759"  // the track while on
        onToggled: {
            root.model.showEstimate = checked
            // A toggle replaces the binding; bring it back so the model leads.
            checked = Qt.binding(() => root.model.showEstimate)
        }
    }
    ToggleSwitch {
        objectName: "showWhilePluggedIn"
        text: "Show while plugged in"
        checked: root.model.showWhenPluggedIn
        enabled: root.model.isEnabled
        palette.windowText: root.onDarkBackground ? "white" : "black"
        palette.dark: "#34c759"  // the track while on
        onToggled: {
            root.model.showWhenPluggedIn = checked
            // A toggle replaces the binding; bring it back so the model leads.
            checked = Qt.binding(() => root.model.showWhenPluggedIn)
        }
    }
    Text {
        objectName: "caption"
        Layout.fillWidth: true
        text: root.model.settingsCaption
        wrapMode: Text.WordWrap
        font.pixelSize: 11
        color: root.onDarkBackground ? Qt.rgba(1, 1, 1, 0.48) : root.palette.placeholderText
    }
}
