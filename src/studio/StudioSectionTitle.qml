import QtQuick

// A numbered heading: the number in a dark badge, then the title.
Row {
    id: title
    property string number
    property string title
    property color ink: Qt.rgba(0.13, 0.16, 0.18, 1)

    spacing: 8
    Rectangle {
        width: 20
        height: 20
        radius: 10
        color: title.ink
        Text {
            anchors.centerIn: parent
            text: title.number
            font.pixelSize: 10
            font.bold: true
            color: "white"
        }
    }
    Text {
        anchors.verticalCenter: parent.verticalCenter
        text: title.title
        font.pixelSize: 14
        font.weight: Font.DemiBold
        color: title.ink
    }
    Accessible.role: Accessible.Heading
    Accessible.name: title.title
}
