import QtQuick

// A card's text button in its accent colour, dimmed while disabled.
Text {
    id: button
    signal clicked()
    property bool enabled: true
    font.pixelSize: 10
    font.weight: Font.DemiBold
    opacity: enabled ? 1 : 0.5
    Accessible.role: Accessible.Button
    Accessible.name: text
    MouseArea {
        anchors.fill: parent
        enabled: button.enabled
        cursorShape: Qt.PointingHandCursor
        onClicked: button.clicked()
    }
}
