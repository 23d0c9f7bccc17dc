import QtQuick
import Zorvane.Resources
import Zorvane.Gallery
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Zorvane.Artwork

// The selected display's notch fit, previewed with its current composition.
Rectangle {
    id: sheet
    required property var gallery
    required property DurevSizingStore store
    signal done()

    implicitWidth: 620
    implicitHeight: 700
    color: GalleryStyle.cream

    ColumnLayout {
        anchors.fill: parent
        spacing: 0

        RowLayout {
            Layout.fillWidth: true
            Layout.margins: 20
            Text {
                text: "Display fit"
                font.pixelSize: GalleryStyle.title3
                font.weight: Font.DemiBold
                color: GalleryStyle.ink
            }
            Item { Layout.fillWidth: true }
            PushButton {
                objectName: "displayFitDone"
                text: "Done"
                onClicked: sheet.done()
            }
        }
        Rectangle { Layout.fillWidth: true; implicitHeight: 1; color: Qt.rgba(0, 0, 0, 0.1) }

        DurevSizingSettingsView {
            Layout.fillWidth: true
            Layout.fillHeight: true
            store: sheet.store
            requestedDisplayID: sheet.gallery.selectedDisplay
            content: ({
                baseThemeID: sheet.gallery.baseThemeID,
                layerThemeIDs: sheet.gallery.layerThemeIDs,
                appearances: sheet.gallery.compositionAppearances
            })
            wallpaper: sheet.gallery.wallpaper
        }
    }
    Shortcut {
        sequences: ["Return", "Enter"]
        onActivated: sheet.done()
    }
}
