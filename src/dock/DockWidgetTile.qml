import QtQuick
import QtQuick.Controls.Basic
import Zorvane.Dock
import Zorvane.Resources

// A placed widget in the grid. Outside edit mode it is just its card; in edit
// mode the card is inert and the tile selects, shows its outline, remove and
// settings buttons and resize handles, drags as "instance:<UUID>", takes
// drops and offers its sizes in a context menu.
Item {
    id: tile
    required property UtilityDockViewModel dock
    required property string widgetID
    required property string kind
    required property string size
    required property string title
    required property string icon
    required property int listIndex
    required property real frameX
    required property real frameY
    required property real frameWidth
    required property real frameHeight
    required property bool selected
    required property bool widthHandle
    required property bool heightHandle
    property bool shown: false

    x: frameX
    y: frameY
    width: frameWidth
    height: frameHeight
    // Tiles glide to their new cells when the page, the width or the list changes.
    property bool glides: false
    Component.onCompleted: glides = true
    Behavior on x { enabled: tile.glides; NumberAnimation { duration: 340; easing.type: Easing.OutCubic } }
    Behavior on y { enabled: tile.glides; NumberAnimation { duration: 340; easing.type: Easing.OutCubic } }
    Behavior on width { enabled: tile.glides; NumberAnimation { duration: 340; easing.type: Easing.OutCubic } }
    Behavior on height { enabled: tile.glides; NumberAnimation { duration: 340; easing.type: Easing.OutCubic } }

    readonly property bool editing: dock.editMode
    readonly property color lime: Qt.rgba(0.70, 0.98, 0.28, 1)

    DockWidgetCard {
        id: card
        anchors.fill: parent
        dock: tile.dock
        kind: tile.kind
        size: tile.size
        title: tile.title
        icon: tile.icon
        shown: tile.shown
        enabled: !tile.editing
        settingsButton: tile.editing && tile.selected && tile.dock.callbacks !== null && tile.dock.callbacks.canConfigure
    }

    Loader {
        anchors.fill: parent
        active: tile.editing
        sourceComponent: decorations
    }

    Component {
        id: decorations
        Item {
            // 1: selects; right-click opens the sizes.
            MouseArea {
                id: select
                objectName: "selectTile"
                anchors.fill: parent
                acceptedButtons: Qt.LeftButton | Qt.RightButton
                onClicked: (mouse) => {
                    if (mouse.button === Qt.RightButton)
                        menu.popup()
                    else
                        tile.dock.selectWidget(tile.widgetID)
                }
                Accessible.role: Accessible.Button
                Accessible.name: "Select " + tile.title + " widget"
                Accessible.onPressAction: tile.dock.selectWidget(tile.widgetID)
            }
            HoverHandler {
                onHoveredChanged: if (hovered) dragSource.takePicture()
            }
            DragHandler {
                target: null
                onActiveChanged: if (active) dragSource.start(parent, centroid.pressPosition)
            }
            DockDragSource {
                id: dragSource
                picture: card
                payload: tile.dock.dragPayload(tile.widgetID)
                actions: Qt.MoveAction
            }
            DockDropArea {
                anchors.fill: parent
                take: (strings) => tile.dock.dropOnTile(strings, tile.listIndex)
            }
            // 2: the selection outline.
            Rectangle {
                objectName: "selectionOutline"
                anchors.fill: parent
                visible: tile.selected
                radius: 15
                color: "transparent"
                border.width: 1.5
                border.color: Qt.rgba(0.70, 0.98, 0.28, 0.85)
            }
            // 3 and 4: remove and settings.
            DockCircleButton {
                objectName: "removeWidget"
                visible: tile.selected
                anchors { left: parent.left; top: parent.top; margins: 5 }
                symbol: "minus"
                Accessible.name: "Remove " + tile.title + " widget"
                onClicked: tile.dock.removeWidget(tile.widgetID)
            }
            DockCircleButton {
                objectName: "configureWidget"
                visible: card.settingsButton
                anchors { right: parent.right; top: parent.top; margins: 5 }
                symbol: "gearshape"
                Accessible.name: "Settings for " + tile.title + " widget"
                onClicked: tile.dock.configureWidget(tile.widgetID)
            }
            // 5 and 6: the resize handles.
            DockWidgetResizeHandle {
                objectName: "widthHandle"
                visible: tile.selected && tile.widthHandle
                anchors { right: parent.right; rightMargin: -8; verticalCenter: parent.verticalCenter }
                widgetTitle: tile.title
                onDragEnded: (translation) => tile.dock.widthDragEnded(tile.widgetID, translation)
            }
            DockWidgetResizeHandle {
                objectName: "heightHandle"
                vertical: true
                visible: tile.selected && tile.heightHandle
                anchors { bottom: parent.bottom; bottomMargin: 3; horizontalCenter: parent.horizontalCenter }
                widgetTitle: tile.title
                onDragEnded: (translation) => tile.dock.heightDragEnded(tile.widgetID, translation)
            }

            Menu {
                id: menu
                objectName: "sizeMenu"
                readonly property bool configurable: tile.dock.callbacks !== null && tile.dock.callbacks.canConfigure
                DockMenuItem {
                    text: "Widget settings"
                    symbol: "gearshape"
                    visible: menu.configurable
                    height: visible ? implicitHeight : 0
                    onTriggered: tile.dock.configureWidget(tile.widgetID)
                }
                MenuSeparator { visible: menu.configurable; height: visible ? implicitHeight : 0 }
                Instantiator {
                    model: tile.editing ? tile.dock.sizeMenu(tile.widgetID) : []
                    delegate: DockMenuItem {
                        required property var modelData
                        text: modelData.label
                        symbol: modelData.symbol
                        onTriggered: tile.dock.resizeWidget(tile.widgetID, modelData.size)
                    }
                    onObjectAdded: (index, object) => menu.insertItem(index + 2, object)
                    onObjectRemoved: (index, object) => menu.removeItem(object)
                }
                MenuSeparator {}
                DockMenuItem {
                    text: "Remove widget"
                    symbol: "minus.circle"
                    destructive: true
                    onTriggered: tile.dock.removeWidget(tile.widgetID)
                }
            }
        }
    }
}
