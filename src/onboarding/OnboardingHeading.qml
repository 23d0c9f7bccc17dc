import QtQuick

// A page's heading: the eyebrow, the serif title and the detail below it.
Column {
    id: heading
    property string eyebrow
    property string title
    property string detail
    property color accent: Qt.rgba(0.89, 0.35, 0.16, 1)
    property color ink: Qt.rgba(0.15, 0.17, 0.17, 1)

    spacing: 8
    width: parent ? parent.width : 560

    Text {
        objectName: "eyebrow"
        anchors.horizontalCenter: parent.horizontalCenter
        text: heading.eyebrow
        color: heading.accent
        font.pixelSize: 10
        font.bold: true
        font.letterSpacing: 2.2
    }
    Text {
        objectName: "title"
        width: parent.width
        horizontalAlignment: Text.AlignHCenter
        wrapMode: Text.WordWrap
        text: heading.title
        color: heading.ink
        font.family: "serif"
        font.pixelSize: 32
        font.weight: Font.DemiBold
    }
    Text {
        objectName: "detail"
        anchors.horizontalCenter: parent.horizontalCenter
        width: Math.min(560, parent.width)
        horizontalAlignment: Text.AlignHCenter
        wrapMode: Text.WordWrap
        text: heading.detail
        color: Qt.rgba(heading.ink.r, heading.ink.g, heading.ink.b, 0.6)
        font.pixelSize: 14
    }
}
