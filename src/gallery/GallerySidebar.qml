import QtQuick
import Zorvane.Gallery
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Zorvane.Resources

// The collection's categories, the effects status and the links to the
// settings and the release highlights.
ColumnLayout {
    id: sidebar
    required property var gallery
    spacing: 8

    Text {
        text: "YOUR COLLECTION"
        font.pixelSize: 9
        font.bold: true
        font.letterSpacing: 2
        color: GalleryStyle.secondary
        Layout.bottomMargin: 10
    }

    Flickable {
        id: list
        objectName: "categoryList"
        Layout.fillWidth: true
        Layout.fillHeight: true
        contentHeight: rows.implicitHeight
        clip: true
        boundsBehavior: Flickable.StopAtBounds

        // A row reached with the keyboard scrolls into sight.
        function reveal(item) {
            const top = item.mapToItem(rows, 0, 0).y
            if (top < contentY)
                contentY = top
            else if (top + item.height > contentY + height)
                contentY = Math.min(top + item.height - height, contentHeight - height)
        }

        Column {
            id: rows
            width: parent.width
            spacing: 4
            Repeater {
                model: sidebar.gallery.categories
                delegate: Column {
                    id: entry
                    required property string modelData
                    readonly property bool selected: sidebar.gallery.category === modelData
                    width: rows.width
                    spacing: 4

                    Text {
                        visible: entry.modelData === "Music"
                        text: "LIVE & INTERACTIVE"
                        font.pixelSize: 9
                        font.weight: Font.DemiBold
                        font.letterSpacing: 1.2
                        color: GalleryStyle.secondary
                        topPadding: 16
                        bottomPadding: 8
                    }
                    Rectangle {
                        objectName: "category-" + entry.modelData
                        width: parent.width
                        height: rowLabel.implicitHeight + 22
                        radius: 9
                        color: entry.selected ? Qt.rgba(0.91, 0.36, 0.17, 0.1) : "transparent"
                        RowLayout {
                            id: rowLabel
                            anchors.fill: parent
                            anchors.leftMargin: 11
                            anchors.rightMargin: 11
                            SymbolIcon {
                                Layout.preferredWidth: 19
                                name: sidebar.gallery.categoryIcon(entry.modelData)
                                size: 13
                                color: entry.selected ? GalleryStyle.orange : GalleryStyle.ink
                            }
                            Text {
                                Layout.fillWidth: true
                                text: sidebar.gallery.categoryRowText(entry.modelData)
                                font.pixelSize: 13
                                font.weight: entry.selected ? Font.DemiBold : Font.Normal
                                color: entry.selected ? GalleryStyle.orange : GalleryStyle.ink
                                elide: Text.ElideRight
                            }
                            Text {
                                visible: entry.modelData === "All themes"
                                text: sidebar.gallery.collectionCount
                                font.pixelSize: GalleryStyle.caption
                                color: entry.selected ? GalleryStyle.orange : GalleryStyle.ink
                            }
                        }
                        PressArea {
                            anchors.fill: parent
                            onActivated: sidebar.gallery.category = entry.modelData
                            onActiveFocusChanged: if (activeFocus) list.reveal(parent)
                        }
                        Accessible.role: Accessible.Button
                        Accessible.name: sidebar.gallery.categoryRowText(entry.modelData)
                    }
                }
            }
        }

        // Rows below the visible part fade out at its lower edge, as the list
        // shows no scroll bar.
        Rectangle {
            objectName: "categoryFade"
            parent: list
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.bottom: parent.bottom
            height: 28
            visible: list.contentY + list.height < list.contentHeight - 1
            gradient: Gradient {
                GradientStop { position: 0; color: Qt.rgba(GalleryStyle.cream.r, GalleryStyle.cream.g, GalleryStyle.cream.b, 0) }
                GradientStop { position: 1; color: GalleryStyle.cream }
            }
        }
    }

    Rectangle {
        objectName: "statusCard"
        Layout.fillWidth: true
        implicitHeight: status.implicitHeight + 24
        radius: 12
        color: Qt.rgba(1, 1, 1, 0.55)
        ColumnLayout {
            id: status
            anchors.fill: parent
            anchors.margins: 12
            spacing: 8
            RowLayout {
                Rectangle {
                    width: 6
                    height: 6
                    radius: 3
                    color: sidebar.gallery.effectsActive ? GalleryStyle.green : "gray"
                }
                Text {
                    objectName: "effectsStatus"
                    text: sidebar.gallery.effectsActive ? "Effects active" : "Effects off"
                    font.pixelSize: GalleryStyle.caption
                    font.weight: Font.Medium
                    color: GalleryStyle.ink
                }
            }
            Text {
                text: "A little personality.\nRight at the top."
                font.pixelSize: GalleryStyle.caption
                color: GalleryStyle.secondary
                lineHeight: 1.3
            }
        }
    }

    Item {
        Layout.topMargin: 15
        implicitWidth: settingsRow.implicitWidth
        implicitHeight: settingsRow.implicitHeight
        Row {
            id: settingsRow
            spacing: 6
            SymbolIcon { name: "gearshape"; size: GalleryStyle.caption; color: GalleryStyle.ink }
            Text { text: "Settings…"; font.pixelSize: GalleryStyle.caption; color: GalleryStyle.ink }
        }
        PressArea {
            anchors.fill: parent
            onActivated: sidebar.gallery.settings = true
        }
        Accessible.role: Accessible.Button
        Accessible.name: "Settings…"
    }

    Text {
        objectName: "versionLine"
        Layout.topMargin: 14
        text: sidebar.gallery.versionLine
        font.pixelSize: 8
        font.weight: Font.Medium
        font.letterSpacing: 1.3
        color: GalleryStyle.tertiary
        PressArea {
            anchors.fill: parent
            onActivated: sidebar.gallery.whatsNew = true
        }
        Accessible.role: Accessible.Button
        Accessible.name: text
    }
}
