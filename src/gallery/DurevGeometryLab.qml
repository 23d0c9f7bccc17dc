import QtQuick
import Zorvane.Resources
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Zorvane.Gallery

// The debug sheet that sizes the virtual notch, 530 points wide, shown by the
// gallery window while its "geometrySheet" flag is true. Its controls write
// the app model's draft, which saves at once.
Rectangle {
    id: lab

    // AppModel: the selected display and the draft.
    property var appModel: null
    // The gallery view: its Boolean "geometrySheet" presents this sheet and
    // its "durevGuide" draws the notch's dashed outline on the previews.
    property var gallery: null

    readonly property color ink: Qt.rgba(0.15, 0.17, 0.17, 1)
    readonly property color secondary: Qt.rgba(0.15, 0.17, 0.17, 0.6)
    readonly property color orange: Qt.rgba(0.91, 0.36, 0.17, 1)

    implicitWidth: 530
    implicitHeight: column.implicitHeight + 56
    width: 530
    color: Qt.rgba(0.95, 0.94, 0.91, 1)

    function done() {
        if (gallery)
            gallery.geometrySheet = false
    }

    DurevGeometryLabModel {
        id: labModel
        appModel: lab.appModel
    }

    Shortcut {
        sequences: ["Return", "Enter"]
        enabled: lab.visible
        onActivated: lab.done()
    }

    component Caption: Text {
        Layout.fillWidth: true
        color: lab.secondary
        font.pixelSize: 10
        wrapMode: Text.WordWrap
    }
    component SizeRow: RowLayout {
        id: row
        property string label
        property real from
        property real to
        property real value
        property string valueText
        signal moved(real value)
        Layout.fillWidth: true
        Text {
            text: row.label
            color: lab.ink
            font.pixelSize: 13
        }
        Slider {
            objectName: row.objectName + "Slider"
            Layout.fillWidth: true
            from: row.from
            to: row.to
            stepSize: 1
            snapMode: Slider.SnapAlways
            value: row.value
            onMoved: row.moved(value)
        }
        Text {
            objectName: row.objectName + "Value"
            Layout.preferredWidth: 55
            text: row.valueText
            color: lab.ink
            font.pixelSize: 13
            font.family: "monospace"
        }
    }

    ColumnLayout {
        id: column
        x: 28
        y: 28
        width: lab.width - 56
        spacing: 16

        Text {
            text: "Durev geometry lab"
            color: lab.ink
            font.pixelSize: 17
            font.weight: Font.DemiBold
        }
        Text {
            Layout.fillWidth: true
            text: "Dimensions are logical points, not physical millimeters. The same computer can report different dimensions at different display scaling settings."
            color: lab.secondary
            font.pixelSize: 12
            wrapMode: Text.WordWrap
        }

        Text {
            objectName: "hardwareText"
            Layout.fillWidth: true
            visible: labModel.hardware
            text: labModel.hardwareText
            color: lab.ink
            font.pixelSize: 13
            wrapMode: Text.WordWrap
        }

        ColumnLayout {
            objectName: "controls"
            Layout.fillWidth: true
            visible: !labModel.hardware
            spacing: 16

            RowLayout {
                Text {
                    text: "Reference preset"
                    color: lab.ink
                    font.pixelSize: 13
                }
                ComboBox {
                    id: presetPicker
                    objectName: "presetPicker"
                    Layout.fillWidth: true
                    model: labModel.choiceLabels
                    currentIndex: labModel.choiceIds.indexOf(labModel.selection)
                    onActivated: index => {
                        labModel.choosePreset(labModel.choiceIds[index])
                        // "Custom" writes nothing: the picker shows the size's own match again.
                        currentIndex = Qt.binding(() => labModel.choiceIds.indexOf(labModel.selection))
                    }
                }
            }
            SizeRow {
                objectName: "widthRow"
                label: "Width"
                from: 120
                to: 300
                value: labModel.width
                valueText: labModel.widthText
                onMoved: value => labModel.setWidth(value)
            }
            SizeRow {
                objectName: "heightRow"
                label: "Height"
                from: 20
                to: 50
                value: labModel.height
                valueText: labModel.heightText
                onMoved: value => labModel.setHeight(value)
            }
            Caption {
                text: "Turn on Virtual notch to show it on your desktop. Changes are saved automatically."
            }
        }

        CheckToggle {
            id: outline
            objectName: "outlineToggle"
            ink: lab.ink
            accent: lab.orange
            text: "Show hardware outline in gallery preview"
            font.pixelSize: 13
            checked: lab.gallery ? lab.gallery.durevGuide : false
            onToggled: {
                if (lab.gallery)
                    lab.gallery.durevGuide = checked
                checked = Qt.binding(() => lab.gallery ? lab.gallery.durevGuide : false)
            }
        }
        Caption {
            text: "Pro presets are third-party reported NSScreen measurements, not Apple specifications. Exact Air widths were not verified; use Custom for measured values. Corner curvature is illustrative."
        }
        Text {
            objectName: "measurementSource"
            text: labModel.measurementSourceLabel
            color: lab.orange
            font.pixelSize: 13
            font.underline: sourceArea.containsMouse
            PressArea {
                id: sourceArea
                anchors.fill: parent
                hoverEnabled: true
                cursorShape: Qt.PointingHandCursor
                onActivated: labModel.openMeasurementSource()
            }
            Accessible.role: Accessible.Link
            Accessible.name: text
        }
        RowLayout {
            Layout.fillWidth: true
            Item { Layout.fillWidth: true }
            PushButton {
                objectName: "done"
                text: "Done"
                highlighted: true
                onClicked: lab.done()
            }
        }
    }
}
