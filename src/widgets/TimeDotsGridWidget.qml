import QtQuick
import QtQuick.Layouts
import Zorvane.Widgets
import Zorvane.Resources

// The month or year as dots: days gone dimmed, today in coral, the days to
// come in lime, with the days left after today. It updates once a minute,
// and only while it is on screen.
Item {
    id: root
    property string mode: "month"
    property string size: "half"
    property bool compactPreview: false
    property color lime: Qt.rgba(0.69, 0.97, 0.26, 1)
    property color coral: Qt.rgba(1.0, 0.39, 0.28, 1)
    property bool shown: false

    readonly property bool narrow: size === "half" || size === "vertical"
    readonly property bool twoRows: size === "vertical" || size === "tall" || size === "tall3" || size === "tall4"

    TimeDotsTimeline {
        id: timeline
        objectName: "timeline"
        mode: root.mode
        active: root.shown
    }

    Accessible.role: Accessible.StaticText
    Accessible.name: timeline.accessibleLabel

    ColumnLayout {
        anchors.fill: parent
        spacing: root.compactPreview ? 3 : root.twoRows ? 10 : 5

        RowLayout {
            spacing: 5
            Layout.fillWidth: true
            Text {
                objectName: "daysLeft"
                text: timeline.daysLeft
                font.pixelSize: root.compactPreview ? 14 : root.narrow ? 23 : 28
                font.weight: Font.DemiBold
                color: "white"
                Layout.alignment: Qt.AlignBaseline
                Accessible.ignored: true
            }
            Text {
                text: "days left"
                font.pixelSize: 10
                font.weight: Font.Medium
                color: Qt.rgba(1, 1, 1, 0.65)
                Layout.alignment: Qt.AlignBaseline
                Accessible.ignored: true
            }
            Item { Layout.fillWidth: true; Layout.minimumWidth: 2 }
            PlainText {
                objectName: "headerTitle"
                visible: !root.narrow && !root.compactPreview
                text: timeline.title
                font.pixelSize: 10
                font.bold: true
                color: Qt.rgba(1, 1, 1, 0.45)
                maximumLineCount: 1
                elide: Text.ElideRight
                Layout.alignment: Qt.AlignBaseline
                Accessible.ignored: true
            }
        }
        PlainText {
            objectName: "lineTitle"
            visible: root.narrow && !root.compactPreview
            text: timeline.title
            font.pixelSize: 9
            font.bold: true
            color: Qt.rgba(1, 1, 1, 0.48)
            maximumLineCount: 1
            elide: Text.ElideRight
            Layout.fillWidth: true
            Accessible.ignored: true
        }
        TimeDotsCanvas {
            objectName: "dots"
            timeline: timeline
            monthLabels: root.mode === "year" && root.twoRows && !root.compactPreview
            lime: root.lime
            coral: root.coral
            Layout.fillWidth: true
            Layout.fillHeight: true
            Accessible.ignored: true
        }
        RowLayout {
            objectName: "legend"
            visible: !root.compactPreview
            spacing: 5
            Layout.fillWidth: true
            Rectangle {
                width: 5
                height: 5
                radius: 2.5
                color: root.coral
                Layout.alignment: Qt.AlignVCenter
            }
            Text {
                text: "TODAY"
                font.pixelSize: 8
                font.weight: Font.DemiBold
                color: Qt.rgba(1, 1, 1, 0.42)
                Accessible.ignored: true
            }
            Item { Layout.fillWidth: true }
            Text {
                objectName: "legendValue"
                text: timeline.legend
                font.pixelSize: 8
                font.weight: Font.DemiBold
                color: Qt.rgba(1, 1, 1, 0.42)
                Accessible.ignored: true
            }
        }
    }
}
