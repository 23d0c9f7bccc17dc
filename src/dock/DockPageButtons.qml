import QtQuick
import Zorvane.Dock
import Zorvane.Resources

// The strip of page buttons along the bottom of the open dock. With more
// pages than fit, it scrolls and gains chevrons that move it a page at a time.
Rectangle {
    id: strip
    required property UtilityDockViewModel dock
    readonly property color lime: Qt.rgba(0.70, 0.98, 0.28, 1)

    implicitHeight: 46
    radius: 14
    color: Qt.rgba(1, 1, 1, 0.075)

    function centre(position, animated) {
        const target = Math.max(0, Math.min(position * 44 + 19.5 - row.width / 2, row.contentWidth - row.width))
        scroll.enabled = animated
        row.contentX = target
        scroll.enabled = true
    }
    Connections {
        target: strip.dock
        function onTabScrollChanged() { strip.centre(strip.dock.tabPosition, true) }
    }
    Component.onCompleted: centre(dock.tabPosition, false)

    Row {
        anchors.fill: parent
        anchors.margins: 4
        spacing: 3

        DockHoverButton {
            objectName: "previousTabs"
            visible: strip.dock.tabOverflow
            width: 29
            height: 38
            enabled: strip.dock.tabPosition > 0
            opacity: enabled ? 1 : 0
            Accessible.name: "Previous dock tabs"
            contentItem: SymbolIcon { name: "chevron.left"; color: "white"; size: 12 }
            onClicked: strip.dock.shiftTabScroll(-1)
        }
        ListView {
            id: row
            objectName: "tabRow"
            width: parent.width - (strip.dock.tabOverflow ? 2 * (29 + 3) : 0)
            height: 38
            orientation: ListView.Horizontal
            spacing: 5
            clip: true
            boundsBehavior: Flickable.StopAtBounds
            model: strip.dock.pages
            Behavior on contentX {
                id: scroll
                NumberAnimation { duration: 200; easing.type: Easing.OutQuad }
            }
            // Scrolling by hand moves the strip's resting page along.
            onMovementEnded: strip.dock.setTabScrollID(strip.dock.pages[Math.round(contentX / 44)].id)

            delegate: DockHoverButton {
                required property var modelData
                objectName: "tab:" + modelData.title
                width: 39
                height: 38
                toolTip: modelData.title
                Accessible.name: modelData.title
                fill: modelData.selected ? strip.lime : "transparent"
                contentItem: Item {
                    SymbolIcon {
                        anchors.centerIn: parent
                        name: modelData.icon
                        size: 13
                        font.weight: Font.DemiBold
                        color: modelData.selected ? "black" : Qt.rgba(1, 1, 1, 0.58)
                    }
                }
                onClicked: strip.dock.selectPage(modelData.id)
            }
        }
        DockHoverButton {
            objectName: "nextTabs"
            visible: strip.dock.tabOverflow
            width: 29
            height: 38
            enabled: strip.dock.tabPosition < strip.dock.pages.length - 1
            opacity: enabled ? 1 : 0
            Accessible.name: "Next dock tabs"
            contentItem: SymbolIcon { name: "chevron.right"; color: "white"; size: 12 }
            onClicked: strip.dock.shiftTabScroll(1)
        }
    }
}
