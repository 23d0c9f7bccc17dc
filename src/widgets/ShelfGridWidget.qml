import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Zorvane.Resources
import Zorvane.Widgets

// The shelf card's body: the newest entries, or a drop hint while the shelf is
// empty; files dropped anywhere on it are added. It starts nothing of its
// own: the store works only when something changes.
Item {
    id: root
    property string size: "half"
    property bool shown: false
    property color accent: Qt.rgba(0.70, 0.98, 0.28, 1)
    property alias store: grid.store
    property alias model: grid

    ShelfGridModel {
        id: grid
        size: root.size
    }

    DropArea {
        anchors.fill: parent
        keys: ["text/uri-list"]
        onEntered: if (grid.store) grid.store.isDropTargeted = true
        onExited: if (grid.store) grid.store.isDropTargeted = false
        onDropped: (drop) => {
            if (grid.dropUriList(drop.getDataAsString("text/uri-list")))
                drop.accept(Qt.CopyAction)
            else
                drop.accepted = false
        }
    }

    ColumnLayout {
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: parent.top
        spacing: 7

        Rectangle {
            objectName: "emptyState"
            visible: grid.empty
            Layout.fillWidth: true
            Layout.preferredHeight: grid.emptyMinimumHeight
            radius: 10
            color: Qt.rgba(1, 1, 1, grid.store && grid.store.isDropTargeted ? 0.13 : 0.045)

            Row {
                anchors.centerIn: parent
                spacing: 5
                SymbolIcon {
                    name: "square.and.arrow.down"
                    size: 11
                    color: Qt.rgba(1, 1, 1, 0.6)
                    anchors.verticalCenter: parent.verticalCenter
                }
                Text {
                    objectName: "emptyLabel"
                    text: "Drop files into the notch"
                    color: Qt.rgba(1, 1, 1, 0.6)
                    font.pixelSize: 11
                    font.weight: Font.Medium
                    anchors.verticalCenter: parent.verticalCenter
                }
            }
        }

        Repeater {
            model: grid.rows
            delegate: Item {
                id: row
                objectName: "shelfRow"
                required property var modelData
                Layout.fillWidth: true
                Layout.preferredHeight: 28

                MouseArea {
                    anchors.fill: parent
                    onClicked: grid.quickLook(row.modelData.id)
                }

                RowLayout {
                    anchors.fill: parent
                    spacing: 7
                    SymbolIcon {
                        name: "doc.fill"
                        size: 12
                        color: root.accent
                    }
                    PlainText {
                        objectName: "rowName"
                        Layout.fillWidth: true
                        text: row.modelData.name
                        color: "white"
                        font.pixelSize: 10
                        font.weight: Font.Medium
                        elide: Text.ElideMiddle
                        maximumLineCount: 1
                    }
                    Button {
                        id: menuButton
                        objectName: "rowMenuButton"
                        Layout.preferredWidth: 25
                        Layout.preferredHeight: 25
                        padding: 0
                        flat: true
                        background: null
                        Accessible.name: "Actions for " + row.modelData.name
                        contentItem: SymbolIcon {
                            name: "ellipsis"
                            size: 12
                            color: Qt.rgba(1, 1, 1, menuButton.hovered ? 0.9 : 0.6)
                        }
                        onClicked: menu.popup(menuButton, 0, menuButton.height)

                        Menu {
                            id: menu
                            objectName: "rowMenu"
                            MenuItem { text: "Quick Look"; onTriggered: grid.quickLook(row.modelData.id) }
                            MenuItem { text: "Open"; onTriggered: grid.open(row.modelData.id) }
                            MenuItem { text: "Show in File Manager"; onTriggered: grid.reveal(row.modelData.id) }
                            MenuItem { text: "AirDrop"; onTriggered: grid.airDrop(row.modelData.id) }
                            MenuItem {
                                text: "Remove"
                                palette.windowText: "#ff453a"
                                onTriggered: grid.remove(row.modelData.id)
                            }
                        }
                    }
                }
            }
        }

        PlainText {
            objectName: "moreCaption"
            visible: grid.hiddenCount > 0
            text: grid.caption
            color: Qt.rgba(1, 1, 1, 0.5)
            font.pixelSize: 9
        }

        // Why the last action did not happen; the store keeps the sentence.
        PlainText {
            objectName: "failureMessage"
            visible: !!grid.store && grid.store.messageIsFailure
            Layout.fillWidth: true
            text: grid.store ? grid.store.message : ""
            color: Qt.rgba(1, 0.62, 0.55, 0.9)
            font.pixelSize: 9
            wrapMode: Text.WordWrap
            maximumLineCount: 2
            elide: Text.ElideRight
        }
    }
}
