import QtQuick
import QtQuick.Controls.Basic
import Zorvane.Dock
import Zorvane.Resources
import Zorvane.Studio

// The library card: every kind a user can place, in its groups, as tiles
// that add on a click and place where they are dropped when dragged.
StudioSectionCard {
    id: library
    required property DockStudioModel studio
    property color accent: Qt.rgba(0.94, 0.39, 0.20, 1)
    property color ink: Qt.rgba(0.13, 0.16, 0.18, 1)
    property color paper: Qt.rgba(0.95, 0.94, 0.91, 1)
    // The tiles scroll inside the card's own height (the wide layout);
    // otherwise the card grows with them.
    property bool fillsHeight: false
    property bool onScreen: true
    readonly property color secondary: Qt.rgba(ink.r, ink.g, ink.b, 0.6)
    // The tiles' shades worked out over the card and the page, so that a
    // tile is opaque: its picture under a dragging pointer is as readable
    // over the dark preview as it is here.
    readonly property color cardShade: Qt.tint(paper, color)
    readonly property color tileShade: Qt.tint(cardShade, Qt.rgba(0, 0, 0, 0.045))
    readonly property color tileHoverShade: Qt.tint(cardShade, Qt.rgba(0, 0, 0, 0.075))

    objectName: "widgetLibrary"
    implicitHeight: header.height + 12 + (fillsHeight ? 0 : tiles.contentHeight) + 32

    Column {
        id: header
        width: library.contentWidth
        spacing: 4
        Text {
            text: "WIDGET LIBRARY"
            font.pixelSize: 10
            font.bold: true
            font.letterSpacing: 1.5
            color: library.accent
        }
        Text {
            objectName: "libraryTitle"
            width: parent.width
            text: "Add to " + library.studio.selectedPageTitle
            font.pixelSize: 17
            font.weight: Font.DemiBold
            font.family: "serif"
            color: library.ink
            elide: Text.ElideRight
            maximumLineCount: 1
        }
        Text {
            width: parent.width
            text: "Choose or drag a widget into the preview."
            font.pixelSize: 10
            color: library.secondary
            wrapMode: Text.WordWrap
        }
    }

    Flickable {
        id: tiles
        width: library.contentWidth
        height: library.fillsHeight ? Math.max(0, library.height - 32 - header.height - 12) : contentHeight
        contentWidth: width
        contentHeight: groups.height
        boundsBehavior: Flickable.StopAtBounds
        interactive: library.fillsHeight
        clip: library.fillsHeight
        ScrollBar.vertical: ScrollBar {
            policy: library.fillsHeight ? ScrollBar.AlwaysOn : ScrollBar.AlwaysOff
        }

        Column {
            id: groups
            // Room on the trailing edge for the indicator.
            width: tiles.width - 4 - (library.fillsHeight ? 6 : 0)
            spacing: 17
            Repeater {
                model: library.studio.widgetGroups
                delegate: Column {
                    id: group
                    required property var modelData
                    readonly property int columns: library.studio.libraryColumns(width)
                    readonly property real tileWidth: (width - 9 * (columns - 1)) / columns
                    width: groups.width
                    spacing: 8
                    Text {
                        text: group.modelData.title.toUpperCase()
                        font.pixelSize: 9
                        font.bold: true
                        font.letterSpacing: 1.1
                        color: library.secondary
                    }
                    Grid {
                        columns: group.columns
                        columnSpacing: 9
                        rowSpacing: 9
                        Repeater {
                            model: group.modelData.kinds
                            delegate: Rectangle {
                                id: tile
                                required property var modelData
                                objectName: "libraryTile_" + modelData.kind
                                width: group.tileWidth
                                height: tileContent.implicitHeight + 14
                                radius: 12
                                color: tileHover.hovered ? library.tileHoverShade : library.tileShade
                                readonly property string help: "Add " + modelData.title + " to " + library.studio.selectedPageTitle

                                Column {
                                    id: tileContent
                                    x: 7
                                    y: 7
                                    width: tile.width - 14
                                    spacing: 6
                                    LibraryPreview {
                                        width: parent.width
                                        kind: tile.modelData.kind
                                        title: tile.modelData.title
                                        icon: tile.modelData.icon
                                        onScreen: library.onScreen
                                        playbackBars: library.studio.playbackSampleBars
                                    }
                                    Row {
                                        width: parent.width
                                        spacing: 5
                                        Text {
                                            width: parent.width - plus.width - 5
                                            anchors.verticalCenter: parent.verticalCenter
                                            text: tile.modelData.title
                                            font.pixelSize: 11
                                            font.weight: Font.DemiBold
                                            color: library.ink
                                            elide: Text.ElideRight
                                            maximumLineCount: 1
                                        }
                                        SymbolIcon {
                                            id: plus
                                            anchors.verticalCenter: parent.verticalCenter
                                            name: "plus.circle.fill"
                                            size: 14
                                            color: library.accent
                                        }
                                    }
                                }
                                HoverHandler {
                                    id: tileHover
                                    onHoveredChanged: if (hovered) dragSource.takePicture()
                                }
                                TapHandler {
                                    onTapped: library.studio.addFromLibrary(tile.modelData.kind)
                                }
                                PressArea {
                                    anchors.fill: parent
                                    acceptedButtons: Qt.NoButton
                                    onActivated: library.studio.addFromLibrary(tile.modelData.kind)
                                }
                                DragHandler {
                                    target: null
                                    onActiveChanged: if (active) dragSource.start(tile, centroid.pressPosition)
                                }
                                DockDragSource {
                                    id: dragSource
                                    picture: tile
                                    payload: library.studio.widgetPayload(tile.modelData.kind)
                                    actions: Qt.CopyAction
                                }
                                ToolTip.visible: tileHover.hovered
                                ToolTip.delay: 800
                                ToolTip.text: tile.help
                                Accessible.role: Accessible.Button
                                Accessible.name: tile.modelData.title
                                Accessible.description: tile.help
                            }
                        }
                    }
                }
            }
        }
    }
}
