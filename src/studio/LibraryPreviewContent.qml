import QtQuick
import QtQuick.Layouts
import Zorvane.Resources
import Zorvane.Studio
import Zorvane.Widgets

// A small fixed sample of what a widget kind shows on the dock. The samples
// read no model and ask for nothing; only the dots are live, and they tick
// only while the studio is on screen.
Loader {
    id: content
    required property string kind
    property bool onScreen: true
    // {height, opacity} of the playback sample's bars.
    property var playbackBars: []

    readonly property color lime: Qt.rgba(0.69, 0.97, 0.26, 1)
    readonly property color claudeRed: Qt.rgba(1.0, 0.42, 0.33, 1)

    sourceComponent: {
        switch (kind) {
        case "playback": return playback
        case "charging": return charging
        case "calendar": return calendar
        case "monthDots":
        case "yearDots": return dots
        case "reminders": return reminders
        case "mirror": return mirror
        case "shelf": return shelf
        case "focus": return focus
        case "power": return power
        case "codexUsage":
        case "claudeUsage": return usage
        default: return null
        }
    }

    Component {
        id: playback
        Column {
            spacing: 6
            Text {
                text: "Now playing"
                font.pixelSize: 13
                font.weight: Font.DemiBold
                color: "white"
            }
            Row {
                id: bars
                width: content.width
                height: 15
                spacing: 3
                readonly property real barWidth: (width - spacing * (content.playbackBars.length - 1)) / Math.max(1, content.playbackBars.length)
                Repeater {
                    model: content.playbackBars
                    delegate: Rectangle {
                        required property var modelData
                        objectName: "playbackSampleBar"
                        anchors.verticalCenter: parent.verticalCenter
                        width: bars.barWidth
                        height: modelData.height
                        radius: Math.min(width, height) / 2
                        color: Qt.rgba(content.lime.r, content.lime.g, content.lime.b, modelData.opacity)
                    }
                }
            }
        }
    }

    Component {
        id: charging
        Column {
            spacing: 8
            Text {
                text: "86%"
                font.pixelSize: 20
                font.weight: Font.Medium
                color: "white"
            }
            LibrarySampleBar {
                width: content.width
                fraction: 0.86
                trackOpacity: 0.18
            }
        }
    }

    Component {
        id: calendar
        Row {
            spacing: 8
            Text {
                id: day
                text: "26"
                font.pixelSize: 27
                font.weight: Font.DemiBold
                color: "white"
            }
            Column {
                anchors.bottom: day.bottom
                bottomPadding: 4
                spacing: 2
                Text {
                    text: "TODAY"
                    font.pixelSize: 8
                    font.bold: true
                    color: Qt.rgba(1, 1, 1, 0.55)
                }
                Text {
                    text: "Next at 10:30"
                    font.pixelSize: 9
                    font.weight: Font.Medium
                    color: "white"
                }
            }
        }
    }

    Component {
        id: dots
        TimeDotsGridWidget {
            readonly property bool year: content.kind === "yearDots"
            width: content.width
            height: 52
            mode: year ? "year" : "month"
            size: year ? "full" : "half"
            compactPreview: true
            shown: content.onScreen
        }
    }

    component SymbolLabel: Row {
        property string symbol
        property string text
        property real opacityLevel: 1
        spacing: 5
        SymbolIcon {
            anchors.verticalCenter: parent.verticalCenter
            name: parent.symbol
            size: 10
            color: Qt.rgba(1, 1, 1, parent.opacityLevel)
        }
        Text {
            anchors.verticalCenter: parent.verticalCenter
            text: parent.text
            font.pixelSize: 10
            font.weight: Font.Medium
            color: Qt.rgba(1, 1, 1, parent.opacityLevel)
        }
    }

    Component {
        id: reminders
        Column {
            spacing: 6
            SymbolLabel { symbol: "circle"; text: "Plan the day" }
            SymbolLabel { symbol: "checkmark.circle.fill"; text: "Review notes"; opacityLevel: 0.6 }
        }
    }

    Component {
        id: mirror
        Row {
            spacing: 9
            SymbolIcon {
                anchors.verticalCenter: parent.verticalCenter
                name: "person.crop.square"
                size: 25
                font.weight: Font.ExtraLight
                color: "white"
            }
            Text {
                anchors.verticalCenter: parent.verticalCenter
                text: "Quick mirror"
                font.pixelSize: 11
                font.weight: Font.Medium
                color: "white"
            }
        }
    }

    Component {
        id: shelf
        Row {
            spacing: 4
            Repeater {
                model: ["doc", "photo", "folder"]
                delegate: Rectangle {
                    required property string modelData
                    width: 27
                    height: 30
                    radius: 5
                    color: Qt.rgba(1, 1, 1, 0.1)
                    SymbolIcon {
                        anchors.centerIn: parent
                        name: modelData === "doc" ? "doc.fill" : modelData === "photo" ? "photo.fill" : "folder.fill"
                        size: 15
                        color: "white"
                    }
                }
            }
        }
    }

    Component {
        id: focus
        Row {
            spacing: 6
            Text {
                id: time
                text: "25:00"
                font.pixelSize: 21
                font.weight: Font.Medium
                color: "white"
            }
            Text {
                anchors.baseline: time.baseline
                text: "FOCUS"
                font.pixelSize: 8
                font.bold: true
                color: Qt.rgba(1, 1, 1, 0.55)
            }
        }
    }

    Component {
        id: power
        Column {
            spacing: 4
            Repeater {
                model: ["Screen on", "Agent awake", "Lid-closed"]
                delegate: RowLayout {
                    required property string modelData
                    width: content.width
                    spacing: 6
                    SymbolIcon {
                        Layout.preferredWidth: 12
                        name: modelData === "Screen on" ? "sun.max.fill" : modelData === "Agent awake" ? "cpu" : "macbook"
                        size: 8
                        color: content.lime
                    }
                    Text {
                        text: modelData
                        font.pixelSize: 9
                        font.weight: Font.Medium
                        color: "white"
                    }
                    Item { Layout.fillWidth: true }
                    Rectangle {
                        Layout.preferredWidth: 16
                        Layout.preferredHeight: 8
                        radius: 4
                        color: Qt.rgba(1, 1, 1, 0.16)
                    }
                }
            }
        }
    }

    Component {
        id: usage
        Column {
            readonly property bool codex: content.kind === "codexUsage"
            spacing: 7
            Text {
                text: parent.codex ? "28%" : "62%"
                font.pixelSize: 21
                font.weight: Font.DemiBold
                color: "white"
            }
            LibrarySampleBar {
                width: content.width
                fraction: parent.codex ? 0.28 : 0.62
                fill: parent.codex ? content.lime : content.claudeRed
            }
            Text {
                text: "5h window · 7d below"
                font.pixelSize: 8
                color: Qt.rgba(1, 1, 1, 0.5)
            }
        }
    }
}
