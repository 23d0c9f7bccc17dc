import QtQuick
import Zorvane.Gallery
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Zorvane.Resources
import Zorvane.Live

// "MAKE IT YOURS": edits the selected display's draft for the edited design.
// Every control writes one field and the draft is saved at once, on every
// step of a slider's drag.
Rectangle {
    id: inspector
    required property var gallery
    // Extra views placed by the window: the live style controls.
    property alias liveControls: liveSlot.data
    color: Qt.rgba(1, 1, 1, 0.36)
    implicitHeight: column.implicitHeight + 64

    ColumnLayout {
        id: column
        x: 22
        y: 42
        width: inspector.width - 44
        spacing: 14

        Text {
            text: "MAKE IT YOURS"
            font.pixelSize: 10
            font.bold: true
            font.letterSpacing: 2
            color: GalleryStyle.secondary
        }

        ColumnLayout {
            spacing: 6
            Layout.fillWidth: true
            Text {
                objectName: "inspectorTitle"
                Layout.fillWidth: true
                text: inspector.gallery.themeName
                font.pixelSize: 23
                font.weight: Font.Medium
                font.family: GalleryStyle.serif
                color: GalleryStyle.ink
                wrapMode: Text.WordWrap
            }
            Text {
                Layout.fillWidth: true
                text: inspector.gallery.themeDescription
                font.pixelSize: 12
                color: GalleryStyle.secondary
                wrapMode: Text.WordWrap
            }
        }

        PushButton {
            id: compositionButton
            objectName: "compositionButton"
            Layout.fillWidth: true
            text: inspector.gallery.compositionButtonText
            enabled: inspector.gallery.compositionButtonEnabled
            font.pixelSize: 12
            onClicked: inspector.gallery.toggleComposition()
            contentItem: Row {
                spacing: 6
                leftPadding: (compositionButton.availableWidth - implicitWidth) / 2
                SymbolIcon {
                    name: "power"
                    size: 12
                    color: compositionButton.enabled ? GalleryStyle.ink : GalleryStyle.tertiary
                }
                Text {
                    text: compositionButton.text
                    font: compositionButton.font
                    color: compositionButton.enabled ? GalleryStyle.ink : GalleryStyle.tertiary
                }
            }
            background: Rectangle {
                radius: 6
                color: compositionButton.down ? Qt.rgba(0, 0, 0, 0.1) : "white"
                border.color: Qt.rgba(0, 0, 0, 0.15)
            }
        }

        CompositionPanel {
            Layout.fillWidth: true
            gallery: inspector.gallery
        }

        PushButton {
            objectName: "debugGeometryButton"
            visible: inspector.gallery.debugMode
            text: inspector.gallery.debugGeometryText
            font.pixelSize: GalleryStyle.caption
            onClicked: inspector.gallery.geometrySheet = true
        }

        Rectangle { Layout.fillWidth: true; implicitHeight: 1; color: Qt.rgba(0, 0, 0, 0.1) }

        Item {
            id: liveSlot
            objectName: "liveControlsSlot"
            Layout.fillWidth: true
            visible: inspector.gallery.liveStyle && children.length > 0
            implicitHeight: childrenRect.height
        }

        ColumnLayout {
            objectName: "accentGroup"
            visible: inspector.gallery.showsAccent
            spacing: 8
            Text {
                text: "Accent color"
                font.pixelSize: GalleryStyle.caption
                font.weight: Font.DemiBold
                color: GalleryStyle.ink
            }
            Row {
                spacing: 12
                Repeater {
                    model: ["Cyan", "Violet", "Amber", "Green", "Pink"]
                    delegate: Item {
                        required property string modelData
                        required property int index
                        objectName: "accent-" + index
                        width: 23
                        height: 23
                        Rectangle {
                            anchors.fill: parent
                            radius: width / 2
                            color: inspector.gallery.accentColors[index]
                        }
                        Rectangle {
                            anchors.fill: parent
                            anchors.margins: -3
                            radius: width / 2
                            color: "transparent"
                            border.width: 2
                            border.color: Qt.rgba(0.15, 0.17, 0.17, inspector.gallery.accent === index ? 0.7 : 0)
                        }
                        PressArea {
                            anchors.fill: parent
                            onActivated: inspector.gallery.accent = index
                        }
                        Accessible.role: Accessible.Button
                        Accessible.name: modelData
                    }
                }
            }
        }

        ColumnLayout {
            spacing: 5
            Layout.fillWidth: true
            RowLayout {
                spacing: 6
                Text {
                    objectName: "sizeLabel"
                    text: inspector.gallery.sizeLabel
                    font.pixelSize: GalleryStyle.caption
                    color: GalleryStyle.ink
                }
                Item { Layout.fillWidth: true; Layout.minimumWidth: 2 }
                Rectangle {
                    objectName: "clipChip"
                    visible: inspector.gallery.showsClipChip
                    readonly property bool on: inspector.gallery.clipToEdges
                    implicitWidth: clipText.implicitWidth + 10
                    implicitHeight: clipText.implicitHeight + 6
                    radius: 4
                    color: on ? Qt.rgba(0.91, 0.36, 0.17, 0.18) : Qt.rgba(0.15, 0.17, 0.17, 0.08)
                    Text {
                        id: clipText
                        anchors.centerIn: parent
                        text: "Clip to edges"
                        font.pixelSize: GalleryStyle.caption
                        color: parent.on ? GalleryStyle.orange : GalleryStyle.secondary
                    }
                    PressArea {
                        id: clipArea
                        anchors.fill: parent
                        hoverEnabled: true
                        onActivated: inspector.gallery.toggleClipToEdges()
                    }
                    ToolTip.visible: clipArea.containsMouse
                    ToolTip.delay: 800
                    ToolTip.text: "Trim artwork at the notch’s left and right edges. Turn off to let Extension scale grow the full outline beyond the notch."
                    Accessible.role: Accessible.Button
                    Accessible.name: "Clip to edges"
                    Accessible.description: on ? "On" : "Off"
                }
            }
            RowLayout {
                Layout.fillWidth: true
                LiveSlider {
                    accent: GalleryStyle.orange
                    objectName: "scaleSlider"
                    Layout.fillWidth: true
                    from: 0.7
                    to: 1.4
                    value: inspector.gallery.scale
                    onMoved: inspector.gallery.scale = value
                    Accessible.name: inspector.gallery.sizeLabel
                }
                Text {
                    objectName: "scaleText"
                    text: inspector.gallery.scaleText
                    font.pixelSize: GalleryStyle.caption
                    color: GalleryStyle.secondary
                }
            }
        }

        SliderRow {
            objectName: "reachRow"
            visible: inspector.gallery.showsReach
            title: "Vertical reach"
            valueText: inspector.gallery.reachText
            from: 0.5
            to: 1.5
            value: inspector.gallery.reach
            onMoved: v => inspector.gallery.reach = v
        }

        ColumnLayout {
            objectName: "topSpacingGroup"
            visible: inspector.gallery.showsTopSpacing
            Layout.fillWidth: true
            spacing: 6
            RowLayout {
                Layout.fillWidth: true
                Text { text: "Top spacing"; font.pixelSize: GalleryStyle.caption; color: GalleryStyle.ink }
                Item { Layout.fillWidth: true }
                Text {
                    objectName: "topSpacingText"
                    text: inspector.gallery.topSpacingText
                    font.pixelSize: GalleryStyle.caption
                    color: GalleryStyle.secondary
                }
                Text {
                    objectName: "topSpacingReset"
                    text: "Reset"
                    font.pixelSize: GalleryStyle.caption
                    color: GalleryStyle.ink
                    PressArea { anchors.fill: parent; onActivated: inspector.gallery.resetTopSpacing() }
                    Accessible.role: Accessible.Button
                    Accessible.name: "Reset top spacing"
                }
            }
            LiveSlider {
                objectName: "topSpacingSlider"
                accent: GalleryStyle.orange
                Layout.fillWidth: true
                from: -40
                to: 60
                stepSize: 1
                snapMode: Slider.SnapAlways
                value: inspector.gallery.topSpacing
                onMoved: inspector.gallery.topSpacing = value
                Accessible.name: "Artwork top spacing"
            }
            Text {
                Layout.fillWidth: true
                text: "Moves artwork down; the notch stays fixed. Too much spacing can detach the shape."
                font.pixelSize: GalleryStyle.caption2
                color: GalleryStyle.secondary
                wrapMode: Text.WordWrap
            }
        }

        SliderRow {
            objectName: "intensityRow"
            visible: inspector.gallery.showsIntensity
            title: "Accent intensity"
            valueText: inspector.gallery.intensityText
            from: 0
            to: 1
            value: inspector.gallery.intensity
            onMoved: v => inspector.gallery.intensity = v
        }

        CompactSwitch {
            objectName: "animationSwitch"
            Layout.fillWidth: true
            text: "Animation"
            font.pixelSize: 12
            checked: inspector.gallery.motion
            enabled: inspector.gallery.animationSwitchEnabled
            onToggled: inspector.gallery.motion = checked
            onColor: GalleryStyle.orange
            textColor: enabled ? GalleryStyle.ink : GalleryStyle.tertiary
            trackOpacity: enabled ? 1 : 0.45
        }

        Text {
            objectName: "resetDesign"
            text: "Reset this design’s settings"
            font.pixelSize: GalleryStyle.caption
            color: GalleryStyle.ink
            PressArea { anchors.fill: parent; onActivated: inspector.gallery.resetDesign() }
            Accessible.role: Accessible.Button
            Accessible.name: text
        }

        Text {
            objectName: "pausedNotice"
            Layout.fillWidth: true
            visible: inspector.gallery.showsPausedNotice
            text: "Animation is paused by your accessibility or power settings."
            font.pixelSize: GalleryStyle.caption2
            color: GalleryStyle.secondary
            wrapMode: Text.WordWrap
        }

        Item { Layout.minimumHeight: 10 }
    }

    // A titled slider whose value text is the value in whole percent.
    component SliderRow: TitledSlider {
        spacing: 5
        fontSize: GalleryStyle.caption
        ink: GalleryStyle.ink
        secondary: GalleryStyle.secondary
        accent: GalleryStyle.orange
    }
}
