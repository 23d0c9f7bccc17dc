import QtQuick
import Zorvane.Artwork

// One design over a picture of the display's top edge: a grid card, or the
// hero preview when large. Fills the size it is given.
Item {
    id: card

    required property int themeID
    // The design's appearance in its JSON form.
    required property var appearance
    property bool large: false
    // The display's notch size when it has a hardware notch, else null.
    property var hardwareSize: null
    property bool showDurevGuide: false
    // A QImage, or null for the gradient.
    property var wallpaper: null
    property string displayID

    readonly property size durevSize: DesignPreviewRules.themeDurevSize(hardwareSize, appearance, large)
    readonly property real cornerRadius: DesignPreviewRules.cardCornerRadius(large)

    PreviewBackdrop {
        anchors.fill: parent
        wallpaper: card.wallpaper
        highlight: true
        stripHeight: card.durevSize.height
        cornerRadius: card.cornerRadius
    }

    ThemeArtworkItem {
        objectName: "artwork"
        anchors.fill: parent
        themeID: card.themeID
        appearance: card.appearance
        durevWidth: card.durevSize.width
        durevHeight: card.durevSize.height
        showHardware: true
        animate: card.large
        reduceTransparency: false
        showDurevGuide: card.showDurevGuide
        displayID: card.displayID
        ringIndex: 0
        forceLampCordVisible: false
        lampInteractionID: ""
        lampRenderPart: ThemeArtworkItem.LampAll
        cornerRadius: card.cornerRadius
    }
}
