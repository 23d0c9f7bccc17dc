import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Zorvane.Gallery
import Zorvane.Resources

// The hero, the toolbar and the grid of cards in one scrolling list, so
// only the cards in view exist.
GridView {
    id: grid
    objectName: "cardGrid"
    required property var gallery
    readonly property real usableWidth: width - 56
    readonly property int columns: Math.max(1, Math.floor((usableWidth + 16) / (210 + 16)))
    // Cells are 16 points wider than their cards, so the margins give the
    // outer half of that gap back: the cards line up with the hero.
    leftMargin: 20
    rightMargin: 20
    bottomMargin: 20
    clip: true
    cacheBuffer: 0
    boundsBehavior: Flickable.StopAtBounds
    cellWidth: (usableWidth + 16) / columns
    cellHeight: 116 + 9 + 34 + 20
    model: grid.gallery.themeIDs
    ScrollBar.vertical: ScrollBar { policy: ScrollBar.AsNeeded }

    // The hero grows for the hanging lamp; a list shown from its top stays
    // there instead of drifting by the added height.
    property bool showsTop: true
    onContentYChanged: showsTop = contentY - originY < 1
    onOriginYChanged: if (showsTop) contentY = originY

    header: Item {
        width: grid.usableWidth + 16
        height: headerColumn.height
        Column {
            id: headerColumn
            x: 8
            width: grid.usableWidth
            spacing: 24
            bottomPadding: 24
            HeroPreview {
                id: hero
                objectName: "hero"
                width: parent.width
                gallery: grid.gallery
                // The header stays alive when scrolled away; its moving
                // preview must not keep drawing where nobody sees it.
                onScreen: grid.contentY - grid.originY < hero.previewHeight
            }
            RowLayout {
                width: parent.width
                Text {
                    objectName: "gridTitle"
                    text: grid.gallery.gridTitle
                    font.pixelSize: GalleryStyle.title2
                    font.weight: Font.DemiBold
                    color: GalleryStyle.ink
                }
                Rectangle {
                    implicitWidth: countText.implicitWidth + 12
                    implicitHeight: countText.implicitHeight + 12
                    radius: height / 2
                    color: Qt.rgba(0, 0, 0, 0.06)
                    Text {
                        id: countText
                        objectName: "themeCount"
                        anchors.centerIn: parent
                        text: grid.gallery.themeCount
                        font.pixelSize: GalleryStyle.caption
                        color: GalleryStyle.ink
                    }
                }
                Item { Layout.fillWidth: true }
                TextField {
                    objectName: "search"
                    Layout.preferredWidth: 170
                    placeholderText: "Search themes"
                    text: grid.gallery.query
                    onTextEdited: grid.gallery.query = text
                    font.pixelSize: 12
                }
            }
        }
    }

    delegate: Item {
        required property int modelData
        width: grid.cellWidth
        height: grid.cellHeight
        DesignCard {
            objectName: "card-" + parent.modelData
            anchors.horizontalCenter: parent.horizontalCenter
            width: grid.cellWidth - 16
            gallery: grid.gallery
            themeID: parent.modelData
        }
    }

    footer: Column {
        x: 8
        width: grid.usableWidth
        Column {
            objectName: "emptyState"
            visible: grid.gallery.themeCount === 0
            width: parent.width
            topPadding: 30
            bottomPadding: 10
            spacing: 6
            SymbolIcon {
                anchors.horizontalCenter: parent.horizontalCenter
                name: "magnifyingglass"
                size: 30
                color: GalleryStyle.secondary
            }
            Text {
                anchors.horizontalCenter: parent.horizontalCenter
                text: "No themes found"
                font.pixelSize: 15
                font.weight: Font.DemiBold
                color: GalleryStyle.ink
            }
            Text {
                anchors.horizontalCenter: parent.horizontalCenter
                text: "Try another search or category."
                font.pixelSize: 12
                color: GalleryStyle.secondary
            }
        }
        Text {
            width: parent.width
            topPadding: 20
            bottomPadding: 20
            horizontalAlignment: Text.AlignHCenter
            text: "Made for the edge of your screen."
            font.pixelSize: GalleryStyle.caption
            color: GalleryStyle.secondary
        }
    }
}
