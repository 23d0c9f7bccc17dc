import QtQuick
import Zorvane.Gallery
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Zorvane.Artwork
import Zorvane.Resources

// One design of the grid: its preview on the selected display's notch, its
// kind and role badges, the outline of the edited design, and the heart.
Column {
    id: card
    required property var gallery
    required property int themeID
    // Everything the card shows, read again whenever the model changes.
    readonly property var info: { gallery.cardsRevision; return gallery.card(themeID) }
    spacing: 9

    Item {
        id: preview
        objectName: "cardPreview"
        width: card.width
        height: 116

        ThemePreview {
            anchors.fill: parent
            themeID: card.themeID
            appearance: card.info.appearance
            large: false
            hardwareSize: card.gallery.hardwareSize
            // The geometry lab's outline switch.
            showDurevGuide: card.gallery.durevGuide
            wallpaper: card.gallery.wallpaper
            displayID: ""
        }

        Rectangle {
            objectName: "kindBadge"
            visible: card.info.kindBadge !== ""
            anchors.top: parent.top
            anchors.right: parent.right
            anchors.margins: 8
            width: kindText.implicitWidth + 12
            height: kindText.implicitHeight + 12
            radius: height / 2
            color: Qt.rgba(0, 0, 0, 0.65)
            Text {
                id: kindText
                anchors.centerIn: parent
                text: card.info.kindBadge
                font.pixelSize: 8
                font.weight: Font.DemiBold
                font.letterSpacing: 0.6
                color: "white"
            }
        }

        Rectangle {
            objectName: "outline"
            anchors.fill: parent
            radius: 10
            color: "transparent"
            border.width: 2
            border.color: card.info.selected ? GalleryStyle.orange : "transparent"
        }

        Rectangle {
            objectName: "roleBadge"
            visible: card.info.roleBadge !== ""
            anchors.top: parent.top
            anchors.left: parent.left
            anchors.margins: 8
            width: roleText.implicitWidth + 14
            height: roleText.implicitHeight + 10
            radius: height / 2
            color: Qt.rgba(0.20, 0.70, 0.35, 0.82)
            Text {
                id: roleText
                anchors.centerIn: parent
                text: card.info.roleBadge
                font.pixelSize: 8
                font.bold: true
                font.letterSpacing: 0.7
                color: "white"
            }
        }

        PressArea {
            anchors.fill: parent
            onActivated: card.gallery.selectTheme(card.themeID)
        }
        Accessible.role: Accessible.Button
        Accessible.name: "Preview " + card.info.name
    }

    RowLayout {
        width: card.width
        ColumnLayout {
            spacing: 3
            Layout.fillWidth: true
            Text {
                Layout.fillWidth: true
                text: card.info.name
                font.pixelSize: 12
                font.weight: Font.DemiBold
                color: GalleryStyle.ink
                elide: Text.ElideRight
            }
            Text {
                Layout.fillWidth: true
                text: card.info.caption
                font.pixelSize: 10
                color: GalleryStyle.secondary
                elide: Text.ElideRight
            }
        }
        SymbolIcon {
            objectName: "heart"
            name: card.info.favorite ? "heart.fill" : "heart"
            size: 14
            color: card.info.favorite ? GalleryStyle.orange : GalleryStyle.secondary
            PressArea {
                anchors.fill: parent
                anchors.margins: -4
                onActivated: card.gallery.toggleFavorite(card.themeID)
            }
            Accessible.ignored: false
            Accessible.role: Accessible.Button
            Accessible.name: "Favorite " + card.info.name
        }
    }
}
