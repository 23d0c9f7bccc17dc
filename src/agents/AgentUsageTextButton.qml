import QtQuick
import Zorvane.Resources

// A plain text button in the card's accent.
Text {
    id: button
    property string label
    signal clicked()
    text: label
    font.pixelSize: 10
    font.weight: Font.DemiBold
    Accessible.role: Accessible.Button
    Accessible.name: label
    PressArea {
        anchors.fill: parent
        cursorShape: Qt.PointingHandCursor
        onActivated: button.clicked()
    }
}
