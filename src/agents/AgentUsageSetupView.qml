import QtQuick
import Zorvane.Resources
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Zorvane.Agents

// Both agent connections (or one, by provider): what to run in a terminal,
// the command to copy, each connection's status, and one button that
// switches tracking on and checks.
ColumnLayout {
    id: root
    property string provider: ""
    property bool shown: false
    property alias model: setup

    readonly property color ink: Qt.rgba(0.13, 0.16, 0.18, 1)
    readonly property color lime: Qt.rgba(0.65, 0.83, 0.21, 1)
    readonly property color coral: Qt.rgba(0.94, 0.39, 0.20, 1)

    spacing: 17

    AgentUsageSetupModel {
        id: setup
        provider: root.provider
        shown: root.shown
    }

    component StatusDot: Rectangle {
        width: 6
        height: 6
        radius: 3
    }

    component CommandChip: Rectangle {
        id: chip
        property string command
        property int minimumGap: 0
        Layout.fillWidth: true
        implicitHeight: chipRow.implicitHeight + 18
        radius: 9
        color: Qt.rgba(root.ink.r, root.ink.g, root.ink.b, 0.055)
        RowLayout {
            id: chipRow
            anchors.fill: parent
            anchors.leftMargin: 11
            anchors.rightMargin: 11
            anchors.topMargin: 9
            anchors.bottomMargin: 9
            spacing: 9
            Text {
                text: chip.command
                color: root.ink
                font.family: "monospace"
                font.pixelSize: 11
                font.weight: Font.Medium
            }
            Item { Layout.fillWidth: true; Layout.minimumWidth: chip.minimumGap }
            Text {
                objectName: "copy:" + chip.command
                // Read copiedCommand here so the label follows each copy.
                text: { setup.copiedCommand; return setup.copyLabel(chip.command) }
                color: root.coral
                font.pixelSize: 10
                font.weight: Font.DemiBold
                Accessible.role: Accessible.Button
                Accessible.name: text
                PressArea {
                    anchors.fill: parent
                    cursorShape: Qt.PointingHandCursor
                    onActivated: setup.copyCommand(chip.command)
                }
            }
        }
    }

    component IconTile: Rectangle {
        property string symbol
        property color accent
        width: 31
        height: 31
        radius: 9
        color: Qt.rgba(accent.r, accent.g, accent.b, 0.4)
        AgentUsageGlyph {
            anchors.centerIn: parent
            name: parent.symbol
            size: 14
            color: root.ink
        }
    }

    component CardFrame: Rectangle {
        default property alias content: cardColumn.data
        property alias columnSpacing: cardColumn.spacing
        Layout.fillWidth: true
        implicitHeight: cardColumn.implicitHeight + 30
        radius: 15
        color: Qt.rgba(1, 1, 1, 0.92)
        ColumnLayout {
            id: cardColumn
            anchors.fill: parent
            anchors.margins: 15
        }
    }

    // Header
    ColumnLayout {
        Layout.fillWidth: true
        spacing: 6
        Text {
            objectName: "eyebrow"
            text: setup.eyebrow
            color: root.coral
            font.pixelSize: 10
            font.bold: true
            font.letterSpacing: 1.7
        }
        Text {
            objectName: "title"
            text: setup.title
            color: root.ink
            font.family: "serif"
            font.pixelSize: 26
            font.weight: Font.DemiBold
        }
        Text {
            objectName: "subtitle"
            Layout.fillWidth: true
            text: setup.subtitle
            color: Qt.rgba(root.ink.r, root.ink.g, root.ink.b, 0.62)
            font.pixelSize: 12
            wrapMode: Text.WordWrap
        }
    }

    // Controls
    RowLayout {
        Layout.fillWidth: true
        spacing: 12
        PushButton {
            id: primary
            objectName: "primaryButton"
            enabled: !setup.isRefreshing
            implicitHeight: Math.max(34, primaryRow.implicitHeight + 12)
            leftPadding: 14
            rightPadding: 14
            onClicked: setup.primaryAction()
            background: Rectangle {
                radius: 7
                color: root.ink
                opacity: primary.enabled ? (primary.down ? 0.85 : 1) : 0.45
            }
            contentItem: Row {
                id: primaryRow
                spacing: 7
                BusyIndicator {
                    objectName: "primarySpinner"
                    visible: setup.isRefreshing
                    running: visible
                    width: 14
                    height: 14
                    anchors.verticalCenter: parent.verticalCenter
                }
                AgentUsageGlyph {
                    visible: !setup.isRefreshing
                    name: "arrow.clockwise"
                    size: 13
                    color: "white"
                    anchors.verticalCenter: parent.verticalCenter
                }
                Text {
                    objectName: "primaryTitle"
                    text: setup.primaryTitle
                    color: "white"
                    font.pixelSize: 12
                    font.weight: Font.DemiBold
                    anchors.verticalCenter: parent.verticalCenter
                }
            }
        }
        Text {
            objectName: "stopButton"
            visible: setup.isEnabled
            text: "Stop checking"
            color: Qt.rgba(root.ink.r, root.ink.g, root.ink.b, 0.55)
            font.pixelSize: 11
            Accessible.role: Accessible.Button
            Accessible.name: text
            PressArea {
                anchors.fill: parent
                cursorShape: Qt.PointingHandCursor
                onActivated: setup.stopChecking()
            }
        }
        Item { Layout.fillWidth: true }
    }

    Text {
        objectName: "toolMissing"
        visible: setup.toolMissing
        Layout.fillWidth: true
        text: "The codexbar command was not found. Claude Code can still connect; install codexbar to restore Codex usage."
        color: root.coral
        font.pixelSize: 11
        font.weight: Font.Medium
        wrapMode: Text.WordWrap
    }

    // Codex card
    CardFrame {
        objectName: "codexCard"
        visible: setup.codexVisible
        columnSpacing: 11

        RowLayout {
            Layout.fillWidth: true
            spacing: 9
            IconTile { symbol: "sparkle"; accent: root.lime }
            Text { text: "Codex"; color: root.ink; font.pixelSize: 16; font.weight: Font.DemiBold }
            Item { Layout.fillWidth: true }
            Row {
                spacing: 5
                StatusDot { color: setup.codexStatusColor; anchors.verticalCenter: parent.verticalCenter }
                Text {
                    objectName: "codexStatus"
                    text: setup.codexStatusText
                    color: Qt.rgba(root.ink.r, root.ink.g, root.ink.b, 0.68)
                    font.pixelSize: 10
                    font.weight: Font.Medium
                }
            }
        }
        Repeater {
            model: ["If Codex is already signed in on this computer, check the connection first.",
                    "If it is not found, run the command in a terminal and complete the browser sign-in."]
            RowLayout {
                required property int index
                required property string modelData
                Layout.fillWidth: true
                spacing: 9
                Text {
                    objectName: "stepNumber"
                    Layout.preferredWidth: 15
                    Layout.alignment: Qt.AlignTop
                    horizontalAlignment: Text.AlignHCenter
                    text: String(index + 1)
                    color: Qt.rgba(root.ink.r, root.ink.g, root.ink.b, 0.55)
                    font.pixelSize: 10
                    font.bold: true
                }
                Text {
                    Layout.fillWidth: true
                    Layout.alignment: Qt.AlignTop
                    text: modelData
                    color: Qt.rgba(root.ink.r, root.ink.g, root.ink.b, 0.76)
                    font.pixelSize: 11
                    wrapMode: Text.WordWrap
                }
            }
        }
        CommandChip { command: setup.codexCommand }
        RowLayout {
            Layout.fillWidth: true
            Text {
                Layout.fillWidth: true
                Layout.alignment: Qt.AlignBaseline
                text: "The same account’s quota follows you; local token history does not."
                color: Qt.rgba(root.ink.r, root.ink.g, root.ink.b, 0.48)
                font.pixelSize: 10
                wrapMode: Text.WordWrap
            }
            Item { Layout.minimumWidth: 8 }
            Text {
                objectName: "guideLink"
                Layout.alignment: Qt.AlignBaseline
                text: "Codex sign-in guide"
                color: root.ink
                font.pixelSize: 10
                font.weight: Font.DemiBold
                font.underline: guideHover.hovered
                HoverHandler { id: guideHover; cursorShape: Qt.PointingHandCursor }
                Accessible.role: Accessible.Link
                Accessible.name: text
                PressArea { anchors.fill: parent; onActivated: setup.openGuide() }
            }
        }
    }

    // Claude card
    CardFrame {
        objectName: "claudeCard"
        visible: setup.claudeVisible
        columnSpacing: 12

        RowLayout {
            Layout.fillWidth: true
            spacing: 9
            IconTile { symbol: "asterisk"; accent: root.coral }
            Text { text: "Claude"; color: root.ink; font.pixelSize: 16; font.weight: Font.DemiBold }
            Item { Layout.fillWidth: true }
            StatusDot { color: setup.claudeStatusColor }
            Text {
                objectName: "claudeStatus"
                text: setup.claudeStatusText
                color: Qt.rgba(root.ink.r, root.ink.g, root.ink.b, 0.68)
                font.pixelSize: 10
                font.weight: Font.Medium
            }
        }
        Text {
            Layout.fillWidth: true
            text: "Uses Claude Code's existing subscription login. If its saved token is missing or expired, sign in again in Claude Code, then check connections."
            color: Qt.rgba(root.ink.r, root.ink.g, root.ink.b, 0.76)
            font.pixelSize: 11
            wrapMode: Text.WordWrap
        }
        CommandChip { command: setup.claudeCommand; minimumGap: 8 }
        Text {
            objectName: "claudeError"
            visible: setup.claudeErrorVisible
            Layout.fillWidth: true
            text: setup.claudeError
            color: root.coral
            font.pixelSize: 10
            font.weight: Font.Medium
            wrapMode: Text.WordWrap
        }
        Text {
            Layout.fillWidth: true
            text: "Requires Claude Code with a Claude subscription and a usage-scoped OAuth login."
            color: Qt.rgba(root.ink.r, root.ink.g, root.ink.b, 0.48)
            font.pixelSize: 10
            wrapMode: Text.WordWrap
        }
    }

    Text {
        objectName: "privacyNote"
        visible: setup.claudeVisible
        Layout.fillWidth: true
        text: "Zorvane reads Claude Code's local credential only while usage tracking is enabled. It does not save or display the token. Claude's subscription usage endpoint is undocumented and may change."
        color: Qt.rgba(root.ink.r, root.ink.g, root.ink.b, 0.5)
        font.pixelSize: 10
        wrapMode: Text.WordWrap
    }
}
