import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import QtQuick.Window
import Zorvane.Agents
import Zorvane.Resources

// An agent usage card's body: the setup state while tracking is off, else the
// agent's main window, an optional second window and a footer, or the
// unavailable state. The card host drives `shown`.
Item {
    id: root
    property string provider: "codex"
    property string size: "half"
    property bool shown: false
    property alias model: card

    // The small grey text beside the bars.
    component Caption: PlainText {
        color: Qt.rgba(1, 1, 1, 0.52)
        font.pixelSize: 9
        font.weight: Font.Medium
    }

    AgentUsageCardModel {
        id: card
        provider: root.provider
        size: root.size
        shown: root.shown
    }

    // Setup state
    ColumnLayout {
        objectName: "setupState"
        visible: card.state === "setup"
        anchors.fill: parent
        spacing: 9

        PlainText {
            objectName: "setupTitle"
            Layout.fillWidth: true
            text: card.setupTitle
            color: "white"
            font.pixelSize: card.setupTitleSize
            font.weight: Font.DemiBold
            wrapMode: Text.WordWrap
        }
        Text {
            Layout.fillWidth: true
            text: "5-hour and weekly usage from this computer."
            color: Qt.rgba(1, 1, 1, 0.5)
            font.pixelSize: 9
            wrapMode: Text.WordWrap
        }
        Item { Layout.fillHeight: true }
        AgentUsageTextButton {
            objectName: "connectButton"
            label: "Connect"
            color: card.accent
            onClicked: card.openConnections()
        }
    }

    // Usage state
    ColumnLayout {
        objectName: "usageState"
        visible: card.state === "usage"
        anchors.fill: parent
        spacing: card.columnSpacing

        // Main block
        ColumnLayout {
            objectName: "mainBlock"
            visible: !card.unavailable
            Layout.fillWidth: true
            spacing: 5

            HoverHandler { id: mainHover }
            ToolTip.visible: mainHover.hovered
            ToolTip.text: card.mainTooltip

            RowLayout {
                Layout.fillWidth: true
                spacing: 4
                PlainText {
                    objectName: "mainPercent"
                    text: card.mainPercent
                    color: "white"
                    font.pixelSize: card.percentSize
                    font.weight: Font.DemiBold
                    Layout.alignment: Qt.AlignBaseline
                }
                Caption {
                    text: "used"
                    color: Qt.rgba(1, 1, 1, 0.55)
                    Layout.alignment: Qt.AlignBaseline
                }
                Item { Layout.fillWidth: true; Layout.minimumWidth: 24 }
            }
            RowLayout {
                Layout.fillWidth: true
                spacing: 4
                Caption {
                    objectName: "mainWindowText"
                    text: card.mainWindowText
                }
                Item { Layout.fillWidth: true }
                Caption {
                    objectName: "mainResetText"
                    text: card.mainResetText
                }
            }
            AgentUsageBar {
                Layout.fillWidth: true
                Layout.preferredHeight: card.mainBarHeight
                used: card.mainFraction
                color: card.accent
            }
        }

        // Secondary block
        ColumnLayout {
            objectName: "secondaryBlock"
            visible: !card.unavailable && card.secondaryVisible
            Layout.fillWidth: true
            spacing: 4

            HoverHandler { id: secondaryHover }
            ToolTip.visible: secondaryHover.hovered
            ToolTip.text: card.secondaryTooltip

            RowLayout {
                Layout.fillWidth: true
                spacing: 4
                Caption {
                    objectName: "secondaryWindowText"
                    text: card.secondaryWindowText
                }
                Item { Layout.fillWidth: true }
                Caption {
                    objectName: "secondaryPercent"
                    text: card.secondaryPercent
                    color: Qt.rgba(1, 1, 1, 0.8)
                }
                Caption {
                    objectName: "secondaryResetText"
                    visible: card.secondaryResetVisible
                    text: card.secondaryResetText
                }
            }
            AgentUsageBar {
                Layout.fillWidth: true
                Layout.preferredHeight: 5
                used: card.secondaryFraction
                color: Qt.rgba(card.accent.r, card.accent.g, card.accent.b, 0.67)
            }
        }

        // Unavailable state
        ColumnLayout {
            objectName: "unavailableState"
            visible: card.unavailable
            Layout.fillWidth: true
            Layout.fillHeight: card.twoRow
            spacing: 8

            PlainText {
                objectName: "unavailableTitle"
                text: card.unavailableTitle
                color: "white"
                font.pixelSize: card.unavailableTitleSize
                font.weight: Font.DemiBold
            }
            PlainText {
                Layout.fillWidth: true
                text: card.unavailableDetail
                color: Qt.rgba(1, 1, 1, 0.48)
                font.pixelSize: 9
                wrapMode: Text.WordWrap
            }
            Item { visible: card.twoRow; Layout.fillHeight: true }
            AgentUsageTextButton {
                objectName: "setUpButton"
                label: "Set up"
                color: card.accent
                onClicked: card.openConnections()
            }
        }

        Item { visible: card.footerVisible && card.twoRow; Layout.fillHeight: true }
        RowLayout {
            objectName: "footer"
            visible: card.footerVisible
            Layout.fillWidth: true
            spacing: 3
            PlainText {
                objectName: "footerText"
                Layout.fillWidth: true
                text: card.footerText
                color: Qt.rgba(1, 1, 1, 0.42)
                font.pixelSize: 9
                font.weight: Font.Medium
                maximumLineCount: 1
                elide: Text.ElideRight
            }
        }
        // Keeps the content at the top where nothing is pushed to the bottom.
        Item {
            visible: !(card.twoRow && (card.footerVisible || card.unavailable))
            Layout.fillHeight: true
        }
    }

    // The actions menu over the top trailing corner.
    Item {
        objectName: "menuButton"
        visible: card.menuVisible
        anchors.top: parent.top
        anchors.right: parent.right
        width: 24
        height: 24
        Accessible.role: Accessible.ButtonMenu
        Accessible.name: card.menuAccessibleName

        AgentUsageGlyph {
            anchors.centerIn: parent
            name: "ellipsis"
            size: 11
            color: Qt.rgba(1, 1, 1, 0.55)
        }
        MouseArea {
            anchors.fill: parent
            onClicked: actions.popup()
        }
        Menu {
            id: actions
            MenuItem { text: "Connections…"; onTriggered: card.openConnections() }
            MenuItem { text: "Refresh usage"; onTriggered: card.refreshUsage() }
            MenuItem { text: "Stop tracking Codex & Claude"; onTriggered: card.stopTracking() }
        }
    }

    // The connections sheet, while asked for.
    Loader {
        active: card.showingConnections
        sourceComponent: Window {
            width: 620
            height: 680
            minimumWidth: 620
            maximumWidth: 620
            minimumHeight: 680
            maximumHeight: 680
            title: "Agent Usage setup"
            modality: Qt.ApplicationModal
            visible: true
            onClosing: card.showingConnections = false
            AgentUsageSetupSheet {
                anchors.fill: parent
                onDismissed: card.showingConnections = false
            }
        }
    }
}
