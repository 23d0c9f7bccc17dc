import QtQuick
import Zorvane.Dock
import Zorvane.Resources

// The selected page's widgets on the grid, a placeholder for an empty page,
// and in edit mode the free cells of the first two rows as drop targets.
Item {
    id: grid
    required property UtilityDockViewModel dock
    property bool shown: false

    width: dock.contentWidth
    height: dock.gridHeight

    Column {
        objectName: "emptyPage"
        visible: tiles.count === 0
        width: grid.width
        height: 76
        spacing: 3
        topPadding: 8
        SymbolIcon {
            anchors.horizontalCenter: parent.horizontalCenter
            name: "square.grid.2x2"
            size: 20
            color: Qt.rgba(1, 1, 1, 0.45)
        }
        Text {
            anchors.horizontalCenter: parent.horizontalCenter
            text: "Empty tab"
            font.pixelSize: 13
            font.bold: true
            color: Qt.rgba(1, 1, 1, 0.8)
        }
        Text {
            anchors.horizontalCenter: parent.horizontalCenter
            text: "Add widgets in Durev Dock Studio."
            font.pixelSize: 11
            color: Qt.rgba(1, 1, 1, 0.5)
        }
    }

    Repeater {
        id: tiles
        model: grid.dock.tileModel
        delegate: DockWidgetTile {
            dock: grid.dock
            shown: grid.shown
        }
    }

    Repeater {
        model: grid.dock.emptyCells
        delegate: DockGridEmptyDropCell {
            required property var modelData
            x: modelData.x
            y: modelData.y
            width: modelData.width
            height: modelData.height
            column: modelData.column
            row: modelData.row
            onDrop: (strings) => grid.dock.dropInCell(strings, column, row)
        }
    }
}
