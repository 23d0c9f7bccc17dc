import QtQuick
import QtQuick.Layouts
import Zorvane.Live

// Today's reminders: the done share and what the ring waits for. Coming on
// screen starts the store; access is granted in the dock's reminders widget.
ColumnLayout {
    required property LiveControlsModel controls
    required property var reminders
    readonly property int completed: reminders ? reminders.completedToday : 0
    readonly property int remaining: reminders ? reminders.remainingToday : 0
    spacing: 12
    Component.onCompleted: if (reminders) reminders.start()
    LiveSectionHeader { title: "REMINDERS \u00b7 TODAY"; symbol: "checklist" }
    LiveMetricValue {
        number: controls.reminderNumber(completed, remaining)
        size: 34
        spacing: 5
    }
    LiveCaption {
        objectName: "sectionCaption"
        text: controls.reminderCaption(reminders ? reminders.access : "", completed, remaining)
    }
}
