import QtQuick
import Zorvane.Dock
import Zorvane.Resources

// One placed widget: the bare playback card, or the standard card with its
// upper-case header over the body the kind's dispatch names.
Item {
    id: card
    required property UtilityDockViewModel dock
    required property string kind
    required property string size
    required property string title
    required property string icon
    // True while the card is on screen; bodies start and stop their work from it.
    property bool shown: false
    // The settings button shows in the top right corner (a selected card in edit mode).
    property bool settingsButton: false

    readonly property var body: dock.body(kind, size)
    readonly property bool bare: kind === "playback" && body.url.length > 0
    readonly property color lime: Qt.rgba(0.70, 0.98, 0.28, 1)

    Rectangle {
        anchors.fill: parent
        visible: !card.bare
        radius: 15
        color: Qt.rgba(1, 1, 1, 0.075)
    }

    Column {
        id: standard
        visible: !card.bare
        anchors.fill: parent
        anchors.margins: 12
        spacing: 7

        Row {
            id: header
            objectName: "cardHeader"
            width: standard.width
            height: 12
            spacing: 6
            // In edit mode the remove and settings buttons sit in the top corners;
            // the title keeps clear of the settings button only while it shows.
            leftPadding: card.dock.editMode ? 24 : 0
            rightPadding: card.dock.editMode && card.settingsButton ? 24 : 0
            SymbolIcon {
                id: headerIcon
                anchors.verticalCenter: parent.verticalCenter
                name: card.icon
                size: 9
                color: card.lime
            }
            Text {
                objectName: "cardTitle"
                anchors.verticalCenter: parent.verticalCenter
                width: Math.min(implicitWidth, Math.max(0, header.width - header.leftPadding - header.rightPadding
                                                             - headerIcon.width - header.spacing))
                elide: Text.ElideRight
                text: card.title.toUpperCase()
                font.pixelSize: 9
                font.bold: true
                font.letterSpacing: 1.15
                color: Qt.rgba(1, 1, 1, 0.65)
            }
        }
        Item {
            id: bodyArea
            width: standard.width
            height: Math.max(0, standard.height - 12 - standard.spacing)
            clip: true
        }
    }

    Loader {
        id: loader
        objectName: "cardBody"
        parent: card.bare ? card : bodyArea
        anchors.fill: parent
        function load() {
            if (card.body.url.length === 0) {
                loader.source = ""
                return
            }
            loader.setSource(card.body.url, card.body.properties)
        }
        onLoaded: {
            if ("shown" in item)
                item.shown = Qt.binding(() => card.shown)
        }
        Component.onCompleted: load()
    }
    onBodyChanged: loader.load()

    // The card's outline, above its body.
    Rectangle {
        anchors.fill: parent
        radius: 15
        color: "transparent"
        border.width: 1
        border.color: Qt.rgba(1, 1, 1, 0.08)
    }
}
