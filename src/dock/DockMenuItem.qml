import QtQuick
import QtQuick.Controls.Basic
import Zorvane.Resources

// A context-menu item with a system symbol before its text.
MenuItem {
    id: item
    property string symbol
    property bool destructive: false
    contentItem: Row {
        spacing: 8
        leftPadding: 4
        SymbolIcon {
            anchors.verticalCenter: parent.verticalCenter
            name: item.symbol
            size: 12
            color: item.destructive ? "#d03b2f" : palette.text
        }
        Text {
            anchors.verticalCenter: parent.verticalCenter
            text: item.text
            font: item.font
            color: item.destructive ? "#d03b2f" : palette.text
        }
    }
}
