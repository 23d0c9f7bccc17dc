import QtQuick
import Zorvane.Resources
import Zorvane.Gallery
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Zorvane.Resources

// The latest status sentence, or the size of the collection, with Undo and Disable all.
Rectangle {
    id: footer
    required property var gallery
    color: Qt.rgba(1, 1, 1, 0.45)
    implicitHeight: row.implicitHeight + 26

    RowLayout {
        id: row
        anchors.fill: parent
        anchors.leftMargin: 28
        anchors.rightMargin: 28
        anchors.topMargin: 13
        anchors.bottomMargin: 13

        PlainText {
            objectName: "footerText"
            Layout.fillWidth: true
            text: footer.gallery.footerText
            font.pixelSize: GalleryStyle.caption2
            color: GalleryStyle.ink
            wrapMode: Text.WordWrap
            maximumLineCount: 2
            elide: Text.ElideRight
        }
        PlainButton {
            objectName: "undoButton"
            text: "Undo"
            enabled: footer.gallery.canUndo
            onClicked: footer.gallery.undo()
        }
        PlainButton {
            objectName: "disableAllButton"
            text: "Disable all"
            onClicked: footer.gallery.disableAll()
        }
    }

    component PlainButton: PushButton {
        id: button
        flat: true
        font.pixelSize: GalleryStyle.caption
        padding: 4
        contentItem: Text {
            text: button.text
            font: button.font
            color: button.enabled ? GalleryStyle.ink : GalleryStyle.tertiary
        }
        background: Item {}
    }
}
