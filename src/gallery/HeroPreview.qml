import QtQuick
import Zorvane.Gallery
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Zorvane.Artwork
import Zorvane.Resources

// The selected display's whole composition over its preview background,
// with the design's name, the display card and, for the lamp, its switch
// and pull cord; under it the background row.
Column {
    id: hero
    required property var gallery
    // Whether the scrolled list shows the preview at all.
    property bool onScreen: true
    readonly property real previewHeight: stage.height
    spacing: 12

    Item {
        id: stage
        objectName: "heroPreview"
        width: hero.width
        height: hero.gallery.heroPreviewHeight

        CompositionPreview {
            id: composition
            objectName: "composition"
            anchors.fill: parent
            baseThemeID: hero.gallery.baseThemeID
            layerThemeIDs: hero.gallery.layerThemeIDs
            appearances: hero.gallery.compositionAppearances
            hardwareSize: hero.gallery.hardwareSize
            wallpaper: hero.gallery.wallpaper
            displayID: hero.gallery.selectedDisplay
            liveState: hero.gallery.lampInteractions
            showDurevGuide: hero.gallery.durevGuide
            onScreen: hero.onScreen
        }

        Item {
            id: lampOverlay
            objectName: "lampOverlay"
            visible: hero.gallery.showsLampOverlay
            anchors.top: parent.top
            anchors.horizontalCenter: parent.horizontalCenter
            width: hero.gallery.hardwareSize.width
            height: hero.gallery.hardwareSize.height + 5

            Rectangle {
                anchors.fill: parent
                color: Qt.rgba(1, 1, 1, 0.001)
                PressArea {
                    anchors.fill: parent
                    onActivated: hero.gallery.toggleLamp()
                }
                Accessible.role: Accessible.Button
                Accessible.name: "Toggle notch lamp"
            }

            Item {
                objectName: "lampCord"
                width: 26
                height: 32
                x: (lampOverlay.width - width) / 2 + hero.gallery.lampCordOffset.x
                y: hero.gallery.lampCordOffset.y
                enabled: hero.gallery.lampCordTakesPointer
                Rectangle { anchors.fill: parent; color: Qt.rgba(1, 1, 1, 0.001) }
                MouseArea {
                    id: cordArea
                    anchors.fill: parent
                    hoverEnabled: true
                    property real startY: 0
                    onPressed: mouse => startY = mouse.y
                    onPositionChanged: mouse => { if (pressed) hero.gallery.lampCord.dragChanged(mouse.y - startY) }
                    onReleased: mouse => hero.gallery.lampCord.dragEnded(mouse.y - startY)
                    onCanceled: hero.gallery.lampCord.dragEnded(0)
                }
                ToolTip.visible: cordArea.containsMouse
                ToolTip.delay: 800
                ToolTip.text: "Pull down to switch the notch lamp"
                Accessible.role: Accessible.Button
                Accessible.name: "Pull lamp cord"
            }
        }

        Rectangle {
            objectName: "heroLabel"
            anchors.left: parent.left
            anchors.bottom: parent.bottom
            anchors.margins: 12
            width: labelColumn.implicitWidth + 32
            height: labelColumn.implicitHeight + 32
            radius: 12
            color: Qt.rgba(0, 0, 0, 0.65)
            Column {
                id: labelColumn
                x: 16
                y: 16
                spacing: 5
                Text {
                    objectName: "liveCaption"
                    text: hero.gallery.liveCaption
                    font.pixelSize: 9
                    font.bold: true
                    font.letterSpacing: 2
                    color: "white"
                }
                Text {
                    text: hero.gallery.themeName
                    font.pixelSize: 22
                    font.weight: Font.Medium
                    font.family: GalleryStyle.serif
                    color: "white"
                }
            }
        }

        Rectangle {
            id: displayCard
            objectName: "displayCard"
            anchors.right: parent.right
            anchors.rightMargin: 10
            anchors.verticalCenter: parent.verticalCenter
            width: 170
            height: cardColumn.implicitHeight + 24
            radius: 12
            color: Qt.rgba(0, 0, 0, 0.65)

            ColumnLayout {
                id: cardColumn
                x: 12
                y: 12
                width: parent.width - 24
                spacing: 8

                Text {
                    text: "DISPLAY"
                    font.pixelSize: 9
                    font.bold: true
                    font.letterSpacing: 2
                    color: Qt.rgba(1, 1, 1, 0.6)
                }
                ComboBox {
                    objectName: "displayPicker"
                    Layout.fillWidth: true
                    implicitHeight: 24
                    font.pixelSize: 11
                    model: hero.gallery.displays
                    textRole: "name"
                    valueRole: "id"
                    currentIndex: hero.gallery.displays.findIndex(d => d.id === hero.gallery.selectedDisplay)
                    onActivated: index => hero.gallery.selectDisplay(hero.gallery.displays[index].id)
                    Accessible.name: "Display"
                }
                DarkSwitch {
                    objectName: "virtualDurevSwitch"
                    visible: hero.gallery.showsVirtualDurevSwitches
                    text: "Virtual notch"
                    checked: hero.gallery.virtualDurev
                    onToggled: hero.gallery.virtualDurev = checked
                    help: "Draws a notch at the top edge. It may cover center menu items; clicks pass through."
                }
                DarkSwitch {
                    objectName: "showShapeSwitch"
                    visible: hero.gallery.showsVirtualDurevSwitches && hero.gallery.virtualDurev
                    text: "Show notch shape"
                    checked: hero.gallery.showDurevShape
                    onToggled: hero.gallery.showDurevShape = checked
                    help: "Off shows designs on their own, hanging from the top of the screen."
                }
                Row {
                    id: statusRow
                    objectName: "compatibilityStatus"
                    spacing: 5
                    readonly property string help: hero.gallery.compatible ? "" : hero.gallery.previewOnlyHelp
                    SymbolIcon {
                        name: hero.gallery.compatible ? "checkmark.circle.fill" : "info.circle"
                        size: 10
                        color: hero.gallery.compatible ? GalleryStyle.green : Qt.rgba(1, 1, 1, 0.7)
                        anchors.verticalCenter: parent.verticalCenter
                    }
                    Text {
                        objectName: "compatibilityText"
                        text: hero.gallery.compatible ? "Ready for this display" : "Preview only"
                        font.pixelSize: 10
                        font.weight: Font.Medium
                        color: "white"
                        MouseArea {
                            id: statusArea
                            anchors.fill: parent
                            hoverEnabled: true
                        }
                        ToolTip.visible: statusArea.containsMouse && statusRow.help !== ""
                        ToolTip.delay: 600
                        ToolTip.text: statusRow.help
                    }
                }
                Rectangle {
                    objectName: "displayFitButton"
                    Layout.fillWidth: true
                    implicitHeight: fitLabel.implicitHeight + 10
                    radius: 7
                    color: Qt.rgba(1, 1, 1, 0.16)
                    Row {
                        id: fitLabel
                        anchors.centerIn: parent
                        spacing: 5
                        SymbolIcon { name: "display"; size: 11; color: "white"; anchors.verticalCenter: parent.verticalCenter }
                        Text {
                            text: "Display fit…"
                            font.pixelSize: 11
                            font.weight: Font.DemiBold
                            color: "white"
                        }
                    }
                    PressArea {
                        id: fitArea
                        anchors.fill: parent
                        hoverEnabled: true
                        onActivated: hero.gallery.displayFitSheet = true
                    }
                    ToolTip.visible: fitArea.containsMouse
                    ToolTip.delay: 800
                    ToolTip.text: "Fine-tune the notch and artwork for this display"
                    Accessible.role: Accessible.Button
                    Accessible.name: "Display fit…"
                }
            }
        }
    }

    RowLayout {
        width: hero.width
        SymbolIcon { name: "photo"; size: 10; color: GalleryStyle.secondary }
        PlainText {
            objectName: "wallpaperStatus"
            text: hero.gallery.wallpaperStatus
            font.pixelSize: 10
            color: GalleryStyle.secondary
        }
        LinkButton {
            text: "Choose preview image…"
            onClicked: hero.gallery.choosePreviewImage()
        }
        LinkButton {
            objectName: "useDesktopWallpaper"
            visible: hero.gallery.showsUseDesktopWallpaper
            text: "Use desktop wallpaper"
            onClicked: hero.gallery.useDesktopWallpaper()
        }
        Item { Layout.fillWidth: true }
        Text {
            text: "Saved automatically"
            font.pixelSize: 10
            color: GalleryStyle.secondary
        }
    }

    component LinkButton: PushButton {
        flat: true
        font.pixelSize: 10
        padding: 2
        contentItem: Text {
            text: parent.text
            font: parent.font
            color: parent.down ? GalleryStyle.orange : GalleryStyle.ink
        }
        background: Rectangle {
            radius: 4
            color: Qt.rgba(0, 0, 0, 0.05)
        }
    }

    component DarkSwitch: CompactSwitch {
        property string help
        onColor: GalleryStyle.green
        offColor: Qt.rgba(1, 1, 1, 0.25)
        textColor: "white"
        labelRightPadding: 32
        Layout.fillWidth: true
        font.pixelSize: 11
        font.weight: Font.Medium
        spacing: 6
        ToolTip.visible: hovered
        ToolTip.delay: 800
        ToolTip.text: help
    }
}
