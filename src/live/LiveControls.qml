import QtQuick
import Zorvane.Resources
import QtQuick.Controls.Basic
import QtQuick.Templates as T
import QtQuick.Layouts
import Zorvane.Live

// The controls of the live style being edited: the style's own section of
// readings and actions, then its brightness and, for the music styles, the
// colour style and the sensitivity. Every change is saved at once.
ColumnLayout {
    id: root
    // Handed in by the host: the app model (whose draft is edited), the live
    // data, the system audio and the reminders store.
    property var appModel: null
    property var liveState: null
    property var systemAudio: null
    property var reminders: null
    // True while the notice before audio capture is shown.
    property bool confirmAudio: false

    readonly property LiveControlsModel controls: LiveControlsModel {
        appModel: root.appModel
        liveState: root.liveState
        systemAudio: root.systemAudio
        shown: root.visible
    }
    readonly property var sections: ({
        audio: audioSection,
        battery: batterySection,
        focus: focusSection,
        lamp: lampSection,
        memory: memorySection,
        processor: processorSection,
        reminders: remindersSection,
        network: networkSection,
        ripple: rippleSection,
        comet: cometSection,
        rain: rainSection
    })

    spacing: 16

    Loader {
        id: section
        objectName: "section"
        Layout.fillWidth: true
        readonly property string name: root.controls.section
        active: name !== ""
        visible: active
        sourceComponent: active ? root.sections[name] : null
    }

    Rectangle {
        Layout.fillWidth: true
        implicitHeight: 1
        color: LiveStyle.divider
    }

    TitledSlider {
        objectName: "brightness"
        title: "Brightness"
        valueText: root.controls.brightnessText
        from: 0.1
        to: 1
        value: root.controls.brightness
        accessibleName: "Light brightness"
        onMoved: v => root.controls.setBrightness(v)
    }

    ColumnLayout {
        objectName: "colorStyle"
        visible: root.controls.music
        Layout.fillWidth: true
        spacing: 6
        Text {
            text: "Color style"
            font.pixelSize: LiveStyle.body
            color: LiveStyle.ink
        }
        Row {
            Segment {
                objectName: "multicolorOption"
                text: root.controls.multicolorTitle
                selected: root.controls.multicolor
                onClicked: root.controls.setMulticolor(true)
            }
            Segment {
                objectName: "solidOption"
                text: "Solid"
                selected: !root.controls.multicolor
                onClicked: root.controls.setMulticolor(false)
            }
        }
    }

    TitledSlider {
        objectName: "sensitivity"
        visible: root.controls.music
        title: "Sensitivity"
        valueText: root.controls.gainText
        from: 0.25
        to: 2.5
        value: root.controls.gain
        accessibleName: "Audio sensitivity"
        onMoved: v => root.controls.setGain(v)
    }

    Component {
        id: audioSection
        LiveAudioSourceSection {
            controls: root.controls
            audio: root.systemAudio
            onConnectRequested: root.confirmAudio = true
        }
    }
    Component {
        id: batterySection
        LiveMetricSection {
            readonly property bool charging: root.liveState ? root.liveState.charging : false
            readonly property var battery: root.liveState ? root.liveState.battery : undefined
            title: "BATTERY"
            symbol: root.controls.batterySymbol(charging)
            number: root.controls.metricNumber(battery)
            caption: root.controls.batteryCaption(battery, charging)
        }
    }
    Component {
        id: focusSection
        LiveFocusSection { controls: root.controls }
    }
    Component {
        id: lampSection
        LiveLampSection { controls: root.controls }
    }
    Component {
        id: memorySection
        LiveMetricSection {
            readonly property var memory: root.liveState ? root.liveState.memoryUsage : undefined
            title: "MEMORY RING"
            symbol: "memorychip"
            number: root.controls.metricNumber(memory)
            caption: root.controls.memoryCaption(memory)
        }
    }
    Component {
        id: processorSection
        LiveMetricSection {
            readonly property var cpu: root.liveState ? root.liveState.cpuUsage : undefined
            title: "PROCESSOR"
            symbol: "cpu"
            number: root.controls.metricNumber(cpu)
            caption: root.controls.processorCaption(cpu)
        }
    }
    Component {
        id: remindersSection
        LiveRemindersSection {
            controls: root.controls
            reminders: root.reminders
        }
    }
    Component {
        id: networkSection
        LiveNetworkSection {
            controls: root.controls
            liveState: root.liveState
        }
    }
    Component {
        id: rippleSection
        LiveRippleSection { controls: root.controls }
    }
    Component {
        id: cometSection
        LiveMetricNote {
            title: "ORBITING COMET"
            symbol: "sparkle"
            text: "A decorative light follows the notch edge. It contains no live system data."
        }
    }
    Component {
        id: rainSection
        LiveMetricNote {
            title: "RAIN CURTAIN"
            symbol: "cloud.rain"
            text: "Decorative rain stays connected to the notch. It does not use weather or location data."
        }
    }

    Dialog {
        id: audioNotice
        objectName: "audioNotice"
        // Centred over the whole window, as an alert is, wherever the
        // inspector has been scrolled to.
        parent: T.Overlay.overlay
        anchors.centerIn: parent
        width: Math.min(360, parent ? parent.width - 24 : 360)
        modal: true
        visible: root.confirmAudio
        // The title sits in the content: the style's title bar loops on the
        // dialog's implicit height while the text below rewraps.
        onClosed: root.confirmAudio = false
        onAccepted: root.controls.connectAudio()

        Column {
            width: audioNotice.availableWidth
            spacing: 12
            Text {
                id: noticeTitle
                objectName: "noticeTitle"
                Accessible.role: Accessible.Heading
                width: parent.width
                elide: Text.ElideRight
                text: "Connect system audio?"
                font.bold: true
                font.pixelSize: LiveStyle.body
                color: LiveStyle.ink
            }
            Text {
                // The notice's width is set, not taken from its content, so the
                // text can follow it without a loop.
                width: parent.width
                wrapMode: Text.WordWrap
                font.pixelSize: LiveStyle.body
                color: LiveStyle.ink
                text: "Zorvane reads the sound of your default output through PulseAudio or PipeWire. Linux asks no permission for this; your desktop may show that an application is recording. Zorvane reads audio samples only to animate these lights. It does not use your microphone, save recordings, or receive video frames. You can disconnect at any time."
            }
        }

        footer: DialogButtonBox {
            alignment: Qt.AlignRight
            PushButton {
                objectName: "noticeCancel"
                text: "Not now"
                DialogButtonBox.buttonRole: DialogButtonBox.RejectRole
            }
            PushButton {
                objectName: "noticeConnect"
                text: "Connect"
                DialogButtonBox.buttonRole: DialogButtonBox.AcceptRole
            }
        }
    }

    // One option of a two-way segmented choice.
    component Segment: Rectangle {
        id: segment
        property alias text: label.text
        property bool selected
        signal clicked()
        implicitWidth: Math.max(label.implicitWidth + 20, 72)
        implicitHeight: label.implicitHeight + 8
        radius: 5
        color: selected ? "white" : Qt.rgba(0, 0, 0, 0.06)
        border.color: Qt.rgba(0, 0, 0, selected ? 0.18 : 0.08)
        Text {
            id: label
            anchors.centerIn: parent
            font.pixelSize: LiveStyle.body
            font.weight: segment.selected ? Font.DemiBold : Font.Normal
            color: LiveStyle.ink
        }
        PressArea {
            anchors.fill: parent
            onActivated: segment.clicked()
        }
        Accessible.role: Accessible.RadioButton
        Accessible.name: label.text
        Accessible.checked: selected
    }
}
