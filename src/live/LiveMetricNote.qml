import QtQuick
import QtQuick.Layouts
import Zorvane.Live

// A decorative style's section: its header and a line on what it draws.
ColumnLayout {
    property string title
    property string symbol
    property string text
    spacing: 10
    LiveSectionHeader { title: parent.title; symbol: parent.symbol }
    LiveCaption { objectName: "sectionCaption"; text: parent.text }
}
