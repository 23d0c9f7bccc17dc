import QtQuick
import QtQuick.Templates as T
import Zorvane.Resources

// The small white circle with a symbol on a selected tile's corner.
T.AbstractButton {
    id: control
    property string symbol
    implicitWidth: 20
    implicitHeight: 20
    background: Rectangle {
        radius: 10
        color: Qt.rgba(1, 1, 1, 0.9)
        border.width: 0.5
        border.color: Qt.rgba(0, 0, 0, 0.18)
    }
    contentItem: SymbolIcon {
        name: control.symbol
        size: 10
        font.weight: Font.DemiBold
        color: Qt.rgba(0, 0, 0, 0.82)
    }
}
