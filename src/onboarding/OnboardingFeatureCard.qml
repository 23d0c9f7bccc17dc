import QtQuick
import Zorvane.Resources

// One card of the life and finish pages: symbol and title, the detail, and
// the control at its foot (the card's children).
Rectangle {
    id: card
    property string icon
    property string title
    property string detail
    property color accent: Qt.rgba(0.89, 0.35, 0.16, 1)
    property color ink: Qt.rgba(0.15, 0.17, 0.17, 1)
    default property alias content: foot.data

    implicitHeight: Math.max(124, column.implicitHeight + 36)
    radius: 16
    color: Qt.rgba(1, 1, 1, 0.6)

    Column {
        id: column
        x: 18
        y: 18
        width: card.width - 36
        spacing: 10

        Row {
            spacing: 8
            SymbolIcon {
                name: card.icon
                size: 16
                color: card.accent
                font.weight: Font.DemiBold
            }
            Text {
                text: card.title
                color: card.ink
                font.pixelSize: 14
                font.weight: Font.DemiBold
            }
        }
        Text {
            width: parent.width
            wrapMode: Text.WordWrap
            text: card.detail
            color: Qt.rgba(card.ink.r, card.ink.g, card.ink.b, 0.6)
            font.pixelSize: 12
        }
        Item {
            id: foot
            width: parent.width
            implicitHeight: childrenRect.height
            height: implicitHeight
        }
    }
}
