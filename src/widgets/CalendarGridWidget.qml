import QtQuick
import QtQuick.Layouts
import Zorvane.Resources
import Zorvane.Widgets

// A calendar card's body: today's date, the event in progress, the next
// events, or a prompt with one button while access is missing or failed.
// Each card owns its model; the minute reload runs only while it is shown.
Item {
    id: root
    property string size: "half"
    property bool shown: false
    property color accent: Qt.rgba(0.17, 0.82, 0.94, 1)
    property alias model: calendarModel

    readonly property bool isTall: size === "tall"
    readonly property string access: calendarModel.access
    readonly property int visibleEvents: calendarModel.visibleEvents(size, calendarModel.hasCurrent)
    readonly property var upcoming: calendarModel.upcoming

    CalendarDockModel {
        id: calendarModel
        running: root.shown
    }

    component Prompt: WidgetPrompt {
        id: prompt
        property string buttonText
        signal activated()
        tall: root.isTall
        accent: root.accent
        symbol: "calendar"
        tagline: "Your day, at a glance"
        titleSize: 12
        spacing: 10
        CardLink {
            objectName: "promptButton"
            color: root.accent
            text: prompt.buttonText
            onClicked: prompt.activated()
        }
    }

    component EventRow: RowLayout {
        id: row
        property var event: ({})
        Layout.fillWidth: true
        Layout.preferredHeight: 30
        spacing: 7

        Rectangle {
            Layout.preferredWidth: 3
            Layout.preferredHeight: 27
            radius: 2
            color: row.event.color || "transparent"
        }
        ColumnLayout {
            Layout.fillWidth: true
            spacing: 2
            PlainText {
                objectName: "eventLabel"
                text: row.event.label || ""
                color: root.accent
                font.pixelSize: 8
                font.bold: true
            }
            PlainText {
                objectName: "eventTitle"
                Layout.fillWidth: true
                text: row.event.title || ""
                color: "white"
                font.pixelSize: 11
                font.weight: Font.DemiBold
                elide: Text.ElideRight
                maximumLineCount: 1
            }
        }
    }

    RowLayout {
        objectName: "loading"
        visible: root.access === "checking" || root.access === "requesting"
        spacing: 5
        SymbolIcon {
            name: "calendar"
            size: 11
            color: Qt.rgba(1, 1, 1, 0.6)
        }
        Text {
            text: "Loading calendar…"
            color: Qt.rgba(1, 1, 1, 0.6)
            font.pixelSize: 11
        }
    }

    Prompt {
        objectName: "enablePrompt"
        visible: root.access === "notDetermined"
        title: "See today's schedule"
        buttonText: "Enable Calendar"
        onActivated: calendarModel.requestPermission()
    }
    Prompt {
        objectName: "offPrompt"
        visible: root.access === "writeOnly" || root.access === "denied" || root.access === "restricted"
        title: "Calendar access is off"
        buttonText: "Open Settings"
        onActivated: calendarModel.openCalendarPrivacySettings()
    }
    Prompt {
        objectName: "failedPrompt"
        visible: root.access === "failed"
        title: "Calendar unavailable"
        buttonText: "Try again"
        onActivated: calendarModel.load(true)
    }

    ColumnLayout {
        objectName: "agenda"
        visible: root.access === "authorized"
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: parent.top
        spacing: root.isTall ? 10 : 6

        RowLayout {
            Layout.fillWidth: true
            Text {
                objectName: "dateLabel"
                text: calendarModel.todayLabel
                color: Qt.rgba(1, 1, 1, 0.6)
                font.pixelSize: 11
                font.weight: Font.DemiBold
            }
            Item { Layout.fillWidth: true }
            SymbolIcon {
                objectName: "refreshButton"
                Layout.preferredWidth: 28
                Layout.preferredHeight: 28
                name: "arrow.clockwise"
                size: 12
                color: "white"
                Accessible.ignored: false
                Accessible.role: Accessible.Button
                Accessible.name: "Refresh calendar"
                MouseArea {
                    anchors.fill: parent
                    onClicked: calendarModel.refresh()
                }
            }
        }

        EventRow {
            objectName: "currentRow"
            visible: calendarModel.hasCurrent
            event: calendarModel.current
        }

        Repeater {
            // Rows are told apart by position: repeating events share an id.
            model: root.upcoming.slice(0, root.visibleEvents)
            delegate: EventRow {
                required property var modelData
                objectName: "upcomingRow"
                event: modelData
            }
        }

        Text {
            objectName: "moreEvents"
            readonly property string more: calendarModel.moreEventsText(root.visibleEvents, root.upcoming.length)
            visible: more.length > 0
            text: more
            color: Qt.rgba(1, 1, 1, 0.5)
            font.pixelSize: 9
        }

        RowLayout {
            objectName: "noEvents"
            visible: !calendarModel.hasCurrent && root.upcoming.length === 0
            spacing: 5
            SymbolIcon {
                name: "calendar.badge.checkmark"
                size: 11
                color: Qt.rgba(1, 1, 1, 0.6)
            }
            Text {
                text: "No upcoming events"
                color: Qt.rgba(1, 1, 1, 0.6)
                font.pixelSize: 11
                font.weight: Font.Medium
            }
        }
    }
}
