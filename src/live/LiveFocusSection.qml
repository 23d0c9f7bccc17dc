import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Zorvane.Live

// The focus timer: the one countdown the dock also shows, its length and its
// buttons.
ColumnLayout {
    id: section
    required property LiveControlsModel controls
    spacing: 12
    LiveSectionHeader { title: "FOCUS SESSION"; symbol: "timer" }
    Text {
        objectName: "focusTime"
        text: controls.focusTime
        font.pixelSize: 34
        font.weight: Font.Light
        color: LiveStyle.ink
    }
    RowLayout {
        spacing: 8
        Text {
            text: "Duration"
            font.pixelSize: LiveStyle.body
            color: LiveStyle.ink
        }
        ComboBox {
            id: duration
            objectName: "durationPicker"
            Layout.fillWidth: true
            font.pixelSize: LiveStyle.body
            enabled: controls.focusLengthEditable
            model: controls.focusLengths
            // A stored length that is none of the options leaves none selected.
            currentIndex: controls.minutesIndex
            displayText: currentIndex < 0 ? "" : controls.focusLengthTitle(controls.focusLengths[currentIndex])
            delegate: ItemDelegate {
                required property int modelData
                required property int index
                width: duration.width
                text: section.controls.focusLengthTitle(modelData)
                font: duration.font
                highlighted: duration.highlightedIndex === index
            }
            onActivated: index => controls.setMinutes(controls.focusLengths[index])
            background: Rectangle {
                implicitWidth: 130
                implicitHeight: 26
                radius: 6
                color: "white"
                opacity: duration.enabled ? 1 : 0.5
                border.color: Qt.rgba(0, 0, 0, 0.15)
            }
            Accessible.name: "Duration"
        }
    }
    RowLayout {
        spacing: 8
        LiveButton {
            objectName: "focusButton"
            Layout.alignment: Qt.AlignVCenter
            prominent: true
            text: controls.focusButtonTitle
            onClicked: controls.focusPrimary()
        }
        LiveButton {
            objectName: "resetButton"
            Layout.alignment: Qt.AlignVCenter
            visible: controls.focusShowsReset
            text: "Reset"
            onClicked: controls.resetFocus()
        }
    }
    LiveCaption {
        objectName: "sectionCaption"
        text: controls.focusCaption
    }
}
