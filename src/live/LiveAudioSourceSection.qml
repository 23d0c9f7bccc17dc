import QtQuick
import Zorvane.Resources
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Zorvane.Live
import Zorvane.Resources

// Where a music style's sound comes from: the preview, the capture's state
// and the switch that connects or disconnects it. Connecting only asks for
// the notice; capture starts from the notice alone.
ColumnLayout {
    id: section
    required property LiveControlsModel controls
    required property var audio
    readonly property bool active: audio ? audio.active : false
    signal connectRequested()
    spacing: 10
    LiveSectionHeader { title: "AUDIO SOURCE"; symbol: "waveform" }
    LiveButton {
        objectName: "previewButton"
        text: "Preview for 3 seconds"
        symbol: "play.fill"
        onClicked: controls.previewMusic()
    }
    LiveCaption {
        objectName: "previewCaption"
        text: controls.previewCaption
    }
    Row {
        spacing: 6
        Rectangle {
            objectName: "statusLight"
            width: 6
            height: 6
            radius: 3
            color: section.active ? LiveStyle.green : LiveStyle.secondary
            anchors.verticalCenter: parent.verticalCenter
        }
        PlainText {
            objectName: "listeningStatus"
            text: controls.listeningStatus
            font.pixelSize: LiveStyle.caption
            font.weight: Font.Medium
            color: LiveStyle.ink
            anchors.verticalCenter: parent.verticalCenter
        }
    }
    LiveCaption {
        objectName: "audioStatus"
        text: audio ? audio.status : ""
    }
    LiveButton {
        objectName: "audioButton"
        text: section.active ? "Disconnect audio" : "Connect system audio"
        enabled: !(audio && audio.starting)
        onClicked: section.active ? controls.disconnectAudio() : section.connectRequested()
    }
    // Linux asks no permission for capture; the output it follows is chosen
    // in the sound settings.
    Text {
        objectName: "soundSettingsButton"
        visible: !section.active
        text: "Sound settings\u2026"
        font.pixelSize: LiveStyle.caption
        color: LiveStyle.accent
        PressArea {
            anchors.fill: parent
            cursorShape: Qt.PointingHandCursor
            onActivated: controls.openSoundSettings()
        }
        Accessible.role: Accessible.Button
        Accessible.name: text
    }
}
