import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Zorvane.Artwork
import Zorvane.Resources

// "Durev fit": tunes how designs fit one display's notch. Every change goes
// straight into the sizing store; the view keeps nothing but whether the
// advanced group is open.
Rectangle {
    id: view

    required property DurevSizingStore store
    // Empty lets the user choose among the displays.
    property string requestedDisplayID
    // null draws the notch alone over the gradient; else an object with
    // baseThemeID (0: none), layerThemeIDs and appearances (JSON by design id).
    property var content: null
    // The content's preview wallpaper: a QImage, or null for the gradient. It
    // stands apart because a JavaScript object cannot carry a QImage.
    property var wallpaper: null

    readonly property color accent: Qt.rgba(0.89, 0.35, 0.16, 1)
    readonly property color cream: Qt.rgba(0.95, 0.94, 0.91, 1)
    readonly property color ink: Qt.rgba(0.15, 0.17, 0.17, 1)
    readonly property color secondary: Qt.rgba(0.15, 0.17, 0.17, 0.6)
    readonly property color green: Qt.rgba(0.16, 0.60, 0.30, 1)

    property alias editor: fit

    color: cream

    DurevFitEditor {
        id: fit
        store: view.store
        requestedDisplayID: view.requestedDisplayID
    }

    Component.onCompleted: fit.appear()

    component SectionLabel: Label {
        font.pixelSize: 9
        font.bold: true
        font.letterSpacing: 1.1
        color: view.secondary
    }

    component SliderRow: ColumnLayout {
        id: row
        required property string key
        required property string label
        readonly property var spec: fit.sliderRows.find(r => r.key === key)
        Layout.fillWidth: true
        spacing: 7

        RowLayout {
            Layout.fillWidth: true
            Label {
                text: row.label
                font.pixelSize: 11
                font.weight: Font.Medium
                color: view.ink
            }
            Item { Layout.fillWidth: true }
            Label {
                objectName: "value." + row.key
                text: fit.valueTexts[row.key]
                font.family: "monospace"
                font.pixelSize: 10
                font.weight: Font.DemiBold
                color: view.secondary
            }
        }
        Slider {
            id: slider
            objectName: "slider." + row.key
            Layout.fillWidth: true
            from: row.spec.minimum
            to: row.spec.maximum
            stepSize: 0
            live: true
            value: fit.values[row.key]
            onMoved: fit.moveSlider(row.key, value)
            onPressedChanged: if (!pressed) fit.endSliderDrag()
            background: Rectangle {
                x: slider.leftPadding
                y: slider.topPadding + slider.availableHeight / 2 - height / 2
                width: slider.availableWidth
                height: 4
                radius: 2
                color: Qt.rgba(0.15, 0.17, 0.17, 0.15)
                Rectangle {
                    width: slider.visualPosition * parent.width
                    height: parent.height
                    radius: 2
                    color: view.accent
                }
            }
            handle: Rectangle {
                x: slider.leftPadding + slider.visualPosition * (slider.availableWidth - width)
                y: slider.topPadding + slider.availableHeight / 2 - height / 2
                width: 16
                height: 16
                radius: 8
                color: "white"
                border.color: Qt.rgba(0.15, 0.17, 0.17, 0.25)
            }
        }
    }

    ScrollView {
        id: scroller
        anchors.fill: parent
        contentWidth: availableWidth
        contentHeight: sections.implicitHeight + 40
        ScrollBar.vertical.policy: ScrollBar.AlwaysOn

        ColumnLayout {
            id: sections
            x: 20
            y: 20
            width: scroller.availableWidth - 40
            spacing: 18

            // Header. Plain anchors: a wrapping caption inside nested layouts
            // reports the height of its narrowest pass.
            Item {
                Layout.fillWidth: true
                implicitHeight: Math.max(tile.height, titles.implicitHeight)
                Rectangle {
                    id: tile
                    anchors.verticalCenter: parent.verticalCenter
                    width: 38
                    height: 38
                    radius: 12
                    color: Qt.rgba(view.accent.r, view.accent.g, view.accent.b, 0.12)
                    SymbolIcon {
                        anchors.centerIn: parent
                        name: "display"
                        size: 18
                        font.weight: Font.DemiBold
                        color: view.accent
                    }
                }
                Column {
                    id: titles
                    anchors.left: tile.right
                    anchors.leftMargin: 12
                    anchors.right: parent.right
                    // The spacer after the titles.
                    anchors.rightMargin: 8
                    anchors.verticalCenter: parent.verticalCenter
                    spacing: 2
                    Label {
                        text: "Durev fit"
                        font.family: "serif"
                        font.pixelSize: 20
                        font.weight: Font.DemiBold
                        color: view.ink
                    }
                    Label {
                        objectName: "caption"
                        width: parent.width
                        text: fit.caption
                        wrapMode: Text.WordWrap
                        font.pixelSize: 11
                        color: view.secondary
                    }
                }
            }

            // Display picker
            RowLayout {
                visible: fit.showsDisplayPicker
                Layout.fillWidth: true
                spacing: 10
                Label {
                    text: "Display"
                    font.pixelSize: 12
                    color: view.ink
                }
                ComboBox {
                    objectName: "displayPicker"
                    Layout.fillWidth: true
                    model: fit.displayRows
                    textRole: "text"
                    valueRole: "id"
                    currentIndex: fit.displayRows.findIndex(r => r.id === fit.displayID)
                    onActivated: index => fit.selectDisplay(fit.displayRows[index].id)
                }
            }

            // Preview
            ColumnLayout {
                Layout.fillWidth: true
                spacing: 10

                Item {
                    id: picture
                    objectName: "preview"
                    Layout.fillWidth: true
                    Layout.preferredHeight: 170
                    readonly property real scaleFactor: fit.previewScale(width, fit.durevWidth)
                    readonly property bool hidesNotch: view.content !== null
                        && DesignPreviewRules.hidesHardwareNotch(view.content.appearances || {})
                    readonly property string accessibleLabel: fit.previewLabel(
                        view.content && view.content.baseThemeID ? DesignPreviewRules.themeName(view.content.baseThemeID) : "",
                        fit.durevWidth, fit.durevHeight)
                    Accessible.role: Accessible.Graphic
                    Accessible.name: accessibleLabel

                    PreviewBackdrop {
                        anchors.fill: parent
                        Accessible.ignored: true
                        wallpaper: view.content ? view.wallpaper : null
                        highlight: false
                        stripHeight: picture.scaleFactor * fit.durevHeight
                        cornerRadius: 16
                    }
                    CompositionArtworkItem {
                        objectName: "previewArtwork"
                        anchors.fill: parent
                        Accessible.ignored: true
                        viewScale: picture.scaleFactor
                        cornerRadius: 16
                        baseThemeID: view.content ? view.content.baseThemeID || 0 : 0
                        layerThemeIDs: view.content ? view.content.layerThemeIDs || [] : []
                        appearances: view.content ? view.content.appearances || {} : {}
                        durevWidth: fit.durevWidth
                        durevHeight: fit.durevHeight
                        showHardware: !picture.hidesNotch
                        animate: true
                        reduceTransparency: false
                        displayID: fit.displayID
                        maskStaticTop: false
                        forceLampCordVisible: false
                        lampInteractionID: ""
                        contentScaleX: fit.contentScaleX
                        contentScaleY: fit.contentScaleY
                        contentOffset: fit.contentOffset
                        automaticChargingRim: false
                    }
                }

                RowLayout {
                    Layout.fillWidth: true
                    spacing: 5
                    SymbolIcon {
                        name: fit.hasHardwareCutout ? "checkmark.seal.fill" : "rectangle.dashed"
                        size: 11
                        color: fit.hasHardwareCutout ? view.green : view.accent
                    }
                    Label {
                        objectName: "previewCaption"
                        text: fit.hasHardwareCutout ? "Detected hardware" : "Virtual notch"
                        font.pixelSize: 11
                        font.weight: Font.DemiBold
                        color: fit.hasHardwareCutout ? view.green : view.accent
                    }
                    Item { Layout.fillWidth: true }
                    Label {
                        objectName: "sizeText"
                        visible: text !== ""
                        text: fit.sizeText
                        font.pixelSize: 11
                        font.weight: Font.DemiBold
                        color: view.secondary
                    }
                }
            }

            // Fit presets
            ColumnLayout {
                Layout.fillWidth: true
                spacing: 9
                SectionLabel { text: "FIT PRESET" }
                RowLayout {
                    Layout.fillWidth: true
                    spacing: 7
                    Repeater {
                        model: fit.presets
                        delegate: AbstractButton {
                            id: presetButton
                            required property var modelData
                            readonly property bool current: fit.preset === modelData.key
                            objectName: "preset." + modelData.key
                            Layout.fillWidth: true
                            Layout.preferredWidth: 1
                            topPadding: 8
                            bottomPadding: 8
                            text: modelData.title
                            onClicked: fit.applyPreset(modelData.key)
                            contentItem: Label {
                                text: presetButton.text
                                horizontalAlignment: Text.AlignHCenter
                                font.pixelSize: 11
                                font.weight: Font.DemiBold
                                color: presetButton.current ? "white" : view.ink
                            }
                            background: Rectangle {
                                radius: 9
                                color: presetButton.current ? view.accent : Qt.rgba(1, 1, 1, 0.7)
                            }
                        }
                    }
                }
                Label {
                    objectName: "presetDescription"
                    Layout.fillWidth: true
                    text: fit.presetDescription
                    wrapMode: Text.WordWrap
                    font.pixelSize: 10
                    color: view.secondary
                }
            }

            // Geometry: the measured cutout, or the virtual notch's size
            Rectangle {
                visible: fit.hasHardwareCutout
                Layout.fillWidth: true
                implicitHeight: physical.implicitHeight + 26
                radius: 13
                color: Qt.rgba(1, 1, 1, 0.55)
                ColumnLayout {
                    id: physical
                    x: 13
                    y: 13
                    width: parent.width - 26
                    spacing: 7
                    SectionLabel { text: "PHYSICAL GEOMETRY" }
                    RowLayout {
                        Layout.fillWidth: true
                        Label {
                            text: "Measured by Linux"
                            font.pixelSize: 12
                            font.weight: Font.Medium
                            color: view.ink
                        }
                        Item { Layout.fillWidth: true }
                        Label {
                            objectName: "cutoutText"
                            text: fit.cutoutText
                            font.pixelSize: 12
                            font.weight: Font.Medium
                            color: view.ink
                        }
                    }
                    Label {
                        Layout.fillWidth: true
                        text: "Width and height are locked to the real cutout. Fine tuning below changes only the content inside its clipping boundary."
                        wrapMode: Text.WordWrap
                        font.pixelSize: 10
                        color: view.secondary
                    }
                }
            }
            ColumnLayout {
                visible: !fit.hasHardwareCutout
                Layout.fillWidth: true
                spacing: 12
                SectionLabel { text: "VIRTUAL GEOMETRY" }
                SliderRow { key: "width"; label: "Width" }
                SliderRow { key: "height"; label: "Height" }
            }

            // Content fit
            ColumnLayout {
                Layout.fillWidth: true
                spacing: 12
                SectionLabel { text: "CONTENT FIT" }
                SliderRow { key: "artworkSize"; label: "Artwork size" }
                SliderRow { key: "sideInset"; label: "Side breathing room" }
                SliderRow { key: "topInset"; label: "Top inset" }
                SliderRow { key: "bottomInset"; label: "Bottom inset" }

                AbstractButton {
                    id: disclosure
                    objectName: "advancedAlignment"
                    checkable: true
                    checked: false
                    Layout.fillWidth: true
                    contentItem: RowLayout {
                        spacing: 4
                        SymbolIcon {
                            name: disclosure.checked ? "chevron.down" : "chevron.right"
                            size: 11
                            color: view.accent
                        }
                        Label {
                            text: "Advanced alignment"
                            font.pixelSize: 11
                            font.weight: Font.DemiBold
                            color: view.accent
                        }
                        Item { Layout.fillWidth: true }
                    }
                }
                ColumnLayout {
                    visible: disclosure.checked
                    Layout.fillWidth: true
                    Layout.topMargin: 10
                    spacing: 12
                    SliderRow { key: "horizontal"; label: "Horizontal" }
                    SliderRow { key: "vertical"; label: "Vertical" }
                }
            }

            // Footer
            RowLayout {
                Layout.fillWidth: true
                spacing: 10
                SymbolIcon {
                    name: "lock.shield"
                    size: 12
                    color: view.secondary
                }
                Label {
                    Layout.fillWidth: true
                    text: "Every display keeps its own profile. Reconnecting it restores the same fit."
                    wrapMode: Text.WordWrap
                    font.pixelSize: 10
                    color: view.secondary
                }
                AbstractButton {
                    objectName: "reset"
                    text: "Reset this display"
                    onClicked: fit.reset()
                    contentItem: Label {
                        text: parent.text
                        font.pixelSize: 11
                        font.weight: Font.DemiBold
                        color: view.accent
                    }
                }
            }
        }
    }
}
