import QtQuick
import Zorvane.Artwork

// A whole composition at the display's real notch size over a picture of its
// top edge. With the lamp among the layers, the pointer near the notch brings
// the lamp down as over the real notch, under a key of the card's own.
Item {
    id: card

    property int baseThemeID: 0
    property var layerThemeIDs: []
    // Appearance JSON keyed by design id.
    property var appearances: ({})
    property size hardwareSize: Qt.size(185, 32)
    // A QImage, or null for the gradient.
    property var wallpaper: null
    property string displayID
    // The notch's dashed outline over the composition, for checking its size.
    property bool showDurevGuide: false
    // The live data's lamp interactions; without it the lamp stays put.
    property LampInteractions liveState: null
    // False while the card is scrolled out of sight: its artwork then neither
    // draws nor animates, and the lamp keeps its state for the card's return.
    property bool onScreen: true

    readonly property string lampKey: DesignPreviewRules.lampKey(displayID)
    readonly property bool hasLamp: DesignPreviewRules.hasLamp(layerThemeIDs)

    // The pointer at point, in card coordinates.
    function hover(point) {
        if (!hasLamp || !liveState)
            return
        if (DesignPreviewRules.inLampZone(point, width, hardwareSize))
            liveState.setLampNearby(true, lampKey, new Date())
        else
            leave()
    }
    function leave() {
        if (hasLamp && liveState)
            liveState.scheduleLampRetraction(lampKey, 1.4)
    }
    function disappear() {
        if (liveState)
            liveState.clearLampInteraction(lampKey)
    }

    PreviewBackdrop {
        anchors.fill: parent
        wallpaper: card.wallpaper
        highlight: true
        stripHeight: card.hardwareSize.height
        cornerRadius: 16
    }

    CompositionArtworkItem {
        objectName: "artwork"
        anchors.fill: parent
        visible: card.onScreen
        baseThemeID: card.baseThemeID
        layerThemeIDs: card.layerThemeIDs
        appearances: card.appearances
        durevWidth: card.hardwareSize.width
        durevHeight: card.hardwareSize.height
        showHardware: !DesignPreviewRules.hidesHardwareNotch(card.appearances)
        showDurevGuide: card.showDurevGuide
        animate: true
        reduceTransparency: false
        displayID: card.displayID
        maskStaticTop: false
        forceLampCordVisible: false
        lampInteractionID: card.lampKey
        contentScaleX: 1
        contentScaleY: 1
        contentOffset: Qt.point(0, 0)
        automaticChargingRim: false
        cornerRadius: 16
    }

    MouseArea {
        anchors.fill: parent
        acceptedButtons: Qt.NoButton
        hoverEnabled: card.hasLamp
        // Entering is a position too: the lamp answers at once.
        onEntered: card.hover(Qt.point(mouseX, mouseY))
        onPositionChanged: mouse => card.hover(Qt.point(mouse.x, mouse.y))
        onExited: card.leave()
    }

    onVisibleChanged: if (!visible) disappear()
    Component.onDestruction: disappear()
}
