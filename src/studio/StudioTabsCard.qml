import QtQml
import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Zorvane.Resources
import Zorvane.Studio

// The first card of the editor column: the tab chips, the selected tab's
// icon, name, order and removal, and the one dock width all tabs share.
StudioSectionCard {
    id: card
    required property DockStudioModel studio
    property color ink: Qt.rgba(0.13, 0.16, 0.18, 1)
    readonly property color secondary: Qt.rgba(ink.r, ink.g, ink.b, 0.6)

    component SmallButton: PushButton {
        id: button
        property string symbol
        padding: 5
        leftPadding: 8
        rightPadding: 8
        font.pixelSize: 11
        contentItem: Row {
            spacing: 4
            opacity: button.enabled ? 1 : 0.35
            SymbolIcon {
                visible: button.symbol !== ""
                anchors.verticalCenter: parent.verticalCenter
                name: button.symbol
                size: 11
                color: card.ink
            }
            Text {
                visible: button.text !== ""
                anchors.verticalCenter: parent.verticalCenter
                text: button.text
                font: button.font
                color: card.ink
            }
        }
        background: Rectangle {
            radius: 6
            color: button.down ? Qt.rgba(0, 0, 0, 0.12) : Qt.rgba(1, 1, 1, 0.9)
            border.color: Qt.rgba(0, 0, 0, 0.14)
        }
    }
    component IconButton: ToolButton {
        id: iconButton
        property string symbol
        property color tint: card.ink
        implicitWidth: 28
        implicitHeight: 28
        contentItem: SymbolIcon {
            name: iconButton.symbol
            size: 14
            color: iconButton.tint
            opacity: iconButton.enabled ? 1 : 0.3
        }
        background: Rectangle {
            radius: 6
            color: iconButton.hovered && iconButton.enabled ? Qt.rgba(0, 0, 0, 0.06) : "transparent"
        }
        function press() {
            if (iconButton.enabled)
                iconButton.clicked()
        }
        Keys.onReturnPressed: iconButton.press()
        Keys.onEnterPressed: iconButton.press()
        Accessible.onPressAction: iconButton.press()
    }

    // 1: heading and "New tab".
    Item {
        width: card.contentWidth
        height: Math.max(heading.implicitHeight, newTab.implicitHeight)
        StudioSectionTitle {
            id: heading
            anchors.verticalCenter: parent.verticalCenter
            number: "1"
            title: "Tabs"
            ink: card.ink
        }
        SmallButton {
            id: newTab
            objectName: "newTabButton"
            anchors.right: parent.right
            anchors.verticalCenter: parent.verticalCenter
            text: "New tab"
            symbol: "plus"
            onClicked: card.studio.addPage()
        }
    }

    // 2: the chips.
    Flickable {
        id: strip
        objectName: "tabStrip"
        width: card.contentWidth
        height: 45
        contentWidth: chips.width
        contentHeight: height
        flickableDirection: Flickable.HorizontalFlick
        boundsBehavior: Flickable.StopAtBounds
        interactive: contentWidth > width
        clip: true
        // The selected chip is always shown whole: a new tab lands past the
        // right edge, and a chip selected elsewhere may be out of view. The
        // chips are rebuilt on every change of the tabs, so the place comes
        // from the chip's position in the list rather than from an item.
        function reveal() {
            const pages = card.studio.pages
            for (let i = 0; i < pages.length; ++i) {
                if (!pages[i].selected)
                    continue
                const left = i * (chipWidth + chips.spacing)
                const farthest = Math.max(0, contentWidth - width)
                if (left < contentX)
                    contentX = left
                else if (left + chipWidth > contentX + width)
                    contentX = Math.min(left + chipWidth - width, farthest)
                return
            }
        }
        readonly property real chipWidth: 62
        onWidthChanged: Qt.callLater(reveal)
        Connections {
            target: card.studio
            function onPagesChanged() { Qt.callLater(strip.reveal) }
        }
        Row {
            id: chips
            spacing: 7
            onWidthChanged: Qt.callLater(strip.reveal)
            onPositioningComplete: Qt.callLater(strip.reveal)
            Repeater {
                model: card.studio.pages
                delegate: StudioTabChip {
                    width: strip.chipWidth
                    studio: card.studio
                    ink: card.ink
                }
            }
        }
    }

    // 3: icon, name, order and removal of the selected tab.
    RowLayout {
        width: card.contentWidth
        spacing: 8
        ToolButton {
            id: iconButton
            objectName: "iconMenuButton"
            Layout.preferredWidth: 38
            Layout.preferredHeight: 35
            contentItem: SymbolIcon {
                name: card.studio.selectedPageIcon
                size: 17
                color: card.ink
            }
            background: Rectangle {
                radius: 8
                color: iconButton.hovered ? Qt.rgba(0, 0, 0, 0.06) : "transparent"
            }
            Accessible.name: "Tab icon"
            Accessible.onPressAction: clicked()
            Keys.onReturnPressed: clicked()
            Keys.onEnterPressed: clicked()
            onClicked: iconMenu.popup(iconButton, 0, iconButton.height)
            Menu {
                id: iconMenu
                objectName: "iconMenu"
                Instantiator {
                    model: card.studio.iconMenu
                    delegate: MenuItem {
                        id: entry
                        required property var modelData
                        objectName: "iconMenuItem"
                        text: modelData.title
                        contentItem: Row {
                            spacing: 8
                            SymbolIcon {
                                anchors.verticalCenter: parent.verticalCenter
                                name: entry.modelData.symbol
                                size: 13
                                color: card.ink
                            }
                            PlainText {
                                anchors.verticalCenter: parent.verticalCenter
                                text: entry.modelData.title
                                font.pixelSize: 12
                                color: card.ink
                            }
                        }
                        onTriggered: card.studio.setSelectedPageIcon(modelData.symbol)
                    }
                    onObjectAdded: (index, object) => iconMenu.insertItem(index, object)
                    onObjectRemoved: (index, object) => iconMenu.removeItem(object)
                }
            }
        }
        TextField {
            id: nameField
            objectName: "pageNameField"
            Layout.fillWidth: true
            placeholderText: "Tab name"
            text: card.studio.pageName
            font.pixelSize: 12
            color: card.ink
            selectByMouse: true
            // Only the user's own edits rename: the field's refill for
            // another tab must not write that text into the old one.
            onTextEdited: card.studio.editPageName(text)
            onAccepted: card.studio.editPageName(text)
            background: Rectangle {
                implicitHeight: 26
                radius: 6
                color: "white"
                border.color: nameField.activeFocus ? Qt.rgba(0.94, 0.39, 0.20, 0.8) : Qt.rgba(0, 0, 0, 0.18)
            }
        }
        IconButton {
            objectName: "moveLeftButton"
            symbol: "arrow.left"
            enabled: card.studio.canMovePageLeft
            Accessible.name: "Move tab left"
            onClicked: card.studio.moveSelectedPage(-1)
        }
        IconButton {
            objectName: "moveRightButton"
            symbol: "arrow.right"
            enabled: card.studio.canMovePageRight
            Accessible.name: "Move tab right"
            onClicked: card.studio.moveSelectedPage(1)
        }
        IconButton {
            objectName: "deleteTabButton"
            symbol: "trash"
            tint: Qt.rgba(0.85, 0.18, 0.15, 1)
            enabled: card.studio.canDeletePage
            Accessible.name: "Delete tab"
            onClicked: card.studio.deleteSelectedPage()
        }
    }

    // 4: the shared width.
    Column {
        width: card.contentWidth
        spacing: 6
        Item {
            width: parent.width
            height: widthTitle.implicitHeight
            Text {
                id: widthTitle
                text: "Dock width"
                font.pixelSize: 10
                font.weight: Font.DemiBold
                color: card.ink
            }
            Text {
                anchors.right: parent.right
                anchors.baseline: widthTitle.baseline
                text: "Shared by every tab"
                font.pixelSize: 9
                color: card.secondary
            }
        }
        Rectangle {
            id: picker
            objectName: "dockWidthPicker"
            width: parent.width
            height: 24
            radius: 7
            color: Qt.rgba(0, 0, 0, 0.07)
            readonly property real segment: (width - 4) / card.studio.dockWidthLabels.length
            HoverHandler { id: pickerHover }
            ToolTip.visible: pickerHover.hovered
            ToolTip.delay: 800
            ToolTip.text: "One shared width for every tab. If a tab needs more than two rows, create another tab."
            Accessible.role: Accessible.PageTabList
            Accessible.name: "Dock width"
            Repeater {
                model: card.studio.dockWidthLabels
                delegate: Rectangle {
                    required property int index
                    required property string modelData
                    readonly property bool current: index === card.studio.dockWidthIndex
                    objectName: "dockWidthSegment"
                    x: 2 + index * picker.segment
                    y: 2
                    width: picker.segment
                    height: picker.height - 4
                    radius: 5
                    color: current ? "white" : "transparent"
                    border.color: current ? Qt.rgba(0, 0, 0, 0.1) : "transparent"
                    Text {
                        anchors.centerIn: parent
                        text: modelData
                        font.pixelSize: 11
                        font.weight: parent.current ? Font.DemiBold : Font.Normal
                        color: card.ink
                    }
                    TapHandler {
                        onTapped: card.studio.setDockWidth(index)
                    }
                    PressArea {
                        anchors.fill: parent
                        acceptedButtons: Qt.NoButton
                        onActivated: card.studio.setDockWidth(index)
                    }
                    Accessible.role: Accessible.PageTab
                    Accessible.name: modelData
                    Accessible.selected: current
                }
            }
        }
    }
}
