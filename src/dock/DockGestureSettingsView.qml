import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Zorvane.Resources
import Zorvane.Dock

// The gesture switch and the action of each gesture. Every choice is stored
// at once; the open docks read the same settings and follow.
Control {
    id: view

    readonly property color ink: palette.windowText
    readonly property color secondary: Qt.rgba(ink.r, ink.g, ink.b, 0.6)

    padding: 26

    DockGestureSettings { id: settings }

    contentItem: ColumnLayout {
        spacing: 20

        CheckToggle {
            id: enabledToggle
            objectName: "gesturesEnabled"
            text: "Enable dock gestures"
            font.pixelSize: 14
            font.weight: Font.DemiBold
            ink: view.ink
            checked: settings.enabled
            onToggled: {
                settings.enabled = checked
                // The store leads: a toggle replaces the binding, so bring it back.
                checked = Qt.binding(() => settings.enabled)
            }
        }

        Text {
            objectName: "explanation"
            Layout.fillWidth: true
            text: "Swipe or double-click in the open dock’s title area. The closed notch never captures trackpad swipes, and widgets keep their own scrolling and drag controls."
            font.pixelSize: 12
            color: view.secondary
            wrapMode: Text.WordWrap
        }

        Rectangle {
            Layout.fillWidth: true
            implicitHeight: 1
            color: Qt.rgba(view.ink.r, view.ink.g, view.ink.b, 0.1)
        }

        ColumnLayout {
            objectName: "actionRows"
            Layout.fillWidth: true
            spacing: 14
            enabled: settings.enabled

            Repeater {
                model: settings.rows
                RowLayout {
                    id: row
                    required property var modelData
                    objectName: "row:" + modelData.key
                    Layout.fillWidth: true

                    Text {
                        text: row.modelData.title
                        font.pixelSize: 13
                        font.weight: Font.Medium
                        color: row.enabled ? view.ink : view.secondary
                    }
                    Item { Layout.fillWidth: true }
                    ComboBox {
                        objectName: "picker"
                        Layout.preferredWidth: 170
                        Accessible.name: row.modelData.title
                        model: settings.actions
                        textRole: "label"
                        valueRole: "value"
                        currentIndex: settings.indexOfAction(settings.selectedActions[row.modelData.key])
                        onActivated: index => settings.setAction(row.modelData.key, valueAt(index))
                    }
                }
            }
        }
    }
}
