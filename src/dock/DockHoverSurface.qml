import QtQuick

// A faint resting surface that brightens under the pointer; content goes inside.
Rectangle {
    id: surface
    property real cornerRadius: 12
    readonly property bool hovered: hover.hovered

    radius: cornerRadius
    color: Qt.rgba(1, 1, 1, hovered ? 0.09 : 0.055)
    border.width: 1
    border.color: Qt.rgba(1, 1, 1, hovered ? 0.12 : 0)
    Behavior on color { ColorAnimation { duration: 130; easing.type: Easing.OutQuad } }
    Behavior on border.color { ColorAnimation { duration: 130; easing.type: Easing.OutQuad } }

    HoverHandler { id: hover }
}
