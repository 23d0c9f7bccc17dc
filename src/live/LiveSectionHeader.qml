import QtQuick
import Zorvane.Live
import Zorvane.Resources

// A section's opening line: its symbol and its uppercase title.
Row {
    property string title
    property string symbol
    spacing: 5
    SymbolIcon {
        objectName: "headerSymbol"
        name: parent.symbol
        size: LiveStyle.caption
        color: LiveStyle.secondary
        anchors.verticalCenter: parent.verticalCenter
    }
    Text {
        objectName: "headerTitle"
        text: parent.title
        font.pixelSize: LiveStyle.caption
        font.weight: Font.DemiBold
        color: LiveStyle.secondary
        anchors.verticalCenter: parent.verticalCenter
    }
}
