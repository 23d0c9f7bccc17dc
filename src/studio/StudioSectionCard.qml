import QtQuick

// A card of the studio's editor column: its content stacked 12 apart and
// padded 16 on white at 0.72, without border or shadow.
Rectangle {
    id: card
    default property alias content: stack.data
    readonly property real contentWidth: width - 32

    implicitHeight: stack.implicitHeight + 32
    radius: 17
    color: Qt.rgba(1, 1, 1, 0.72)

    Column {
        id: stack
        x: 16
        y: 16
        width: card.contentWidth
        spacing: 12
    }
}
