import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Zorvane.Agents
import Zorvane.Resources
import Zorvane.Studio
import Zorvane.Widgets

// The settings page of one widget kind. Every control acts at once on the
// shared models, so the live dock follows; the page stores nothing itself.
ColumnLayout {
    id: page
    property string kind: ""
    property QtObject dock: null
    property color accent: Qt.rgba(0.94, 0.39, 0.20, 1)
    property color ink: Qt.rgba(0.13, 0.16, 0.18, 1)
    property alias model: settings
    readonly property color secondary: Qt.rgba(ink.r, ink.g, ink.b, 0.6)
    readonly property color connected: "#34a853"

    spacing: 16

    DockWidgetSettingsModel {
        id: settings
        kind: page.kind
        dock: page.dock
    }

    // Status lines carry other programs' words (errors, calendar names).
    component Note: PlainText {
        Layout.fillWidth: true
        wrapMode: Text.WordWrap
        font.pixelSize: 12
        color: page.secondary
    }
    component Warning: PlainText {
        Layout.fillWidth: true
        wrapMode: Text.WordWrap
        font.pixelSize: 12
        color: page.accent
    }
    component PageButton: PushButton {
        font.pixelSize: 12
    }
    component Connected: RowLayout {
        property string text
        spacing: 6
        SymbolIcon { name: "checkmark.circle.fill"; size: 12; color: page.connected }
        PlainText { text: parent.text; font.pixelSize: 12; color: page.connected }
    }
    component Checking: RowLayout {
        property string text
        spacing: 8
        BusyIndicator { implicitWidth: 18; implicitHeight: 18; running: visible }
        PlainText { text: parent.text; font.pixelSize: 12; color: page.ink }
    }
    component PageSwitch: ToggleSwitch {
        font.pixelSize: 12
        palette.windowText: page.ink
        palette.dark: "#34c759"  // the track while on
    }

    // Intro: absent for the pages that show a view of their own or nothing.
    ColumnLayout {
        objectName: "intro"
        visible: settings.introTitle !== ""
        Layout.fillWidth: true
        spacing: 4
        Text {
            objectName: "introTitle"
            text: settings.introTitle
            font.pixelSize: 20
            font.weight: Font.DemiBold
            font.family: "serif"
            color: page.ink
        }
        Note {
            objectName: "introSentence"
            text: settings.introSentence
        }
    }

    Note {
        objectName: "note"
        visible: settings.note !== ""
        text: settings.note
    }

    // Playback.
    ColumnLayout {
        objectName: "playbackItems"
        visible: settings.body === "playback" && settings.playback !== null
        Layout.fillWidth: true
        spacing: 16
        PageSwitch {
            objectName: "monitorPlayback"
            text: "Monitor playback"
            checked: settings.playback ? settings.playback.isEnabled : false
            onToggled: {
                settings.playback.setEnabled(checked)
                // The model leads; a refused change snaps back.
                checked = Qt.binding(() => settings.playback ? settings.playback.isEnabled : false)
            }
        }
        Note {
            objectName: "playbackStatus"
            // Names the player as it names itself.
            maximumLineCount: 2
            elide: Text.ElideRight
            text: settings.playback ? settings.playback.statusMessage : ""
        }
        PageButton {
            objectName: "checkPlayback"
            text: "Check playback now"
            enabled: settings.playback !== null && settings.playback.isEnabled && !settings.playback.isRefreshing
            onClicked: settings.playback.refresh()
        }
    }

    // Charging.
    Loader {
        objectName: "chargingItems"
        Layout.fillWidth: true
        active: settings.body === "charging" && settings.charging !== null
        visible: active
        sourceComponent: ChargingLiveActivitySettings {
            model: settings.charging
            onDarkBackground: false
        }
    }

    // Calendar, by the page's own model.
    ColumnLayout {
        objectName: "calendarItems"
        readonly property string access: settings.calendar ? settings.calendar.access : "checking"
        visible: settings.body === "calendar"
        Layout.fillWidth: true
        spacing: 16
        Checking {
            objectName: "calendarChecking"
            visible: parent.access === "checking" || parent.access === "requesting"
            text: "Checking calendar access\u2026"
        }
        PageButton {
            objectName: "enableCalendar"
            visible: parent.access === "notDetermined"
            enabled: !settings.calendarRequestRunning
            text: "Enable Calendar"
            onClicked: settings.enableCalendar()
        }
        Connected {
            objectName: "calendarConnected"
            visible: parent.access === "authorized"
            text: "Calendar connected"
        }
        PageButton {
            objectName: "refreshEvents"
            visible: parent.access === "authorized"
            enabled: !settings.calendarRequestRunning
            text: "Refresh events"
            onClicked: settings.refreshEvents()
        }
        Note {
            objectName: "calendarNeedsAccess"
            visible: ["writeOnly", "denied", "restricted"].includes(parent.access)
            text: "Full calendar access is needed to display events."
        }
        PageButton {
            objectName: "openCalendarSettings"
            visible: ["writeOnly", "denied", "restricted"].includes(parent.access)
            text: "Open Calendar privacy settings"
            onClicked: settings.openPrivacySettings("calendar")
        }
        Warning {
            objectName: "calendarFailure"
            visible: parent.access === "failed"
            text: settings.calendar ? settings.calendar.failure : ""
        }
        PageButton {
            objectName: "retryCalendar"
            visible: parent.access === "failed"
            enabled: !settings.calendarRequestRunning
            text: "Try again"
            onClicked: settings.retryCalendar()
        }
    }

    // Reminders, by the shared store; its error line shows in every state.
    ColumnLayout {
        objectName: "remindersItems"
        readonly property string access: settings.reminders ? settings.reminders.access : "checking"
        visible: settings.body === "reminders" && settings.reminders !== null
        Layout.fillWidth: true
        spacing: 16
        Checking {
            objectName: "remindersChecking"
            visible: parent.access === "checking"
            text: "Checking Reminders access\u2026"
        }
        PageButton {
            objectName: "enableReminders"
            visible: parent.access === "notDetermined"
            enabled: !settings.remindersRequestRunning
            text: "Enable Reminders"
            onClicked: settings.enableReminders()
        }
        Note {
            objectName: "remindersNeedAccess"
            visible: ["denied", "restricted", "writeOnly"].includes(parent.access)
            text: "Full Reminders access is needed to display and complete tasks."
        }
        PageButton {
            objectName: "openRemindersSettings"
            visible: ["denied", "restricted", "writeOnly"].includes(parent.access)
            text: "Open Reminders privacy settings"
            onClicked: settings.openPrivacySettings("reminders")
        }
        Connected {
            objectName: "remindersConnected"
            visible: parent.access === "full"
            text: "Reminders connected"
        }
        RowLayout {
            visible: parent.access === "full"
            spacing: 8
            Text { text: "New reminder due"; font.pixelSize: 12; color: page.ink }
            ComboBox {
                objectName: "newReminderDue"
                readonly property var values: ["today", "tomorrow", "noDate"]
                model: ["Today", "Tomorrow", "No date"]
                font.pixelSize: 12
                currentIndex: settings.reminders ? Math.max(0, values.indexOf(settings.reminders.newReminderDue)) : 0
                onActivated: index => settings.reminders.newReminderDue = values[index]
            }
        }
        PageButton {
            objectName: "refreshReminders"
            visible: parent.access === "full"
            enabled: !settings.remindersRequestRunning
            text: "Refresh reminders"
            onClicked: settings.refreshReminders()
        }
        Warning {
            objectName: "remindersError"
            visible: text !== ""
            text: settings.reminders ? settings.reminders.errorMessage : ""
        }
    }

    // Camera.
    ColumnLayout {
        objectName: "mirrorItems"
        readonly property string authorization: settings.mirror ? settings.mirror.authorization : "notDetermined"
        readonly property var cameras: settings.mirror ? settings.mirror.cameras : []
        visible: settings.body === "mirror" && settings.mirror !== null
        Layout.fillWidth: true
        spacing: 16
        PageButton {
            objectName: "enableCamera"
            visible: parent.authorization === "notDetermined"
            enabled: !settings.cameraRequestRunning
            text: "Enable camera"
            onClicked: settings.enableCamera()
        }
        Note {
            objectName: "cameraOff"
            visible: parent.authorization === "denied" || parent.authorization === "restricted"
            text: "Camera access is off."
        }
        PageButton {
            objectName: "openCameraSettings"
            visible: parent.authorization === "denied" || parent.authorization === "restricted"
            text: "Open Camera privacy settings"
            onClicked: settings.openPrivacySettings("camera")
        }
        Connected {
            objectName: "cameraConnected"
            visible: parent.authorization === "authorized"
            text: "Camera connected"
        }
        Note {
            objectName: "noCamera"
            visible: parent.authorization === "authorized" && parent.cameras.length === 0
            text: "No camera found. Connect a camera to use Mirror."
        }
        RowLayout {
            visible: parent.authorization === "authorized" && parent.cameras.length > 0
            spacing: 8
            Text { text: "Camera"; font.pixelSize: 12; color: page.ink }
            ComboBox {
                objectName: "cameraPicker"
                readonly property var cameras: parent.parent.cameras
                readonly property string selectedID: settings.mirror && settings.mirror.selectedCameraID !== ""
                                                     ? settings.mirror.selectedCameraID
                                                     : (cameras.length > 0 ? cameras[0].id : "")
                model: cameras
                textRole: "name"
                valueRole: "id"
                font.pixelSize: 12
                currentIndex: cameras.findIndex(camera => camera.id === selectedID)
                onActivated: index => settings.mirror.selectCamera(cameras[index].id)
            }
        }
        Note {
            objectName: "cameraOnlyWhileOpen"
            visible: parent.authorization === "authorized"
            text: "The camera runs only while Mirror is open in the dock."
        }
    }

    // The settings pane could not be opened: where access is set instead.
    Note {
        objectName: "settingsHint"
        visible: text !== "" && ["calendar", "reminders", "mirror"].includes(settings.body)
        text: settings.settingsHint
    }

    // Focus.
    ColumnLayout {
        objectName: "focusItems"
        visible: settings.body === "focus" && page.dock !== null
        Layout.fillWidth: true
        spacing: 16
        Row {
            objectName: "focusDuration"
            Accessible.name: "Focus duration"
            spacing: 0
            Repeater {
                model: [15, 25, 50]
                delegate: PushButton {
                    required property int modelData
                    objectName: "focus" + modelData
                    text: modelData + " min"
                    font.pixelSize: 12
                    checkable: true
                    checked: page.dock !== null && page.dock.focusMinutes === modelData
                    onClicked: {
                        page.dock.setFocusMinutes(modelData)
                        checked = Qt.binding(() => page.dock !== null && page.dock.focusMinutes === modelData)
                    }
                }
            }
        }
        Note {
            objectName: "focusNote"
            text: "The timer and its notch progress ring share this duration."
        }
    }

    // Power.
    ColumnLayout {
        objectName: "powerItems"
        readonly property bool lidAvailable: page.dock !== null && page.dock.lidFeatureAvailable
        visible: settings.body === "power" && page.dock !== null
        Layout.fillWidth: true
        spacing: 16
        PageSwitch {
            objectName: "keepScreenOn"
            text: "Keep screen on"
            checked: page.dock !== null && page.dock.keepDisplayAwake
            onToggled: {
                page.dock.setDisplayAwake(checked)
                checked = Qt.binding(() => page.dock !== null && page.dock.keepDisplayAwake)
            }
        }
        PageSwitch {
            objectName: "agentAwake"
            text: "Agent awake"
            checked: page.dock !== null && page.dock.keepSystemAwake
            onToggled: {
                page.dock.setSystemAwake(checked)
                checked = Qt.binding(() => page.dock !== null && page.dock.keepSystemAwake)
            }
        }
        PageSwitch {
            objectName: "lidClosedAgent"
            text: "Lid-closed agent"
            enabled: parent.lidAvailable
            checked: page.dock !== null && page.dock.keepLidClosedAwake
            onToggled: {
                page.dock.setLidClosedAwake(checked)
                checked = Qt.binding(() => page.dock !== null && page.dock.keepLidClosedAwake)
            }
        }
        RowLayout {
            objectName: "batteryCutoff"
            visible: parent.lidAvailable
            Layout.fillWidth: true
            Text { text: "Battery cutoff"; font.pixelSize: 12; color: page.ink }
            Item { Layout.fillWidth: true }
            Text {
                objectName: "batteryCutoffValue"
                text: page.dock ? page.dock.lidBatteryFloor + "%" : ""
                font.pixelSize: 12
                color: page.accent
            }
        }
        Slider {
            objectName: "batteryCutoffSlider"
            visible: parent.lidAvailable
            Layout.fillWidth: true
            from: 10
            to: 50
            stepSize: 5
            snapMode: Slider.SnapAlways
            value: page.dock ? page.dock.lidBatteryFloor : 20
            onMoved: settings.setBatteryFloorFromSlider(value)
        }
        Note {
            objectName: "lidNote"
            visible: parent.lidAvailable
            text: "Lid-closed mode holds the computer awake only while Zorvane runs; no administrator password is needed. It also stops at the battery cutoff or serious heat."
        }
        Note {
            objectName: "powerMessage"
            text: page.dock ? page.dock.powerMessage : ""
        }
    }

    // The agent pages: the connection setup of the one agent, alone.
    Loader {
        objectName: "agentSetup"
        Layout.fillWidth: true
        active: settings.body === "codexSetup" || settings.body === "claudeSetup"
        visible: active
        sourceComponent: AgentUsageSetupView {
            provider: settings.body === "codexSetup" ? "codex" : "claude"
            shown: page.visible
        }
    }
}
