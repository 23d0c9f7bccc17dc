import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Zorvane.Resources
import Zorvane.Studio

// The selected widget's card in the studio's editor column: its kind, the
// sizes the kind allows, Remove, and the way to its settings sheet. It
// keeps no state: every rebuild reads the widget from the dock afresh.
Rectangle {
    id: card
    property QtObject dock: null
    property string widgetID: ""
    property color accent: Qt.rgba(0.94, 0.39, 0.20, 1)
    property color ink: Qt.rgba(0.13, 0.16, 0.18, 1)
    property color paper: Qt.rgba(0.95, 0.94, 0.91, 1)
    readonly property alias inspector: inspector
    readonly property color secondary: Qt.rgba(ink.r, ink.g, ink.b, 0.6)

    signal removed()
    signal settingsRequested(string widgetID)

    // The editor column's card frame.
    implicitWidth: 320
    implicitHeight: content.implicitHeight + 32
    radius: 17
    color: Qt.rgba(1, 1, 1, 0.72)
    visible: inspector.exists

    WidgetInspector {
        id: inspector
        dock: card.dock
        widgetID: card.widgetID
    }

    component SymbolButton: PushButton {
        id: button
        property string symbol
        property color tint: card.ink
        property string help
        font.pixelSize: 11
        padding: 5
        horizontalPadding: 9
        ToolTip.visible: help !== "" && hovered
        ToolTip.text: help
        ToolTip.delay: 600
        contentItem: Row {
            spacing: 4
            SymbolIcon {
                anchors.verticalCenter: parent.verticalCenter
                name: button.symbol
                size: 11
                color: button.tint
                visible: button.symbol !== ""
            }
            Text {
                anchors.verticalCenter: parent.verticalCenter
                text: button.text
                font: button.font
                color: button.tint
                elide: Text.ElideNone
            }
        }
        background: Rectangle {
            radius: 6
            color: button.down ? Qt.rgba(card.ink.r, card.ink.g, card.ink.b, 0.14)
                               : Qt.rgba(card.ink.r, card.ink.g, card.ink.b, 0.07)
        }
    }

    ColumnLayout {
        id: content
        x: 16
        y: 16
        width: card.width - 32
        spacing: 12

        RowLayout {
            objectName: "titleRow"
            Layout.fillWidth: true
            spacing: 9
            SymbolIcon {
                objectName: "kindSymbol"
                name: inspector.icon
                size: 15
                color: card.accent
            }
            ColumnLayout {
                spacing: 2
                Text {
                    objectName: "kindTitle"
                    text: inspector.title
                    font.pixelSize: 12
                    font.weight: Font.DemiBold
                    color: card.ink
                }
                Text {
                    text: "Selected widget"
                    font.pixelSize: 9
                    color: card.secondary
                }
            }
            Item { Layout.fillWidth: true }
            SymbolButton {
                objectName: "settingsButton"
                text: "Settings"
                symbol: "gearshape"
                onClicked: {
                    // Read at the click: a widget that left the page opens nothing.
                    const id = inspector.settingsWidgetID()
                    if (id !== "")
                        card.settingsRequested(id)
                }
            }
        }

        RowLayout {
            objectName: "layoutRow"
            Layout.fillWidth: true
            Text {
                text: "Layout"
                font.pixelSize: 10
                font.weight: Font.Medium
                color: card.secondary
            }
            SymbolButton {
                id: sizeButton
                objectName: "sizeMenuButton"
                text: inspector.sizeLabel
                symbol: "chevron.up.chevron.down"
                help: inspector.resizeHelp
                onClicked: sizeMenu.open()
                Menu {
                    id: sizeMenu
                    objectName: "sizeMenu"
                    y: sizeButton.height
                    Repeater {
                        model: inspector.sizeMenu
                        delegate: MenuItem {
                            required property var modelData
                            objectName: "size_" + modelData.size
                            text: modelData.label
                            font.pixelSize: 11
                            contentItem: Row {
                                spacing: 6
                                SymbolIcon {
                                    anchors.verticalCenter: parent.verticalCenter
                                    name: modelData.symbol
                                    size: 11
                                    color: card.ink
                                }
                                Text {
                                    anchors.verticalCenter: parent.verticalCenter
                                    text: modelData.label
                                    font.pixelSize: 11
                                    color: card.ink
                                }
                            }
                            onTriggered: inspector.resize(modelData.size)
                        }
                    }
                }
            }
            Item { Layout.fillWidth: true }
            SymbolButton {
                objectName: "removeButton"
                text: "Remove"
                symbol: "trash"
                tint: "#d70015"  // destructive
                help: inspector.removeHelp
                onClicked: {
                    inspector.remove()
                    card.removed()
                }
            }
        }
    }
}
