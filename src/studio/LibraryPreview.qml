import QtQuick
import Zorvane.Resources
import Zorvane.Studio

// The dark miniature panel at the top of a library tile: the kind's symbol
// and name, then its sample. The tile's title and help text describe it.
Rectangle {
    id: panel
    required property string kind
    required property string title
    required property string icon
    property bool onScreen: true
    property var playbackBars: []

    implicitHeight: 102
    radius: 11
    color: Qt.rgba(0.09, 0.10, 0.11, 1)
    Accessible.ignored: true

    Column {
        x: 11
        y: 11
        width: panel.width - 22
        spacing: 8
        Row {
            spacing: 5
            SymbolIcon {
                anchors.verticalCenter: parent.verticalCenter
                name: panel.icon
                size: 7
                font.bold: true
                color: Qt.rgba(0.69, 0.97, 0.26, 1)
            }
            Text {
                anchors.verticalCenter: parent.verticalCenter
                text: panel.title.toUpperCase()
                font.pixelSize: 7
                font.bold: true
                font.letterSpacing: 0.7
                color: Qt.rgba(1, 1, 1, 0.62)
            }
        }
        LibraryPreviewContent {
            width: parent.width
            kind: panel.kind
            onScreen: panel.onScreen
            playbackBars: panel.playbackBars
        }
    }
}
