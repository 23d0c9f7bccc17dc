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

    // Shows one of the model's switches; the model leads.
    component ModelSwitch: ToggleSwitch {
        id: modelSwitch
        property string name
        property var write: on => root.model[modelSwitch.name] = on
        checked: root.model[modelSwitch.name]
        palette.windowText: root.onDarkBackground ? "white" : "black"
        palette.dark: "#34c759"  // the track while on
        onToggled: {
            modelSwitch.write(checked)
            // A toggle replaces the binding; bring it back.
            checked = Qt.binding(() => root.model[modelSwitch.name])
        }
    }
    ModelSwitch {
        objectName: "chargingAnimation"
        text: "Charging animation"
        name: "isEnabled"
        write: on => root.model.setEnabled(on)
    }
    ModelSwitch { objectName: "showTimeEstimate"; text: "Show time estimate"; name: "showEstimate" }
    ModelSwitch {
        objectName: "showWhilePluggedIn"
        text: "Show while plugged in"
        name: "showWhenPluggedIn"
        enabled: root.model.isEnabled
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
