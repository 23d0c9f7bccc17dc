import QtQuick
import QtQuick.Layouts
import Zorvane.Dock
import Zorvane.Resources

// The small focus card's body: the time and one button that starts, pauses
// or resumes the shared countdown.
Item {
    id: root
    property string size: "half"
    property bool shown: false
    property color lime: Qt.rgba(0.70, 0.98, 0.28, 1)
    property alias model: countdown

    DockFocusModel { id: countdown }

    ColumnLayout {
        anchors.left: parent.left
        anchors.top: parent.top
        spacing: 6

        Text {
            objectName: "time"
            text: countdown.compactTime
            color: "white"
            font.pixelSize: 24
            font.weight: Font.DemiBold
        }
        DockHoverButton {
            objectName: "focusButton"
            cornerRadius: 6
            leftPadding: 0
            rightPadding: 4
            topPadding: 2
            bottomPadding: 2
            Accessible.name: countdown.compactButtonTitle
            contentItem: Row {
                spacing: 4
                SymbolIcon {
                    anchors.verticalCenter: parent.verticalCenter
                    name: countdown.buttonSymbol
                    size: 10
                    color: root.lime
                }
                Text {
                    objectName: "focusButtonTitle"
                    anchors.verticalCenter: parent.verticalCenter
                    text: countdown.compactButtonTitle
                    color: root.lime
                    font.pixelSize: 10
                    font.weight: Font.DemiBold
                }
            }
            onClicked: countdown.press()
        }
    }
}
