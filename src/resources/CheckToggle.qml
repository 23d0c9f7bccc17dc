import QtQuick
import QtQuick.Controls.Basic
import Zorvane.Resources

// The check box of every settings page, drawn alike wherever it appears.
// Space, Return and the accessible press action toggle it as a click does.
CheckBox {
    id: box
    property color ink: Qt.rgba(0.15, 0.17, 0.17, 1)
    property color accent: Qt.rgba(0.91, 0.36, 0.17, 1)

    font.pixelSize: 13
    spacing: 8
    indicator: Rectangle {
        x: box.leftPadding
        y: box.topPadding + (box.availableHeight - height) / 2
        implicitWidth: 16
        implicitHeight: 16
        radius: 4
        opacity: box.enabled ? 1 : 0.45
        color: box.checked ? box.accent : "white"
        border.width: box.visualFocus ? 2 : 1
        border.color: box.checked ? box.accent : box.visualFocus ? box.accent : Qt.rgba(0, 0, 0, 0.28)
        SymbolIcon {
            anchors.centerIn: parent
            visible: box.checked
            name: "checkmark"
            size: 11
            color: "white"
        }
    }
    contentItem: Text {
        leftPadding: box.indicator.width + box.spacing
        text: box.text
        font: box.font
        color: box.ink
        opacity: box.enabled ? 1 : 0.55
        verticalAlignment: Text.AlignVCenter
        wrapMode: Text.WordWrap
    }

    function press() {
        if (!box.enabled)
            return
        box.toggle()
        box.toggled()
    }
    Keys.onReturnPressed: box.press()
    Keys.onEnterPressed: box.press()
    Accessible.onPressAction: box.press()
}
