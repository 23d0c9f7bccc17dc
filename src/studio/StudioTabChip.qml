import QtQuick
import Zorvane.Dock
import Zorvane.Resources
import Zorvane.Studio

// One tab of the dock as a chip: pressing selects it, dragging carries the
// tab, and a drop of a tab reorders while a drop of a widget places it there.
Rectangle {
    id: chip
    required property var modelData
    required property DockStudioModel studio
    property color ink: Qt.rgba(0.13, 0.16, 0.18, 1)
    readonly property bool selected: modelData.selected
    readonly property color foreground: selected ? "white" : Qt.rgba(ink.r, ink.g, ink.b, 0.6)

    objectName: "tabChip"
    width: 62
    height: 45
    radius: 11
    color: selected ? ink : Qt.rgba(0, 0, 0, 0.06)

    Column {
        anchors.centerIn: parent
        spacing: 3
        SymbolIcon {
            anchors.horizontalCenter: parent.horizontalCenter
            name: chip.modelData.icon
            size: 14
            color: chip.foreground
        }
        PlainText {
            anchors.horizontalCenter: parent.horizontalCenter
            width: Math.min(implicitWidth, chip.width - 6)
            text: chip.modelData.title
            font.pixelSize: 9
            font.weight: Font.Medium
            color: chip.foreground
            elide: Text.ElideRight
            maximumLineCount: 1
        }
    }

    TapHandler {
        onTapped: chip.studio.selectPage(chip.modelData.id)
    }
    // The keyboard's and assistive technology's way to the same press.
    PressArea {
        anchors.fill: parent
        acceptedButtons: Qt.NoButton
        onActivated: chip.studio.selectPage(chip.modelData.id)
    }
    HoverHandler {
        onHoveredChanged: if (hovered) dragSource.takePicture()
    }
    DragHandler {
        target: null
        onActiveChanged: if (active) dragSource.start(chip, centroid.pressPosition)
    }
    DockDragSource {
        id: dragSource
        picture: chip
        payload: chip.studio.pagePayload(chip.modelData.id)
        actions: Qt.MoveAction
    }
    DockDropArea {
        anchors.fill: parent
        take: (strings) => chip.studio.dropOnChip(strings, chip.modelData.id)
    }

    Accessible.role: Accessible.Button
    Accessible.name: chip.modelData.title
    Accessible.selected: chip.selected
}
