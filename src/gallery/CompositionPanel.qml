import QtQuick
import Zorvane.Gallery
import QtQuick.Layouts
import Zorvane.Resources

// The selected display's stack: the base silhouette and up to four live layers.
Rectangle {
    id: panel
    required property var gallery
    radius: 10
    color: Qt.rgba(1, 1, 1, 0.42)
    implicitHeight: stack.implicitHeight + 20

    ColumnLayout {
        id: stack
        x: 10
        y: 10
        width: panel.width - 20
        spacing: 9

        RowLayout {
            Text {
                text: "DUREV STACK"
                font.pixelSize: 9
                font.bold: true
                font.letterSpacing: 1.3
                color: GalleryStyle.secondary
            }
            Item { Layout.fillWidth: true }
            Text {
                objectName: "layerCount"
                text: panel.gallery.layerCountText
                font.pixelSize: GalleryStyle.caption2
                color: GalleryStyle.secondary
            }
        }

        StackRow {
            objectName: "baseRow"
            symbol: "square.fill"
            symbolColor: GalleryStyle.ink
            title: panel.gallery.baseName
            removable: panel.gallery.baseThemeID !== 0
            removeLabel: "Remove base silhouette"
            fill: Qt.rgba(0, 0, 0, 0.055)
            onRemove: panel.gallery.clearBase()
        }

        Repeater {
            model: panel.gallery.layers
            delegate: StackRow {
                required property var modelData
                objectName: "layerRow-" + modelData.id
                symbol: modelData.symbol
                symbolColor: GalleryStyle.orange
                title: modelData.name
                removable: true
                removeLabel: "Remove " + modelData.name + " layer"
                fill: Qt.rgba(0.91, 0.36, 0.17, 0.07)
                onRemove: panel.gallery.removeLayer(modelData.id)
            }
        }

        Text {
            Layout.fillWidth: true
            text: "Selecting a silhouette replaces the base. Selecting a live style adds it immediately; rings receive separate lanes."
            font.pixelSize: GalleryStyle.caption2
            color: GalleryStyle.secondary
            wrapMode: Text.WordWrap
        }
    }

    component StackRow: Rectangle {
        id: row
        property string symbol
        property color symbolColor
        property string title
        property bool removable
        property string removeLabel
        property color fill
        signal remove()
        Layout.fillWidth: true
        implicitHeight: content.implicitHeight + 14
        radius: 7
        color: fill
        RowLayout {
            id: content
            anchors.fill: parent
            anchors.leftMargin: 9
            anchors.rightMargin: 9
            spacing: 7
            SymbolIcon { name: row.symbol; size: GalleryStyle.caption2; color: row.symbolColor }
            Text {
                Layout.fillWidth: true
                text: row.title
                font.pixelSize: 12
                color: GalleryStyle.ink
                elide: Text.ElideRight
                maximumLineCount: 1
            }
            SymbolIcon {
                visible: row.removable
                name: "xmark.circle.fill"
                size: 12
                color: GalleryStyle.secondary
                PressArea {
                    anchors.fill: parent
                    anchors.margins: -3
                    onActivated: row.remove()
                }
                Accessible.ignored: false
                Accessible.role: Accessible.Button
                Accessible.name: row.removeLabel
            }
        }
    }
}
